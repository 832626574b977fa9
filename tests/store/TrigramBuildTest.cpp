#include "store/TrigramBuild.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "store/TrigramIndex.h"
#include "store/TrigramPostings.h"
#include "support/TempStore.h"
#include "text/TextFolding.h"

#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace hmr;

namespace {

// The blocks made, key by key and byte for byte, against those expected.
void expectSameBlocks(const std::vector<TrigramBlock>& expected,
                      const std::vector<TrigramBlock>& made)
{
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(made[i].firstKey, expected[i].firstKey) << i;
        EXPECT_EQ(made[i].lists, expected[i].lists) << i;
    }
}

// The lists the index is made of, against the messages themselves: every
// message that holds a sequence is named for it, and few others are.
class TrigramBuildTest : public testing::Test
{
protected:
    void SetUp() override { store.open(); }
    Database& db() { return *StoreDatabase; }

    // Short random texts over a few characters, folded alike in pairs
    // (ｱ/ア, Ａ/a): most sequences are rare, a few common, and many repeat
    // within their message.
    static QString randomContent(std::mt19937& random)
    {
        static const char16_t letters[] = u"アｱイウカキaＡbc漢字";
        std::uniform_int_distribution<int> length(0, 40);
        std::uniform_int_distribution<int> letter(0, int(std::size(letters)) - 2);
        QString text;
        for (int i = length(random); i > 0; --i)
            text += QChar(letters[letter(random)]);
        return text;
    }
    void put(qint64 rowid, const QString& content)
    {
        db().cached("INSERT INTO LOG (rowid, CAT, LNO, RES, TITLE, CONTENT)"
                    " VALUES (?1, 'c', ?1, 0, 't', ?2)"
                    " ON CONFLICT (CAT, LNO) DO UPDATE SET CONTENT = excluded.CONTENT")
            .bind(1, std::int64_t{rowid})
            .bind(2, content)
            .run();
        contents[rowid] = content;
    }
    qint64 pragma(const char* sql)
    {
        Statement query = db().prepare(QString::fromLatin1(sql));
        query.step();
        return query.int64(0);
    }

    // Every sequence of the contents against the candidates the index
    // gives for it; precise: on the whole, few others than its holders.
    // (A chunk of stale messages far apart keeps its rare sequences in
    // groups as wide as its span allows.)
    void expectListsHoldEveryMessage(const char* when, bool precise)
    {
        std::map<std::uint64_t, std::set<qint64>> holders;
        std::string buffer;
        std::vector<std::uint64_t> keys;
        for (const auto& [rowid, content] : contents) {
            const std::string text = content.toStdString();
            TrigramKeysOf(FoldForLike(text, buffer), keys);
            for (const std::uint64_t key : keys)
                holders[key].insert(rowid);
        }
        ASSERT_GT(holders.size(), 500u) << when;
        const qint64 span = contents.rbegin()->first - contents.begin()->first + 1;
        std::size_t named = 0;
        std::size_t held = 0;
        for (const auto& [key, rowids] : holders) {
            const char32_t chars[] = {char32_t(key >> 42), char32_t(key >> 21 & 0x1FFFFF),
                                      char32_t(key & 0x1FFFFF)};
            const QString query = u'"' + QString::fromUcs4(chars, 3) + u'"';
            const std::optional<TrigramCandidates> candidates = FindTrigramCandidates(db(), query);
            ASSERT_TRUE(candidates) << when;
            ASSERT_EQ(candidates->indexedUpTo, contents.rbegin()->first) << when;
            const std::set<qint64> found(candidates->rowids.begin(), candidates->rowids.end());
            for (const qint64 rowid : rowids)
                ASSERT_TRUE(found.count(rowid))
                    << when << ": " << qPrintable(query) << " " << rowid;
            // Rare sequences name groups of neighbours, each list at most a
            // share of the rowids.
            if (precise) {
                EXPECT_LE(found.size(), rowids.size() + std::size_t(span) / 16)
                    << when << ": " << qPrintable(query);
            }
            named += found.size();
            held += rowids.size();
        }
        if (precise) {
            EXPECT_LT(named, held * 4) << when;
        }
    }

    test::TempStore store;
    std::map<qint64, QString> contents;
};

