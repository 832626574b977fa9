#include "store/StoreCompaction.h"

#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/TrigramIndex.h"

#include <QFile>
#include <sqlite3.h>

namespace hmr {
namespace {

// Writes every page of source into target as one transaction of target's.
void copyStore(Database& source, Database& target)
{
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        throwSqlite(sqlite3_errcode(target.handle()), target.handle());
    int rc = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = finish;
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throwSqlite(rc, target.handle());
}

// The compaction itself; throws StoreFailure. On return the handles are
// open again.
void compactStoreIn(const QString& directory)
{
    const QString storePath = StorePathIn(directory);
    const QString tempPath = TemporaryPathIn(directory);

    ReleaseStoreHandles();
    QFile::remove(tempPath); // a leftover of an earlier failure; normally absent

    {
        auto store = Database::open(storePath);
        // VACUUM may renumber LOG's rowids, which the phrase index names
        // messages by; it is made again afterwards.
        DropTrigramIndex(*store);
        {
            Statement vacuum = store->prepare(QStringLiteral("VACUUM INTO ?1"));
            vacuum.bind(1, tempPath).run();
        }
        auto compacted = Database::open(tempPath);
        copyStore(*compacted, *store);
    }
    if (!QFile::remove(tempPath)) {
        throw StoreFailure(ErrorNumber::FileIo,
                           QStringLiteral("一時ファイルを削除できません。（%1）").arg(tempPath));
    }
    OpenStoreHandles(storePath);
}

} // namespace

CompactionOutcome CompactStore(const QString& directory)
{
    try {
        compactStoreIn(directory);
    } catch (const StoreFailure& failure) {
        return {failure.error()};
    }
    return {};
}

} // namespace hmr
