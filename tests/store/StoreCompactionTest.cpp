#include "store/StoreCompaction.h"

#include "core/ProgressHost.h"
#include "store/Database.h"
#include "store/PathBytes.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "store/StoreStartup.h"
#include "store/Workspace.h"
#include "support/Cp932.h"
#include "support/TempStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace hmr;
using hmr::test::TempStore;

namespace {

qint64 countRows()
{
    // The global handle is looked up on each call, so a count after a compaction goes through the
    // new connection. An aggregate gives one row even for an empty table, so the step needs no
    // check.
    Statement count = StoreDatabase->prepare(QStringLiteral("SELECT count(*) FROM LOG"));
    count.step();
    return count.int64(0);
}

void fillAndThin(Database& db)
{
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
            " INSERT INTO LOG (CAT, LNO, CONTENT) SELECT 'free', i, printf('%.500c', 'x') FROM n");
    // Rows 101 to 2000 go, about 950,000 of the 1,000,000 characters of CONTENT. SQLite keeps the
    // freed pages in the file unless auto-vacuum is on, and this slack is what the compaction has
    // to win back.
    db.exec("DELETE FROM LOG WHERE LNO > 100");
}

} // namespace

TEST(StoreCompaction, DoneShrinksFileKeepsRowsAndReopensHandles)
{
    TempStore store;
    store.open();
    fillAndThin(*StoreDatabase);
    const qint64 sizeBefore = QFileInfo(store.storePath()).size();

    EXPECT_TRUE(CompactStore(store.directory()));

    ASSERT_TRUE(StoreHandlesOpen());
    EXPECT_EQ(countRows(), 100);
    EXPECT_LT(QFileInfo(store.storePath()).size(), sizeBefore / 2);
    EXPECT_FALSE(QFileInfo::exists(TemporaryPathIn(store.directory())));
    // The new handles work for writes and transactions.
    Transaction transaction(*StoreWorkspace);
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 5000)");
    transaction.commit();
    EXPECT_EQ(countRows(), 101);
}

// A Tmp.mdb that an earlier way of compacting left behind goes silently at
// the store's start and at a compaction, also in a folder whose name is not
// UTF-8.
TEST(StoreCompaction, LeftoverTemporaryFileIsDeletedSilently)
{
    TempStore parent;
    const QString plain = parent.path(QStringLiteral("plain"));
    const QString cp932 = LocalPathFromBytes(QFile::encodeName(parent.directory()) + '/' +
                                             hmr::test::toCp932(QStringLiteral("過去ログ")));
    for (const QString& directory : {plain, cp932}) {
        ASSERT_TRUE(MakeLocalFolders(directory));
        const QByteArray leftover = LocalPathBytes(TemporaryPathIn(directory));
        auto leaveCopy = [&] {
            const int file = ::open(leftover.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(::write(file, "left", 4), 4);
            ::close(file);
        };
        leaveCopy();
        ASSERT_TRUE(StartStore(StorePathIn(directory)));
        EXPECT_NE(::access(leftover.constData(), F_OK), 0) << "left at start-up";
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 1)");

        leaveCopy();
        EXPECT_TRUE(CompactStore(directory).ok());
        EXPECT_NE(::access(leftover.constData(), F_OK), 0) << "left by the compaction";
        EXPECT_EQ(countRows(), 1);
        ReleaseStoreHandles();
        ::unlink(LocalPathBytes(StorePathIn(directory)).constData());
        ::rmdir(LocalPathBytes(directory).constData());
    }
}

// The copy's path reaches the engine as a bound value, so that any folder
// name works and none is read as SQL.
TEST(StoreCompaction, AFolderNameWithQuotesAndSqlCompacts)
{
    TempStore store;
    const QString directory = store.path(QStringLiteral("it's'); DROP TABLE LOG; --"));
    ASSERT_TRUE(QDir().mkpath(directory));
    ASSERT_TRUE(StartStore(StorePathIn(directory)));
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 1)");

    const StoreResult<> compacted = CompactStore(directory);
    ASSERT_TRUE(compacted) << compacted.error().description.toStdString();
    EXPECT_EQ(countRows(), 1);
    EXPECT_FALSE(QFileInfo::exists(TemporaryPathIn(directory)));
}

// A failure is reported, not shown: its number and description, with the
// handles left released; the store is as it was.
TEST(StoreCompaction, FailureIsReportedAndLeavesStoreWhole)
{
    TempStore store;
    store.open();
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 1)");
    // Another connection writing, past the busy timeout.
    auto other = Database::open(store.storePath());
    Workspace otherWorkspace(*other);
    Transaction writing(otherWorkspace);
    other->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 2)");

    const StoreResult<> compacted = CompactStore(store.directory());
    ASSERT_FALSE(compacted);
    EXPECT_EQ(EngineError::PrimaryOf(compacted.error().number), EngineError::Busy);
    EXPECT_TRUE(compacted.error().description.startsWith(
        QStringLiteral("データベースは他のプロセスによってロックされています。")))
        << compacted.error().description.toStdString();
    EXPECT_FALSE(StoreHandlesOpen());

    writing.commit();
    OpenStoreHandles(StorePathIn(store.directory()));
    EXPECT_EQ(countRows(), 2);
}
