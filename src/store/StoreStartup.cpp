/*
 * Brings the store up in order: the file, its missing tables, the shared handles, then the phrase
 * index.
 */
#include "store/StoreStartup.h"

#include "core/MessageBoxes.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/StoreSchema.h"
#include "store/TrigramIndex.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <sqlite3.h>

namespace hmr {

bool StartStore(const QString& storePath, MessageBoxes& boxes, StoreAccess access)
{
    // A new file gets only table LOG here; the next step adds CAT.
    if (!QFileInfo(storePath).isFile() && !CreateStore(storePath))
        return false;
    try {
        // A false result was already shown to the user; a failure to open throws and is shown
        // below.
        if (!EnsureCategoryTable(storePath, boxes, access))
            return false;
        OpenStoreHandles(storePath, access == StoreAccess::ReadOnly ? Database::OpenMode::ReadOnly
                                                                    : Database::OpenMode::Existing);
        RepairTrigramIndex(*StoreDatabase);
        return true;
    } catch (const StoreFailure& failure) {
        boxes.error(failure.number(), failure.description(), failure.detail());
        return false;
    }
}

bool StoreWritable(const QString& storePath)
{
    QFile store(storePath);
    // ExistingOnly keeps the test from creating a missing store.
    if (!store.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    store.close();
    // The X's become a unique name, and the file is deleted when probe goes.
    QTemporaryFile probe(QFileInfo(storePath).absolutePath() + QStringLiteral("/.HMR-XXXXXX"));
    return probe.open();
}

StoreError ReadOnlyStoreError()
{
    return ErrorFromSqlite(SQLITE_READONLY, nullptr);
}

} // namespace hmr
