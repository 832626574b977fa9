#include "BrowseFixture.h"
#include "browse/ExtractionCondition.h"
#include "browse/ExtractionList.h"
#include "forms/ExtractionStatement.h"
#include "store/Database.h"
#include "store/StoreCompaction.h"
#include "store/StoreHandles.h"
#include "store/StoreStartup.h"
#include "store/TrigramIndex.h"
#include "support/Text.h"
#include "text/TextFolding.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace hmr;
using hmr::test::u8;

namespace {

// Each input against the query made of it; a null query: none is made.
template <std::size_t N>
void expectQueries(const std::pair<const char*, const char*> (&cases)[N],
                   std::optional<QString> (*make)(const QString&))
{
    for (const auto& [input, expected] : cases) {
        const std::optional<QString> query = make(u8(input));
        if (expected) {
            ASSERT_TRUE(query) << input;
            EXPECT_EQ(*query, u8(expected)) << input;
        } else {
            EXPECT_FALSE(query) << input << " gave " << qPrintable(*query);
        }
    }
}

TEST(TrigramQuery, EveryLiteralPartOfThreeCharactersOrMoreAsItsSequences)
{
    const std::pair<const char*, const char*> cases[] = {
        {"*よろしく*", R"("よろし" AND "ろしく")"},
        {"*ＷＩＮ*", R"("win")"}, // folded as the text is
        {"*ab*", nullptr},        // too short
        {"*ab?cd*", nullptr},     // no part is long enough
        {"*abc*de*fgh#*", R"("abc" AND "fgh")"},
        {"*a\"bc*", R"("a""b" AND """bc")"}, // quotes doubled
        {"*[x]yzw*", R"("yzw")"},
        {"*abab*", R"("aba" AND "bab")"},
        {"*aaaa*", R"("aaa")"},
    };
    expectQueries(cases, TrigramQuery);

    // A NUL (a message's text offered as the condition may hold one) cannot
    // stand in FTS5's query; its sequences are left out.
    EXPECT_EQ(TrigramQuery(u8("*ab") + QChar(u'\0') + u8("cdef*")), u8(R"("cde" AND "def")"));
    EXPECT_FALSE(TrigramQuery(u8("*a") + QChar(u'\0') + u8("b*")));
}

TEST(TrigramQuery, ConditionsJoinTheirComparisons)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CONTENT LIKE '*abcd*'", R"("abc" AND "bcd")"},
        {"TITLE LIKE '*abcd*'", nullptr},
        {"CONTENT LIKE '*ab*'", nullptr},
        {"CONTENT LIKE '*abc*' AND TITLE LIKE '*x*'", R"("abc")"},
        {"TITLE LIKE '*x*' and CONTENT LIKE '*abc*'", R"("abc")"},
        {"CONTENT LIKE '*abc*' OR TITLE LIKE '*x*'", nullptr},
        {"CONTENT LIKE '*abc*' OR CONTENT LIKE '*xyz*'", R"(("abc") OR ("xyz"))"},
        {"( CONTENT LIKE '*abc*' OR CONTENT LIKE '*xyz*' ) AND CONTENT LIKE '*de*'",
         R"(("abc") OR ("xyz"))"},
        {"CONTENT LIKE '*abc*' AND CONTENT LIKE '*xyz*' OR CONTENT LIKE '*pqr*'",
         R"((("abc") AND ("xyz")) OR ("pqr"))"},
        {"CONTENT LIKE '*abc*' OR CONTENT LIKE '*xyz*' OR CONTENT LIKE '*pqr*'",
         R"(("abc") OR ("xyz") OR ("pqr"))"}, // flat, not nested
        {"CONTENT LIKE '*it''s*'", R"("it'" AND "t's")"},
        {"( CONTENT LIKE '*abc*'", nullptr}, // not whole
        // A poster is looked for in every message, as a title is.
        {"USER LIKE 'abcd'", nullptr},
        {"USER LIKE 'abcd' AND (CONTENT LIKE '*xyz*')", R"("xyz")"},
        {"USER LIKE 'abcd' OR CONTENT LIKE '*xyz*'", nullptr},
    };
    expectQueries(cases, ContentTrigramQuery);

    // Long chains stay flat and deep nesting is cut short, so that FTS5's
    // parser, whose stack is small, takes every query.
    const auto database = Database::open(u8(":memory:"), Database::OpenMode::CreateIfMissing);
    database->exec("CREATE VIRTUAL TABLE T USING fts5(BODY, content = '', detail = 'none',"
                   " tokenize = 'trigram case_sensitive 1')");
    const auto accepted = [&database](const QString& query) {
        try {
            Statement match = database->prepare(u8("SELECT rowid FROM T WHERE T MATCH ?1"));
            match.bind(1, query);
            match.step();
            return true;
        } catch (const StoreFailure& failure) {
            ADD_FAILURE() << qPrintable(failure.description());
            return false;
        }
    };
    QStringList chain;
    for (int i = 0; i < 300; ++i)
        chain << QStringLiteral("CONTENT LIKE '*abc%1*'").arg(i);
    const std::optional<QString> flat = ContentTrigramQuery(chain.join(u8(" OR ")));
    ASSERT_TRUE(flat);
    EXPECT_FALSE(flat->contains(u8("((")));
    EXPECT_TRUE(accepted(*flat));
    QString deep = u8("CONTENT LIKE '*abcd*'");
    for (int i = 0; i < 200; ++i)
        deep = u8("( ") + deep + (i % 2 ? u8(" OR ") : u8(" AND ")) + u8("CONTENT LIKE '*xyz*' )");
    const std::optional<QString> cut = ContentTrigramQuery(deep);
    ASSERT_TRUE(cut); // the outermost AND still narrows down to xyz
    EXPECT_TRUE(accepted(*cut));
    EXPECT_FALSE(ContentTrigramQuery(QString(5000, u'(') + u8("CONTENT LIKE '*abc*'") +
                                     QString(5000, u')')));
}

