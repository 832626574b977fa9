#include "BrowseFixture.h"
#include "browse/ExtractionCondition.h"
#include "browse/ExtractionList.h"
#include "forms/ExtractionStatement.h"
#include "store/Database.h"
#include "store/TrigramIndex.h"
#include "support/Text.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <limits>

using namespace hmr;
using hmr::test::u8;

namespace {

// A re-import changes the contents of messages the index covers: the index
// is kept and those messages are indexed again, so that extraction through
// the index finds what extraction without it finds.
class TrigramReimport : public test::BrowseStore
{
protected:
    // Writes count messages numbered from first into category as the import
    // does (new or overwritten), each holding phrase.
    void import(const QString& category, int first, int count, const char* phrase)
    {
        db().exec("BEGIN");
        Statement& upsert =
            db().cached("INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT, FILE)"
                        " VALUES (?1, ?2, 0, 't', ?3, ?1) ON CONFLICT (CAT, LNO) DO UPDATE SET"
                        " CONTENT = excluded.CONTENT, FILE = excluded.FILE");
        for (int i = first; i < first + count; ++i) {
            upsert.bind(1, category).bind(2, i).bind(3, u8("本文%1 ").arg(i) + u8(phrase)).run();
            upsert.reset();
        }
        db().exec("COMMIT");
    }

    qint64 single(const char* sql)
    {
        Statement query = db().prepare(QString::fromUtf8(sql));
        return query.step() ? query.int64(0) : -1;
    }

    // The keys an extraction of phrase gives: through the index whenever
    // it has one, or in one pass over every message.
    QStringList keys(const char* phrase, bool throughTheIndex)
    {
        ExtractionScanOptions options;
        if (throughTheIndex)
            options.lookupCost = 0;
        else
            options.minimumRows = std::numeric_limits<qint64>::max();
        const ExtractionResult result = RunExtraction(
            db(), BuildExtractionStatement(u8(phrase), ExtractionField::Content), options);
        EXPECT_FALSE(result.error) << phrase;
        QStringList found;
        for (std::size_t row = 0; row < result.rows.size(); ++row)
            found << result.rows.key(row);
        found.sort();
        return found;
    }

    void expectSameWithAndWithoutTheIndex(const char* when)
    {
        for (const char* phrase : {"甲乙丙", "丁戊己", "午未申"}) {
            const QStringList scanned = keys(phrase, false);
            EXPECT_EQ(keys(phrase, true), scanned) << when << ": " << phrase;
        }
    }
};

TEST_F(TrigramReimport, ALargeShareReimportedIsIndexedAgainWhereItIs)
{
    import(u8("甲"), 0, 60000, "甲乙丙");
    import(u8("丁"), 0, 20000, "丁戊己");
    while (!IndexMoreMessages(db(), 20000).complete()) {
    }
    const qint64 last = single("SELECT max(rowid) FROM LOG");

    // A re-import overwrites 30,000 of the 80,000 messages, a new phrase in
    // each: they are marked stale, the index is kept as it is.
    import(u8("甲"), 0, 30000, "午未申");
    EXPECT_EQ(single("SELECT count(*) FROM LOGTRIGRAMSTALE"), 30000);
    expectSameWithAndWithoutTheIndex("stale");

    // A step indexes stale messages again; the indexed part stays whole.
    const TrigramIndexProgress step = IndexMoreMessages(db(), 5000);
    EXPECT_EQ(step.indexedUpTo, last) << "the index was started again";
    EXPECT_EQ(step.stale, 25000);
    EXPECT_FALSE(step.complete());
    expectSameWithAndWithoutTheIndex("partly indexed again");

    TrigramIndexProgress progress;
    do {
        progress = IndexMoreMessages(db(), 5000);
        EXPECT_EQ(progress.indexedUpTo, last);
    } while (!progress.complete());
    EXPECT_EQ(single("SELECT count(*) FROM LOGTRIGRAMSTALE"), 0);
    // Indexed again, not merely marked: found through the index alone.
    const std::optional<TrigramCandidates> named = FindTrigramCandidates(db(), u8("\"午未申\""));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->rowids.size(), 30000u);
    expectSameWithAndWithoutTheIndex("indexed again");
    EXPECT_EQ(keys("午未申", true).size(), 30000);
    EXPECT_EQ(keys("甲乙丙", true).size(), 30000);

