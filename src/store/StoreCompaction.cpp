#include "store/StoreCompaction.h"

#include "core/MessageBoxes.h"
#include "core/ProgressHost.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/TrigramIndex.h"

#include <QFile>
#include <sqlite3.h>

namespace hmr {
namespace {

QString quoted(const QString& text)
{
    QString result = text;
    result.replace(u'\'', QStringLiteral("''"));
    return u'\'' + result + u'\'';
}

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

} // namespace

void compactStoreFile(const QString& directory)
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
        // VACUUM INTO names its file as a literal; the path is the program's
        // own, quoted all the same.
        const QByteArray sql = (QStringLiteral("VACUUM INTO ") + quoted(tempPath)).toUtf8();
        store->exec(sql.constData());
        auto compacted = Database::open(tempPath);
        copyStore(*compacted, *store);
    }
    if (!QFile::remove(tempPath)) {
        throw StoreFailure(ErrorNumber::FileIo,
                           QStringLiteral("一時ファイルを削除できません。（%1）").arg(tempPath));
    }
    OpenStoreHandles(storePath);
}

CompactionResult CompactStore(const QString& directory, MessageBoxes& boxes, ProgressHost& host)
{
    if (boxes.ask(QStringLiteral("データベースの最適化を行います"), MessageButtons::OkCancel) !=
        MessageAnswer::Ok)
        return CompactionResult::Cancelled;

    {
        BusyPointer busy(host);
        host.repaintNow();
        try {
            compactStoreFile(directory);
        } catch (const StoreFailure& failure) {
            boxes.error(failure.number(), failure.description());
            return CompactionResult::Failed;
        }
    }
    boxes.notice(QStringLiteral("データベースの最適化が完了しました"));
    return CompactionResult::Done;
}

} // namespace hmr