// Each OR's comparisons of one field become one call, in the place of the
// first; everything else is written as it was, with its operands in
// parentheses where they are not comparisons.
TEST(GroupedLikeCondition, OrsOfOneFieldBecomeOneCall)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CONTENT LIKE '*a*' OR CONTENT LIKE '*b*' OR CONTENT LIKE '*c*'",
         "like_any(CONTENT, '*a*', '*b*', '*c*')"},
        {"CONTENT LIKE '*a*' OR title like '*b*' OR content LIKE '*it''s*'",
         "like_any(CONTENT, '*a*', '*it''s*') OR title LIKE '*b*'"},
        {"( CONTENT LIKE '*a*' OR CONTENT LIKE '*b*' ) and CONTENT LIKE '*c*'",
         "(like_any(CONTENT, '*a*', '*b*')) AND CONTENT LIKE '*c*'"},
        {"CONTENT LIKE '*a*' AND CONTENT LIKE '*b*' OR CONTENT LIKE '*c*' OR CONTENT LIKE '*d*'",
         "(CONTENT LIKE '*a*' AND CONTENT LIKE '*b*') OR like_any(CONTENT, '*c*', '*d*')"},
        {"USER LIKE 'x' AND (TITLE LIKE '*a*' OR TITLE LIKE '*b*')",
         "USER LIKE 'x' AND (like_any(TITLE, '*a*', '*b*'))"},
        {"(CONTENT LIKE '*a*') OR (CONTENT LIKE '*b*')", "like_any(CONTENT, '*a*', '*b*')"},
        // Nothing to group.
        {"CONTENT LIKE '*a*'", nullptr},
        {"CONTENT LIKE '*a*' OR TITLE LIKE '*b*'", nullptr},
        {"CONTENT LIKE '*a*' AND CONTENT LIKE '*b*'", nullptr},
        {"( CONTENT LIKE '*a*' OR CONTENT LIKE '*b*'", nullptr}, // not whole
    };
    expectQueries(cases, GroupedLikeCondition);
}

// Extractions with the index, whole or in part, after the changes the store
// sees, against the same extractions without it.
class TrigramExtraction : public test::BrowseStore
{
protected:
    void SetUp() override
    {
        BrowseStore::SetUp();
        try {
            for (int i = 0; i < 400; ++i)
                addRow(i);
        } catch (const StoreFailure& failure) {
            FAIL() << qPrintable(failure.description());
        }
    }

