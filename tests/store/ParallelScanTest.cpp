#include "store/ParallelScan.h"

#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/TempStore.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <numeric>
#include <set>
#include <sqlite3.h>
#include <thread>

using namespace hmr;

namespace {

class ParallelScanTest : public testing::Test
{
protected:
    void SetUp() override
    {
        store.open();
        // One transaction around the inserts, since SQLite would otherwise commit each of the 1000
        // rows by itself.
        db().exec("BEGIN");
        for (int number = 1; number <= RowCount; ++number)
            db().cached("INSERT INTO LOG (CAT, LNO, TITLE) VALUES ('c', ?1, ?2)")
                .bind(1, number)
                .bind(2, QString::number(number))
                .run();
        // Holes in the rowids, at the start, inside and at the end.
        db().exec("DELETE FROM LOG WHERE rowid IN (1, 2, 50, 51, 52, 333, 1000)");
        // The rows must be committed before a test scans: with the transaction still open, every
        // part would run on the caller's connection and the threaded path would go untested.
        db().exec("COMMIT");
    }

    Database& db() { return *StoreDatabase; }

    // The rowids every part read, in part order, and how many workers ran.
    struct Seen
    {
        std::vector<qint64> rowids;
        // A set, so a worker that runs many parts counts once; its size is the number of different
        // threads that ran at least one part.
        std::set<std::thread::id> threads;
        std::optional<StoreError> error;
    };
    Seen scanAll(ParallelScan::Options options)
    {
        ParallelScan scan(db(), QStringLiteral("LOG"), options);
        std::vector<std::vector<qint64>> parts(std::size_t(scan.partCount()));
        Seen seen;
        std::mutex mutex;
        seen.error = scan.run(QStringLiteral("SELECT rowid FROM LOG WHERE rowid BETWEEN ?1 AND ?2"),
                              [&](int part, Statement& query) {
                                  {
                                      const std::lock_guard lock(mutex);
                                      seen.threads.insert(std::this_thread::get_id());
                                  }
                                  while (query.step())
                                      parts[std::size_t(part)].push_back(query.int64(0));
                              })
                         .failure();
        for (const auto& part : parts)
            seen.rowids.insert(seen.rowids.end(), part.begin(), part.end());
        return seen;
    }

