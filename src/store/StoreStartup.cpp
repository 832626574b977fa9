#include "store/StoreStartup.h"

#include "store/PathBytes.h"
#include "store/StoreCompaction.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StoreSchema.h"
#include "store/TrigramIndex.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace hmr {

StoreStart StartStore(const QString& storePath, StoreAccess access)
{
    RemoveCompactionLeftoverBeside(storePath);
    if (!IsLocalFile(storePath) && !CreateStore(storePath))
        return {StoreStart::Status::NotCreated, {}};
    const StoreResult<> upgraded = EnsureCategoryTable(storePath, access);
    if (!upgraded)
        return {StoreStart::Status::Failed, upgraded.error()};
    const StoreResult<> opened = CatchStoreFailure([&] {
        OpenStoreHandles(storePath, access == StoreAccess::ReadOnly ? Database::OpenMode::ReadOnly
                                                                    : Database::OpenMode::Existing);
        RepairTrigramIndex(*StoreDatabase);
    });
    if (!opened)
        return {StoreStart::Status::Failed, opened.error()};
    return {};
}

bool StoreWritable(const QString& storePath)
{
    const QByteArray store = LocalPathBytes(storePath);
    const int file = ::open(store.constData(), O_RDWR | O_CLOEXEC);
    if (file < 0)
        return false;
    ::close(file);
    QByteArray probe = store.left(store.lastIndexOf('/') + 1) + ".HMR-XXXXXX";
    const int made = ::mkstemp(probe.data());
    if (made < 0)
        return false;
    ::close(made);
    ::unlink(probe.constData());
    return true;
}

StoreError ReadOnlyStoreError()
{
    return ErrorFromSqlite(SQLITE_READONLY, nullptr);
}

} // namespace hmr