    QString contentOf(int i)
    {
        static const char* const words[] = {"よろしく", "ﾖﾛｼｸ", "WINDOW", "ｗｉｎｄｏｗ", "今日は",
                                            "it's",     "abc",  "ＡＢＣ", "携帯電話",     "x"};
        std::mt19937 random(unsigned(i) * 7919u);
        std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
        return u8(words[word(random)]) + u8("\r\n") + u8(words[word(random)]);
    }
    void addRow(int i, const QString& category = {})
    {
        db().cached("INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT) VALUES (?1, ?2, 0, 't', ?3)"
                    " ON CONFLICT (CAT, LNO) DO UPDATE SET CONTENT = excluded.CONTENT")
            .bind(1, category.isEmpty() ? QStringLiteral("cat%1").arg(i % 7) : category)
            .bind(2, i / 7)
            .bind(3, contentOf(i))
            .run();
    }

    static ExtractionScanOptions options(bool useIndex)
    {
        ExtractionScanOptions options;
        options.scan = {3, 16};
        options.minimumRows = 0;
        options.lookupCost = useIndex ? 0 : std::numeric_limits<qint64>::max() / 1000000;
        return options;
    }
    static QStringList keysOf(const ExtractionResult& result)
    {
        QStringList keys;
        for (const ExtractionRow& row : result.rows)
            keys << row.key;
        return keys;
    }

    // Every condition gives the same rows with the index as without.
    void expectIndexAgrees(const char* when)
    {
        for (const char* typed :
             {"よろしく", "window", "ABC OR 携帯電話", "今日は AND x", "it's", "dow", "no such"}) {
            const QString statement = BuildExtractionStatement(u8(typed), ExtractionField::Content);
            const ExtractionResult plain = RunExtraction(db(), statement, options(false));
            const ExtractionResult indexed = RunExtraction(db(), statement, options(true));
            ASSERT_FALSE(plain.error) << when << ": " << typed;
            ASSERT_FALSE(indexed.error) << when << ": " << typed;
            EXPECT_EQ(keysOf(indexed), keysOf(plain)) << when << ": " << typed;
        }
    }
    void changeTheStore();
    void makeIndexOfAnotherFoldingAgain();
    void indexAll()
    {
        while (!IndexMoreMessages(db(), 1000).complete()) {
        }
    }
};

TEST_F(TrigramExtraction, IndexNamesTheMessagesItIsAskedFor)
{
    indexAll();
    const QString statement = BuildExtractionStatement(u8("よろしく"), ExtractionField::Content);
    const auto found = keysOf(RunExtraction(db(), statement, options(true)));
    ASSERT_FALSE(found.isEmpty());
    ASSERT_EQ(found, keysOf(RunExtraction(db(), statement, options(false))));

    // With its lists gone, the index names no message, and an extraction
    // that uses it finds none: the index is what chose the messages.
    db().exec("DELETE FROM LOGTRIGRAMBLOCK");
    EXPECT_TRUE(keysOf(RunExtraction(db(), statement, options(true))).isEmpty());
}

TEST_F(TrigramExtraction, VariantSignsFindEachOtherThroughTheIndex)
{
    const char* const pairs[][2] = {{"10〜20", "10～20"}, {"3−2", "3－2"},   {"a‖b", "a∥b"},
                                    {"あ—い", "あ―い"},   {"1¢円", "1￠円"}, {"1£円", "1￡円"},
                                    {"x¬y", "x￢y"}};
    int lno = 1000;
    for (const auto& pair : pairs) {
        for (const char* member : pair)
            db().cached("INSERT INTO LOG (CAT, LNO, CONTENT) VALUES ('signs', ?1, ?2)")
                .bind(1, lno++)
                .bind(2, u8("前") + u8(member) + u8("後"))
                .run();
    }
    indexAll();
    for (const auto& pair : pairs) {
        for (const char* typed : pair) {
            const QString statement = BuildExtractionStatement(u8(typed), ExtractionField::Content);
            ASSERT_TRUE(ContentTrigramQuery(RowwiseCondition(statement).value_or(QString())))
                << typed;
            // Both members, whichever was typed.
            EXPECT_EQ(keysOf(RunExtraction(db(), statement, options(true))).size(), 2u) << typed;
            EXPECT_EQ(keysOf(RunExtraction(db(), statement, options(false))).size(), 2u) << typed;
        }
    }
}

