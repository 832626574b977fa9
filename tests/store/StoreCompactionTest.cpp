#include "store/StoreCompaction.h"

#include "core/ProgressHost.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/StorePath.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;

namespace {

class CountingHost : public ProgressHost
{
public:
    void setBusyPointer(bool busy) override { busy ? ++busyOn : ++busyOff; }
    int busyOn = 0;
    int busyOff = 0;
};

qint64 countRows()
{
    Statement count = StoreDatabase->prepare(QStringLiteral("SELECT count(*) FROM LOG"));
    count.step();
    return count.int64(0);
}

void fillAndThin(Database& db)
{
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
            " INSERT INTO LOG (CAT, LNO, CONTENT) SELECT 'free', i, printf('%.500c', 'x') FROM n");
    db.exec("DELETE FROM LOG WHERE LNO > 100");
}

} // namespace

TEST(StoreCompaction, CancelLeavesStoreOpenAndUnchanged)
{
    TempStore store;
    store.open();
    Database* before = StoreDatabase.get();
    ScriptedMessageBoxes boxes;
    boxes.queueAnswer(MessageAnswer::Cancel);
    CountingHost host;
    EXPECT_EQ(CompactStore(store.directory(), boxes, host), CompactionResult::Cancelled);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("データベースの最適化を行います"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("HMR"));
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(StoreDatabase.get(), before);
    EXPECT_EQ(host.busyOn, 0);
}

TEST(StoreCompaction, DoneShrinksFileKeepsRowsAndReopensHandles)
{
    TempStore store;
    store.open();
    fillAndThin(*StoreDatabase);
    const qint64 sizeBefore = QFileInfo(store.storePath()).size();

    ScriptedMessageBoxes boxes;
    CountingHost host;
    EXPECT_EQ(CompactStore(store.directory(), boxes, host), CompactionResult::Done);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("データベースの最適化が完了しました"));
    EXPECT_EQ(boxes.shown()[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(host.busyOn, 1);
    EXPECT_EQ(host.busyOff, 1);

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

TEST(StoreCompaction, LeftoverTemporaryFileIsDeletedSilently)
{
    TempStore store;
    store.open();
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 1)");
    store.writeFile(QStringLiteral("Tmp.mdb"), QByteArray("left from an earlier failure"));
    ScriptedMessageBoxes boxes;
    CountingHost host;
    EXPECT_EQ(CompactStore(store.directory(), boxes, host), CompactionResult::Done);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(TemporaryPathIn(store.directory())));
    EXPECT_EQ(countRows(), 1);
}

TEST(StoreCompaction, FailureIsShownAndLeavesStoreWhole)
{
    TempStore store;
    store.open();
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO) VALUES ('free', 1)");
    // A folder named Tmp.mdb cannot be removed by the compaction nor written.
    ASSERT_TRUE(QDir().mkpath(TemporaryPathIn(store.directory()) + QStringLiteral("/x")));
    ScriptedMessageBoxes boxes;
    CountingHost host;
    EXPECT_EQ(CompactStore(store.directory(), boxes, host), CompactionResult::Failed);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].icon, MessageIcon::Critical);
    EXPECT_EQ(host.busyOff, 1);
    OpenStoreHandles(StorePathIn(store.directory()));
    EXPECT_EQ(countRows(), 1);
}