    static constexpr int RowCount = 1000;
    test::TempStore store;
};

TEST_F(ParallelScanTest, PartsInOrderGiveEveryRowOnceInRowidOrder)
{
    std::vector<qint64> expected;
    Statement all = db().prepare(QStringLiteral("SELECT rowid FROM LOG ORDER BY rowid"));
    while (all.step())
        expected.push_back(all.int64(0));
    ASSERT_EQ(expected.size(), std::size_t(RowCount - 7));

    for (const ParallelScan::Options options :
         {ParallelScan::Options{1, 0}, ParallelScan::Options{4, 7}, ParallelScan::Options{3, 1},
          ParallelScan::Options{8, 5000}}) {
        const Seen seen = scanAll(options);
        EXPECT_FALSE(seen.error);
        EXPECT_EQ(seen.rowids, expected) << options.workers << " workers, " << options.rowsPerPart;
    }
    // Several workers really run at once on their own connections: with
    // parts that take a while, the others start before one has done them all.
    ParallelScan scan(db(), QStringLiteral("LOG"), {4, 7});
    std::mutex mutex;
    std::set<std::thread::id> threads;
    EXPECT_TRUE(scan.run(QStringLiteral("SELECT rowid FROM LOG WHERE rowid BETWEEN ?1 AND ?2"),
                         [&](int, Statement&) {
                             {
                                 const std::lock_guard lock(mutex);
                                 threads.insert(std::this_thread::get_id());
                             }
                             std::this_thread::sleep_for(std::chrono::milliseconds(2));
                         }));
    EXPECT_GT(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(ParallelScanTest, RowidsAtBothEndsOfTheRangeAreEachReadOnce)
{
    // The outer rowids are the smallest and largest 64-bit values, 2^64 - 1 apart. That distance
    // does not fit in a qint64, so part bounds worked out by plain signed arithmetic would
    // overflow.
    db().exec("DELETE FROM LOG;"
              "INSERT INTO LOG (rowid, CAT, LNO) VALUES (-9223372036854775808, 'c', 1),"
              " (-5, 'c', 2), (0, 'c', 3), (7, 'c', 4), (9223372036854775807, 'c', 5)");
    const std::vector<qint64> expected{std::numeric_limits<qint64>::min(), -5, 0, 7,
                                       std::numeric_limits<qint64>::max()};
    for (const ParallelScan::Options options :
         {ParallelScan::Options{4, 0}, ParallelScan::Options{2, 1}, ParallelScan::Options{1, 0}}) {
        const Seen seen = scanAll(options);
        EXPECT_FALSE(seen.error);
        EXPECT_EQ(seen.rowids, expected) << options.workers << " workers, " << options.rowsPerPart;
    }
}

TEST_F(ParallelScanTest, EmptyTableHasNoParts)
{
    db().exec("DELETE FROM LOG");
    ParallelScan scan(db(), QStringLiteral("LOG"), {4, 10});
    EXPECT_EQ(scan.rowidSpan(), 0);
    EXPECT_EQ(scan.partCount(), 0);
    int calls = 0;
    EXPECT_TRUE(scan.run(QStringLiteral("SELECT rowid FROM LOG WHERE rowid BETWEEN ?1 AND ?2"),
                         [&](int, Statement&) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(ParallelScanTest, FirstFailureIsReturnedAndStopsTheOthers)
{
    ParallelScan scan(db(), QStringLiteral("LOG"), {4, 10});
    std::atomic<int> parts{0};
    std::atomic<bool> failing{false};
    const StoreResult<> error =
        scan.run(QStringLiteral("SELECT rowid FROM LOG WHERE rowid BETWEEN ?1 AND ?2"),
                 [&](int part, Statement&) {
                     ++parts;
                     if (part == 0) {
                         failing = true;
                         throw StoreFailure(1234, QStringLiteral("part failed"));
                     }
                     // The other parts end after the failure has been seen.
                     while (!failing)
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     std::this_thread::sleep_for(std::chrono::milliseconds(5));
                 });
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error().number, 1234);
    EXPECT_EQ(error.error().description, QStringLiteral("part failed"));
    EXPECT_LT(parts.load(), scan.partCount());

    // A statement the store refuses fails the scan with the store's error.
    ParallelScan again(db(), QStringLiteral("LOG"), {4, 10});
    const StoreResult<> refused =
        again.run(QStringLiteral("SELECT nothing FROM LOG WHERE rowid BETWEEN ?1 AND ?2"),
                  [](int, Statement&) { ADD_FAILURE() << "no part can run"; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().number, SQLITE_ERROR);
}

// Parts taken in order: each delivered once, in number order, whatever
// order the workers finish them in, and never more than the window of them
// read ahead of the next delivery. A failure ends the parts at the earliest
// part that failed: every part before it is still delivered.
TEST_F(ParallelScanTest, PartsInOrderAreDeliveredInNumberOrderUpToTheFirstFailure)
{
    constexpr int Parts = 60;
    constexpr int Window = 5;
    for (const int failing : {Parts, 0, 17, 41}) {
        SCOPED_TRACE(testing::Message() << "failing part " << failing);
        ParallelScan scan(db(), QStringLiteral("LOG"), {4, 10});
        std::mutex mutex;
        std::vector<int> delivered;
        std::vector<qint64> counts(Parts, -1);
        int ahead = 0;
        int mostAhead = 0;
        const StoreResult<> read = scan.runInOrder(
            {QStringLiteral("SELECT count(*) FROM LOG WHERE rowid <= ?1")}, Parts, Window,
            [&](int part, std::vector<Statement>& queries) {
                {
                    const std::lock_guard lock(mutex);
                    mostAhead = std::max(mostAhead, ++ahead);
                }
                // Later parts of a few finish sooner than earlier ones: the
                // part after the failing one fails first.
                std::this_thread::sleep_for(std::chrono::microseconds(300 * (3 - part % 4)));
                if (part == failing || part == failing + 1)
                    throw StoreFailure(1000 + part, QStringLiteral("part failed"));
                queries[0].bind(1, std::int64_t{part});
                queries[0].step();
                counts[std::size_t(part)] = queries[0].int64(0);
            },
            [&](int part) {
                const std::lock_guard lock(mutex);
                --ahead;
                delivered.push_back(part);
                EXPECT_GE(counts[std::size_t(part)], 0) << part;
            });
        std::vector<int> expected(static_cast<std::size_t>(failing));
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(delivered, expected);
        EXPECT_LE(mostAhead, Window);
        if (failing < Parts) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().number, 1000 + failing);
        } else {
            EXPECT_TRUE(read);
        }
    }
}

TEST_F(ParallelScanTest, NoOtherConnectionCommitsWhileTheScanLasts)
{
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(store.storePath().toUtf8().constData(), &writer), SQLITE_OK);
    const auto write = [writer] {
        return sqlite3_exec(writer, "UPDATE LOG SET TITLE = 'changed' WHERE LNO = 10", nullptr,
                            nullptr, nullptr);
    };
    {
        ParallelScan scan(db(), QStringLiteral("LOG"), {4, 10});
        EXPECT_EQ(write(), SQLITE_BUSY);
        const Seen seen = [&] {
            Seen result;
            result.error =
                scan.run(QStringLiteral("SELECT TITLE FROM LOG WHERE rowid BETWEEN ?1 AND ?2"),
                         [&](int, Statement& query) {
                             while (query.step())
                                 EXPECT_NE(query.text(0), QStringLiteral("changed"));
                         })
                    .failure();
            return result;
        }();
        EXPECT_FALSE(seen.error);
        EXPECT_EQ(write(), SQLITE_BUSY);
    }
    // Once it is over the store takes writes again.
    EXPECT_EQ(write(), SQLITE_OK);
    sqlite3_close(writer);
}

TEST_F(ParallelScanTest, ATableThatCannotBeCountedLeavesNoTransactionOpen)
{
    EXPECT_THROW(ParallelScan(db(), QStringLiteral("NOSUCH"), {4, 10}), StoreFailure);
    EXPECT_FALSE(Workspace(db()).inTransaction());
}

TEST_F(ParallelScanTest, ConnectionInATransactionReadsItsOwnChangesAlone)
{
    // Other connections would not see the changes not yet committed, so
    // every part runs on the caller's connection.
    db().exec("BEGIN; DELETE FROM LOG WHERE LNO > 10");
    const Seen seen = scanAll({4, 3});
    EXPECT_FALSE(seen.error);
    // Another connection would still see all 993 committed rows, so a count of 8 shows that the
    // uncommitted delete was read.
    EXPECT_EQ(seen.rowids.size(), 8u); // 3 to 10
    EXPECT_EQ(seen.threads.size(), 1u);
    EXPECT_EQ(*seen.threads.begin(), std::this_thread::get_id());
    db().exec("ROLLBACK");
}

} // namespace