// An index whose sequences were made with another folding than today's
// (here: the raw 〜 indexed as it stands) is not used, and is made again by
// the next indexing step or start-up.
TEST_F(TrigramExtraction, IndexOfAnotherFoldingIsNotUsedAndIsMadeAgain)
{
    try {
        makeIndexOfAnotherFoldingAgain();
    } catch (const StoreFailure& failure) {
        FAIL() << qPrintable(failure.description());
    }
}

void TrigramExtraction::makeIndexOfAnotherFoldingAgain()
{
    // The index is made while the message reads otherwise; its content is
    // then changed and its stale mark taken away, so that the index lacks
    // the sequences of its folded content, as one made with another folding
    // would.
    const auto makeOldIndex = [this](bool withFoldingColumn) {
        DropTrigramIndex(db());
        db().cached("INSERT OR REPLACE INTO LOG (CAT, LNO, CONTENT) VALUES ('old', 1, ?1)")
            .bind(1, u8("価格は未定"))
            .run();
        indexAll();
        db().cached("UPDATE LOG SET CONTENT = ?1 WHERE CAT = 'old'")
            .bind(1, u8("価格は10〜20円"))
            .run();
        db().exec("DELETE FROM LOGTRIGRAMSTALE");
        if (withFoldingColumn) {
            db().cached("UPDATE LOGTRIGRAMSTATE SET FOLD = ?1")
                .bind(1, std::int64_t{FoldingVersion - 1})
                .run();
        } else {
            db().exec("CREATE TABLE OLDSTATE AS SELECT ID, UPTO FROM LOGTRIGRAMSTATE;"
                      "DROP TABLE LOGTRIGRAMSTATE;"
                      "CREATE TABLE LOGTRIGRAMSTATE (ID INTEGER PRIMARY KEY CHECK (ID = 1),"
                      " UPTO INTEGER NOT NULL);"
                      "INSERT INTO LOGTRIGRAMSTATE SELECT * FROM OLDSTATE; DROP TABLE OLDSTATE;");
        }
    };
    const QString statement = BuildExtractionStatement(u8("10～20"), ExtractionField::Content);
    for (const bool withFoldingColumn : {false, true}) {
        for (const bool atStartUp : {false, true}) {
            SCOPED_TRACE(withFoldingColumn ? "an older folding" : "no folding recorded");
            SCOPED_TRACE(atStartUp ? "made again after start-up" : "made again by a step");
            makeOldIndex(withFoldingColumn);
            ASSERT_TRUE(HasTrigramIndex(db()));
            EXPECT_EQ(keysOf(RunExtraction(db(), statement, options(true))),
                      QStringList{u8("old@1")});
            if (atStartUp) {
                ASSERT_TRUE(StartStore(store.storePath()));
                EXPECT_FALSE(HasTrigramIndex(db()));
            }
            const TrigramIndexProgress progress = IndexMoreMessages(db(), 100000);
            EXPECT_TRUE(progress.complete());
            const std::optional<TrigramCandidates> named =
                FindTrigramCandidates(db(), u8(R"("0~2")"));
            ASSERT_TRUE(named);
            Statement old = db().prepare(u8("SELECT rowid FROM LOG WHERE CAT = 'old'"));
            ASSERT_TRUE(old.step());
            EXPECT_TRUE(std::binary_search(named->rowids.begin(), named->rowids.end(),
                                           qint64(old.int64(0))));
            EXPECT_EQ(keysOf(RunExtraction(db(), statement, options(true))),
                      QStringList{u8("old@1")});
        }
    }
}