    // Deleted stale messages, and numbers given out again inside the indexed
    // part, keep the index exact too.
    import(u8("丁"), 0, 10000, "午未申");
    db().exec("DELETE FROM LOG WHERE CAT = '丁' AND LNO < 5000");
    IndexMoreMessages(db(), 3000);
    expectSameWithAndWithoutTheIndex("stale messages deleted");
    while (!IndexMoreMessages(db(), 5000).complete()) {
    }
    expectSameWithAndWithoutTheIndex("complete again");
}

// A step that indexes stale messages again writes more pages than its
// cache holds, which takes the store's file for itself until the step
// commits: workers reading new messages on connections of their own in
// the same step could never get in, and the step would fail as locked.
TEST_F(TrigramReimport, StaleMessagesWrittenOutLeaveTheWorkersRoom)
{
    import(u8("甲"), 0, 20000, "甲乙丙");
    while (!IndexMoreMessages(db(), 20000).complete()) {
    }
    import(u8("甲"), 0, 5000, "午未申");
    import(u8("甲"), 20000, 20000, "丁戊己");
    db().exec("PRAGMA cache_size = 10");
    TrigramIndexProgress progress;
    do {
        ASSERT_NO_THROW(progress = IndexMoreMessages(db(), 40000));
    } while (!progress.complete());
    expectSameWithAndWithoutTheIndex("stale and new messages indexed");
}

// Once most of the indexed part is stale, the index starts again from
// nothing: adding every new content beside the old would cost as much.
TEST_F(TrigramReimport, MostOfTheStoreReimportedStartsTheIndexAgain)
{
    import(u8("甲"), 0, 20000, "甲乙丙");
    while (!IndexMoreMessages(db(), 20000).complete()) {
    }
    import(u8("甲"), 0, 15000, "午未申");
    const TrigramIndexProgress step = IndexMoreMessages(db(), 1000);
    EXPECT_LT(step.indexedUpTo, 20000);
    EXPECT_EQ(step.stale, 0);
    while (!IndexMoreMessages(db(), 20000).complete()) {
    }
    expectSameWithAndWithoutTheIndex("made again");
}

// A VACUUM may renumber the messages the index names. A compaction drops
// the index before its VACUUM, but another program's indexing step may make
// it again in between: an index that went through a VACUUM is not used, and
// the next step makes it again.
TEST_F(TrigramReimport, AnIndexThatWentThroughAVacuumIsNotTrusted)
{
    import(u8("甲"), 0, 100, "甲乙丙");
    while (!IndexMoreMessages(db(), 1000).complete()) {
    }
    const QString query = u8("\"甲乙丙\"");
    ASSERT_TRUE(FindTrigramCandidates(db(), query));
    db().exec("VACUUM");
    EXPECT_FALSE(FindTrigramCandidates(db(), query));
    EXPECT_EQ(IndexMoreMessages(db(), 10).indexedUpTo, 10);
    while (!IndexMoreMessages(db(), 1000).complete()) {
    }
    ASSERT_TRUE(FindTrigramCandidates(db(), query));
    EXPECT_EQ(FindTrigramCandidates(db(), query)->rowids.size(), 100u);
}

// More candidates than wanted are told by the sizes of the query's lists,
// an AND by its shortest; as many as wanted are read.
TEST_F(TrigramReimport, TooManyCandidatesAreToldBeforeTheListsAreRead)
{
    import(u8("甲"), 0, 100, "甲乙丙丁");
    import(u8("乙"), 0, 30, "甲乙丙");
    while (!IndexMoreMessages(db(), 1000).complete()) {
    }
    const QString both = u8("\"甲乙丙\" AND \"乙丙丁\"");
    ASSERT_TRUE(FindTrigramCandidates(db(), both, 100));
    EXPECT_EQ(FindTrigramCandidates(db(), both, 100)->rowids.size(), 100u);
    EXPECT_FALSE(FindTrigramCandidates(db(), both, 99));
    EXPECT_FALSE(FindTrigramCandidates(db(), u8("\"甲乙丙\""), 129));
    EXPECT_TRUE(FindTrigramCandidates(db(), u8("\"甲乙丙\" OR \"乙丙丁\""), 230));
}

} // namespace
