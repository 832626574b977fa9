#include "store/BackgroundIndexer.h"

#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/TrigramIndex.h"
#include "support/TempStore.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace hmr;

namespace {

class BackgroundIndexerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        store.open();
        add(0, 300);
    }
    Database& db() { return *StoreDatabase; }
    // from sets only LNO; rowids run on by themselves, so 300 rows and then 200 more end at rowid
    // 500 although the second batch starts at LNO 1000. One transaction spares a commit per row.
    void add(int from, int count)
    {
        db().exec("BEGIN");
        for (int i = from; i < from + count; ++i)
            db().cached("INSERT INTO LOG (CAT, LNO, CONTENT) VALUES ('c', ?1, ?2)")
                .bind(1, i)
                .bind(2, QStringLiteral("本文 %1 よろしく").arg(i))
                .run();
        db().exec("COMMIT");
    }
    qint64 indexedUpTo()
    {
        // An indexer stopped early may not have created the index yet, which counts as nothing
        // indexed.
        if (!HasTrigramIndex(db()))
            return 0;
        Statement query = db().prepare(QStringLiteral("SELECT UPTO FROM LOGTRIGRAMSTATE"));
        query.step();
        return query.int64(0);
    }
    qint64 lastRowid()
    {
        Statement query = db().prepare(QStringLiteral("SELECT max(rowid) FROM LOG"));
        query.step();
        return query.int64(0);
    }

    test::TempStore store;
};

TEST_F(BackgroundIndexerTest, IndexesEveryMessageAndWhatComesWhilePaused)
{
    BackgroundIndexer indexer(store.storePath(), 40);
    ASSERT_TRUE(indexer.waitUntilComplete(30000));
    EXPECT_EQ(indexedUpTo(), lastRowid());

    {
        // The pause lasts for this block; the wait after it needs the indexer running again to
        // reach the new rows.
        const IndexerPause pause(&indexer);
        add(1000, 200); // the store is free to write while paused
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Still the 300 rows from SetUp: none of the 200 new ones was taken during the sleep.
        EXPECT_EQ(indexedUpTo(), 300);
    }
    ASSERT_TRUE(indexer.waitUntilComplete(30000));
    EXPECT_EQ(indexedUpTo(), lastRowid());
    EXPECT_EQ(lastRowid(), 500);
}

// Messages whose contents change (a re-import) are indexed again where
// they are; the indexer is done only once none is stale.
TEST_F(BackgroundIndexerTest, IndexesChangedMessagesAgain)
{
    BackgroundIndexer indexer(store.storePath(), 40);
    ASSERT_TRUE(indexer.waitUntilComplete(30000));
    {
        const IndexerPause pause(&indexer);
        db().exec("UPDATE LOG SET CONTENT = 'こんにちは' WHERE LNO < 100");
    }
    ASSERT_TRUE(indexer.waitUntilComplete(30000));
    EXPECT_EQ(indexedUpTo(), lastRowid());
    Statement stale = db().prepare(QStringLiteral("SELECT count(*) FROM LOGTRIGRAMSTALE"));
    ASSERT_TRUE(stale.step());
    EXPECT_EQ(stale.int64(0), 0);
    const auto found = FindTrigramCandidates(db(), QStringLiteral("\"こんに\""));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rowids.size(), 100u);
}

TEST_F(BackgroundIndexerTest, StopsPromptlyAndLeavesAWholeStore)
{
    add(1000, 20000);
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner block ends the indexer's life, so the time measured includes its destructor.
        BackgroundIndexer indexer(store.storePath(), 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    Statement check = db().prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));
    // Shows that the stop came in the middle of the work: with all 20300 rows indexed, the checks
    // above would prove little.
    EXPECT_LT(indexedUpTo(), lastRowid());
}

TEST_F(BackgroundIndexerTest, AStoreThatCannotBeOpenedEndsTheWorkQuietly)
{
    BackgroundIndexer indexer(store.path(QStringLiteral("missing/HMR.mdb")), 40);
    EXPECT_TRUE(indexer.waitUntilComplete(30000)); // nothing more to do
    EXPECT_FALSE(HasTrigramIndex(db()));
}

} // namespace