// The FTS5 index of earlier versions, here one that names no message at
// all, is not taken for this version's: extractions read every message, and
// the next step makes the index again in this version's layout.
TEST_F(TrigramExtraction, AnIndexInTheLayoutOfEarlierVersionsIsMadeAgain)
{
    indexAll();
    db().exec("DROP TABLE LOGTRIGRAMBLOCK; DROP TABLE LOGTRIGRAMCHUNK; DROP TABLE LOGTRIGRAMSTATE;"
              "CREATE VIRTUAL TABLE LOGTRIGRAM USING fts5(BODY, content = '', detail = 'none',"
              " columnsize = 0, tokenize = 'trigram case_sensitive 1');"
              "CREATE TABLE LOGTRIGRAMSTATE (ID INTEGER PRIMARY KEY CHECK (ID = 1),"
              " UPTO INTEGER NOT NULL, FOLDING INTEGER NOT NULL, SCHEMA INTEGER);");
    db().cached("INSERT INTO LOGTRIGRAMSTATE VALUES (1, (SELECT max(rowid) FROM LOG), ?1,"
                " (SELECT schema_version FROM pragma_schema_version))")
        .bind(1, std::int64_t{FoldingVersion})
        .run();
    ASSERT_TRUE(HasTrigramIndex(db()));
    EXPECT_FALSE(FindTrigramCandidates(db(), u8(R"("よろし")")));
    expectIndexAgrees("an index of an earlier version");
    EXPECT_TRUE(IndexMoreMessages(db(), 100000).complete());
    EXPECT_FALSE(db().hasTable(u8("LOGTRIGRAM")));
    const std::optional<TrigramCandidates> named = FindTrigramCandidates(db(), u8(R"("よろし")"));
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->rowids.empty());
    expectIndexAgrees("made again");
}

// Steps over messages of short lists take the chunk before them in, while
// it spans no more than twice their messages: four steps make two chunks,
// and what they name is what a scan finds.
TEST_F(TrigramExtraction, StepsOfShortListsTakeInTheChunkBefore)
{
    for (int step = 0; step < 4; ++step)
        IndexMoreMessages(db(), 100);
    ASSERT_TRUE(IndexMoreMessages(db(), 100).complete());
    Statement chunks =
        db().prepare(u8("SELECT count(*), min(FIRST), max(LAST) FROM LOGTRIGRAMCHUNK"));
    ASSERT_TRUE(chunks.step());
    EXPECT_EQ(chunks.int64(0), 2);
    EXPECT_EQ(chunks.int64(1), 1);
    EXPECT_EQ(chunks.int64(2), 400);
    expectIndexAgrees("steps taken in");
}

TEST_F(TrigramExtraction, CandidatesPastTheirLimitAreNone)
{
    indexAll();
    const QString query = u8(R"("よろし" AND "ろしく")");
    const std::optional<TrigramCandidates> all = FindTrigramCandidates(db(), query);
    ASSERT_TRUE(all);
    const auto named = qint64(all->rowids.size());
    ASSERT_GT(named, 1);
    const std::optional<TrigramCandidates> limited = FindTrigramCandidates(db(), query, named);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->rowids, all->rowids);
    EXPECT_FALSE(FindTrigramCandidates(db(), query, named - 1));
    // Stale messages count too.
    db().exec("UPDATE LOG SET CONTENT = 'x' WHERE rowid = 1");
    EXPECT_FALSE(FindTrigramCandidates(db(), query, named));
}

// The candidates are the messages the index names, exactly where a
// sequence is common in its chunk: a phrase in the first eighth of the
// messages, and one in every sixteenth message.
TEST_F(TrigramExtraction, CommonSequencesNameTheirMessagesExactly)
{
    db().exec("BEGIN");
    for (int i = 0; i < 4096; ++i) {
        db().cached(
                "INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT) VALUES ('many', ?1, 0, 't', ?2)")
            .bind(1, i)
            .bind(2,
                  (i < 512 ? u8("頻出語") : QString()) + (i % 16 == 0 ? u8("稀な語") : QString()))
            .run();
    }
    db().exec("COMMIT");
    indexAll();
    const QString common = u8(R"("頻出語")");
    EXPECT_FALSE(FindTrigramCandidates(db(), common, 511));
    const std::optional<TrigramCandidates> unlimited = FindTrigramCandidates(db(), common);
    ASSERT_TRUE(unlimited);
    EXPECT_EQ(unlimited->rowids.size(), 512u);
    const std::optional<TrigramCandidates> rare =
        FindTrigramCandidates(db(), u8(R"("稀な語")"), 300);
    ASSERT_TRUE(rare);
    EXPECT_EQ(rare->rowids.size(), 256u);
}