// Rowids with gaps wider than a part can number, indexed in steps that take
// the chunk before in (on a connection that overwrites what it deletes,
// which it still does afterwards), then changed far apart and indexed again
// as stale messages.
TEST_F(TrigramBuildTest, EveryMessageHoldingASequenceIsNamedForIt)
{
    std::mt19937 random(20240611);
    db().exec("BEGIN");
    qint64 rowid = 1;
    for (int i = 0; i < 4000; ++i) {
        put(rowid, randomContent(random));
        rowid += i % 500 == 499 ? 70000 : 1 + qint64(random() % 3);
    }
    db().exec("COMMIT");

    db().exec("PRAGMA secure_delete = 1");
    int steps = 0;
    while (!IndexMoreMessages(db(), 300 + 200 * (steps % 3)).complete())
        ++steps;
    EXPECT_GT(steps, 4);
    EXPECT_LT(pragma("SELECT count(*) FROM LOGTRIGRAMCHUNK"), steps);
    EXPECT_EQ(pragma("PRAGMA secure_delete"), 1);
    expectListsHoldEveryMessage("indexed in steps", true);

    db().exec("BEGIN");
    for (auto at = contents.begin(); at != contents.end(); ++at) {
        if (random() % 16 == 0)
            put(at->first, randomContent(random) + QStringLiteral("ウカｷ"));
    }
    db().exec("COMMIT");
    ASSERT_GT(pragma("SELECT count(*) FROM LOGTRIGRAMSTALE"), 100);
    ASSERT_GT(pragma("SELECT max(ID) - min(ID) FROM LOGTRIGRAMSTALE"), 65536);
    while (!IndexMoreMessages(db(), 100000).complete()) {
    }
    EXPECT_EQ(pragma("SELECT count(*) FROM LOGTRIGRAMSTALE"), 0);
    expectListsHoldEveryMessage("stale messages indexed again", false);
}

// A step held to a small amount of pairs at once, in many rounds, makes
// the chunk one round makes, byte for byte, alone and taking in the chunk
// before it.
TEST_F(TrigramBuildTest, RoundsMakeTheSameChunkAsOne)
{
    std::mt19937 random(7);
    db().exec("BEGIN");
    for (qint64 rowid = 1; rowid <= 6000; ++rowid)
        put(rowid, randomContent(random) + randomContent(random));
    db().exec("COMMIT");

    const auto expectSame = [](const TrigramChunk& one, const TrigramChunk& rounds) {
        EXPECT_EQ(rounds.first, one.first);
        EXPECT_EQ(rounds.last, one.last);
        EXPECT_EQ(rounds.lists, one.lists);
        expectSameBlocks(one.blocks, rounds.blocks);
    };
    TrigramBuildLimits whole;
    whole.workers = 3;
    TrigramBuildLimits small = whole;
    small.roundBytes = 20000; // a few parts a round
    const TrigramChunk first = BuildTrigramChunk(db(), 1, 2500, whole);
    ASSERT_EQ(first.last, 2500);
    ASSERT_GT(first.blocks.size(), 3u);
    expectSame(first, BuildTrigramChunk(db(), 1, 2500, small));

    EarlierTrigramChunk earlier;
    earlier.first = first.first;
    earlier.blocks = first.blocks;
    expectSame(BuildTrigramChunk(db(), 2501, 6000, whole, &earlier),
               BuildTrigramChunk(db(), 2501, 6000, small, &earlier));
}

// A chunk's blocks handed over as they are merged come in key order, the
// chunk's whole; a failure to take them ends the build with that failure.
TEST_F(TrigramBuildTest, BlocksHandedOverAsMergedAndAFailureToTakeThemEndsTheBuild)
{
    std::mt19937 random(11);
    db().exec("BEGIN");
    for (qint64 rowid = 1; rowid <= 3000; ++rowid)
        put(rowid, randomContent(random) + randomContent(random));
    db().exec("COMMIT");
    TrigramBuildLimits limits;
    limits.workers = 4;
    const TrigramChunk whole = BuildTrigramChunk(db(), 1, 3000, limits);
    ASSERT_GT(whole.blocks.size(), 3u);

    struct Taken : TrigramChunkSink
    {
        void begin(qint64 from, qint64 to) override
        {
            first = from;
            last = to;
        }
        void add(const std::vector<TrigramBlock>& more) override
        {
            if (failAfter >= 0 && int(blocks.size()) >= failAfter)
                throw StoreFailure(1, QStringLiteral("full"));
            blocks.insert(blocks.end(), more.begin(), more.end());
        }
        qint64 first = 0;
        qint64 last = 0;
        int failAfter = -1;
        std::vector<TrigramBlock> blocks;
    };
    Taken taken;
    const TrigramChunk handedOver = BuildTrigramChunk(db(), 1, 3000, limits, nullptr, &taken);
    EXPECT_TRUE(handedOver.blocks.empty());
    EXPECT_EQ(handedOver.lists, whole.lists);
    EXPECT_EQ(taken.first, 1);
    EXPECT_EQ(taken.last, 3000);
    ASSERT_NO_FATAL_FAILURE(expectSameBlocks(whole.blocks, taken.blocks));

    Taken failing;
    failing.failAfter = 1;
    EXPECT_THROW(BuildTrigramChunk(db(), 1, 3000, limits, nullptr, &failing), StoreFailure);
}

} // namespace