// A step given a time stops adding messages when it is up; the steps after
// it go on from there.
TEST_F(TrigramExtraction, AStepStopsAtItsTime)
{
    db().exec("BEGIN");
    for (int i = 400; i < 20000; ++i)
        addRow(i);
    db().exec("COMMIT");
    const TrigramIndexProgress first = IndexMoreMessages(db(), 1000000, 1);
    EXPECT_FALSE(first.complete());
    EXPECT_GT(first.indexedUpTo, 0);
    int steps = 1;
    while (!IndexMoreMessages(db(), 1000000, 1).complete())
        ++steps;
    EXPECT_GT(steps, 1);
    expectIndexAgrees("after steps cut by time");
}

TEST_F(TrigramExtraction, ExtractionsStayExactAsTheStoreChanges)
{
    try {
        changeTheStore();
    } catch (const StoreFailure& failure) {
        FAIL() << qPrintable(failure.description());
    }
}

void TrigramExtraction::changeTheStore()
{
    expectIndexAgrees("no index");

    // Part of the messages indexed, the rest read in parts.
    const TrigramIndexProgress first = IndexMoreMessages(db(), 150);
    EXPECT_EQ(first.indexedUpTo, 150);
    EXPECT_FALSE(first.complete());
    expectIndexAgrees("a part indexed");
    indexAll();
    expectIndexAgrees("all indexed");

    // Contents of indexed messages overwritten by an import.
    for (int i = 0; i < 400; i += 9) {
        db().cached("UPDATE LOG SET CONTENT = ?2 WHERE rowid = ?1")
            .bind(1, i + 1)
            .bind(2, contentOf(i + 5000))
            .run();
    }
    for (int i = 3; i < 400; i += 11)
        addRow(i + 7 * 1000); // a new message
    db().cached("INSERT INTO LOG (CAT, LNO, CONTENT) VALUES ('cat1', 3, 'よろしく') ON CONFLICT "
                "(CAT, LNO) DO UPDATE SET CONTENT = excluded.CONTENT")
        .run();
    expectIndexAgrees("contents changed");

    // The last messages deleted, then new ones numbered where they were.
    db().exec("DELETE FROM LOG WHERE rowid > 380 OR rowid % 13 = 0");
    for (int i = 0; i < 30; ++i)
        addRow(i, QStringLiteral("new"));
    expectIndexAgrees("last messages deleted and numbers used again");
    indexAll();
    expectIndexAgrees("indexed again");

    // Every message deleted, then others added.
    db().exec("DELETE FROM LOG");
    for (int i = 0; i < 50; ++i)
        addRow(i + 100);
    expectIndexAgrees("all deleted and others added");
}

TEST_F(TrigramExtraction, AStepWithNothingToAddWritesNothing)
{
    indexAll();
    // data_version changes for one connection whenever another commits.
    const auto otherVersion = [](Database& other) {
        Statement version = other.prepare(u8("PRAGMA data_version"));
        version.step();
        return version.int64(0);
    };
    const auto other = Database::open(store.storePath());
    const qint64 before = otherVersion(*other);
    const TrigramIndexProgress progress = IndexMoreMessages(db(), 1000);
    EXPECT_TRUE(progress.complete());
    EXPECT_EQ(otherVersion(*other), before);
    addRow(1000);
    EXPECT_NE(otherVersion(*other), before);
}

TEST_F(TrigramExtraction, CompactionLeavesNoIndexBehind)
{
    indexAll();
    ASSERT_TRUE(HasTrigramIndex(db()));
    ASSERT_TRUE(CompactStore(store.directory()).ok());
    EXPECT_FALSE(HasTrigramIndex(*StoreDatabase));
    expectIndexAgrees("compacted");
    indexAll();
    expectIndexAgrees("indexed after compaction");
    DropTrigramIndex(db());
    EXPECT_FALSE(HasTrigramIndex(db()));
    for (const char* table : {"LOGTRIGRAMCHUNK", "LOGTRIGRAMBLOCK", "LOGTRIGRAMSTALE"})
        EXPECT_FALSE(db().hasTable(QString::fromLatin1(table))) << table;
    // Deleting and changing messages works without the index's triggers.
    db().exec("DELETE FROM LOG WHERE rowid < 10; UPDATE LOG SET CONTENT = 'x'");
}

// The index through sequences of imports, re-imports, deletions, indexing
// steps and compactions, over a store large enough for an extraction to use
// it: after every step, each file's phrase finds each of its messages, with
// the extraction's own choice of reading and with the index always used.
class IndexSequence : public test::BrowseStore
{
public:
    enum class Op
    {
        Import,     // file, count, phrase: one transaction, as the import writes
        Delete,     // files, comma-separated, in one statement each, one transaction
        Index,      // count messages more; 0: the whole index
        Compact,    //
        OldTriggers // the triggers an earlier version made
    };
    struct Step
    {
        Op op;
        const char* file = "";
        int count = 0;
        const char* phrase = "";
    };

protected:
    void run(std::initializer_list<Step> steps)
    {
        int number = 0;
        for (const Step& step : steps) {
            ++number;
            try {
                apply(step);
            } catch (const StoreFailure& failure) {
                FAIL() << "step " << number << ": " << qPrintable(failure.description());
            }
            expectExact(number);
        }
    }

    void apply(const Step& step)
    {
        switch (step.op) {
        case Op::Import: {
            db().exec("BEGIN");
            Statement& upsert =
                db().cached("INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT, FILE)"
                            " VALUES (?1, ?2, 0, 't', ?3, ?1) ON CONFLICT (CAT, LNO) DO UPDATE SET"
                            " CONTENT = excluded.CONTENT, FILE = excluded.FILE");
            for (int i = 0; i < step.count; ++i) {
                upsert.bind(1, u8(step.file))
                    .bind(2, i)
                    .bind(3, u8("本文%1 ").arg(i) + u8(step.phrase) + u8("です"))
                    .run();
                upsert.reset();
            }
            db().exec("COMMIT");
            files[step.file] = {step.count, step.phrase};
            break;
        }
        case Op::Delete:
            db().exec("BEGIN");
            for (const QString& file : u8(step.file).split(u',')) {
                db().cached("DELETE FROM LOG WHERE FILE = ?1").bind(1, file).run();
                files.erase(file.toStdString());
            }
            db().exec("COMMIT");
            break;
        case Op::Index:
            if (step.count > 0) {
                IndexMoreMessages(db(), step.count);
            } else {
                while (!IndexMoreMessages(db(), 5000).complete()) {
                }
            }
            break;
        case Op::Compact:
            EXPECT_TRUE(CompactStore(store.directory()).ok());
            break;
        case Op::OldTriggers:
            db().exec("DROP TRIGGER LOGTRIGRAM_ADDED; DROP TRIGGER LOGTRIGRAM_DELETED;"
                      "CREATE TRIGGER LOGTRIGRAM_DELETED AFTER DELETE ON LOG"
                      " WHEN old.rowid <= (SELECT UPTO FROM LOGTRIGRAMSTATE)"
                      " BEGIN UPDATE LOGTRIGRAMSTATE"
                      "  SET UPTO = min(UPTO, coalesce((SELECT max(rowid) FROM LOG), 0)); END;");
            break;
        }
    }

    int found(const char* phrase, const ExtractionScanOptions& options)
    {
        const ExtractionResult result = RunExtraction(
            db(), BuildExtractionStatement(u8(phrase), ExtractionField::Content), options);
        EXPECT_FALSE(result.error) << phrase;
        return int(result.rows.size());
    }

    void expectExact(int step)
    {
        ExtractionScanOptions indexAlways;
        indexAlways.lookupCost = 0;
        for (const auto& [file, content] : files) {
            EXPECT_EQ(found(content.phrase, {}), content.count) << "step " << step << ": " << file;
            EXPECT_EQ(found(content.phrase, indexAlways), content.count)
                << "step " << step << ": " << file << ", the index always used";
        }
    }

    struct Content
    {
        int count;
        const char* phrase;
    };
    std::map<std::string, Content> files; // what the store holds, by file
};

// Below this many rowids an extraction reads the store in one pass and the
// index plays no part; the files of the sequences span more.
static_assert(ExtractionScanOptions{}.minimumRows <= 60000);

using Op = IndexSequence::Op;

TEST_F(IndexSequence, FilesStraddlingTheIndexedPartDeletedThenNumbersUsedAgain)
{
    run({{Op::Import, "A", 60000, "甲乙丙"},
         {Op::Index},
         {Op::Import, "B", 3000, "丁戊己"},
         {Op::Delete, "A,B"},
         {Op::Import, "C", 3000, "庚辛壬"},
         {Op::Import, "A", 60000, "甲乙丙"},
         {Op::Index, "", 20000},
         {Op::Index}});
}

TEST_F(IndexSequence, PartlyIndexedFileDeletedAlone)
{
    run({{Op::Import, "X", 1000, "子丑寅"},
         {Op::Import, "A", 60000, "甲乙丙"},
         {Op::Index, "", 30000},
         {Op::Delete, "A"},
         {Op::Import, "C", 3000, "庚辛壬"},
         {Op::Import, "D", 60000, "卯辰巳"},
         {Op::Index}});
}

TEST_F(IndexSequence, ReimportsAndDeletionsInTheMiddle)
{
    run({{Op::Import, "A", 60000, "甲乙丙"},
         {Op::Import, "B", 3000, "丁戊己"},
         {Op::Index},
         {Op::Import, "A", 60000, "午未申"}, // every indexed content changed
         {Op::Delete, "B"},
         {Op::Import, "C", 3000, "庚辛壬"},
         {Op::Index, "", 4000}, // too much stale: made again from nothing
         {Op::Delete, "A"},
         {Op::Import, "A", 60000, "甲乙丙"},
         {Op::Import, "C", 3000, "酉戌亥"},
         {Op::Index}});
}

TEST_F(IndexSequence, CompactionsBetweenTheSteps)
{
    run({{Op::Import, "A", 60000, "甲乙丙"},
         {Op::Index},
         {Op::Import, "B", 3000, "丁戊己"},
         {Op::Delete, "A"},
         {Op::Compact}, // renumbers B from 1
         {Op::Import, "C", 60000, "庚辛壬"},
         {Op::Index, "", 10000},
         {Op::Delete, "C"},
         {Op::Compact},
         {Op::Import, "A", 60000, "甲乙丙"},
         {Op::Index}});
}

// A store whose index an earlier version made can hold messages taken as
// indexed that the index lacks: such an index is not used, and goes at the
// next start-up or indexing step, which makes it again. A start-up that
// opens the store read-only leaves it, unused.
TEST_F(IndexSequence, IndexFromEarlierTriggersIsNotTrustedAndIsMadeAgain)
{
    enum class Repair
    {
        StartUp,
        ReadOnlyStartUp,
        IndexingStep
    };
    for (const Repair repair : {Repair::StartUp, Repair::ReadOnlyStartUp, Repair::IndexingStep}) {
        SCOPED_TRACE(repair == Repair::StartUp           ? "repaired at start-up"
                     : repair == Repair::ReadOnlyStartUp ? "read-only start-up"
                                                         : "repaired by an indexing step");
        files.clear();
        db().exec("DELETE FROM LOG");
        DropTrigramIndex(db());
        run({{Op::Import, "A", 60000, "甲乙丙"},
             {Op::Index},
             {Op::OldTriggers},
             {Op::Import, "B", 3000, "丁戊己"},
             {Op::Delete, "A,B"},
             {Op::Import, "C", 3000, "庚辛壬"},
             {Op::Import, "A", 60000, "甲乙丙"}});
        // The fault itself: C's messages lie inside the indexed part, made
        // before they came, and are not listed as stale.
        {
            Statement state = db().prepare(
                u8("SELECT UPTO, (SELECT count(*) FROM LOGTRIGRAMSTALE),"
                   " (SELECT max(rowid) FROM LOG WHERE FILE = 'C') FROM LOGTRIGRAMSTATE"));
            ASSERT_TRUE(state.step());
            EXPECT_EQ(state.int64(0), 60000);
            EXPECT_EQ(state.int64(1), 0);
            EXPECT_LE(state.int64(2), 60000);
        }

        if (repair == Repair::ReadOnlyStartUp) {
            ASSERT_TRUE(StartStore(store.storePath(), StoreAccess::ReadOnly));
            EXPECT_TRUE(HasTrigramIndex(db()));
            expectExact(0);
        }
        if (repair != Repair::IndexingStep) {
            ASSERT_TRUE(StartStore(store.storePath()));
            EXPECT_FALSE(HasTrigramIndex(db()));
        }
        run({{Op::Index, "", 10000}, {Op::Index}});
        EXPECT_TRUE(HasTrigramIndex(db()));
    }
}
} // namespace
