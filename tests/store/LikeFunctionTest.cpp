
#include "store/Database.h"
#include "store/StoreError.h"
#include "support/TempStore.h"
#include "text/LikeCases.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

using namespace hmr;
using hmr::test::Cases;
using hmr::test::LikeCase;
using hmr::test::TempStore;

namespace {

class LikeSql : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = Database::open(store.path(QStringLiteral("like.db")),
                            Database::OpenMode::CreateIfMissing);
    }

    // 1, 0 or -1 for Null.
    int like(const char* pattern, const char* text)
    {
        // In SQL the text stands left of LIKE and the pattern right, so the numbered parameters
        // are swapped to keep this method's order of arguments.
        Statement query = db->prepare(QStringLiteral("SELECT ?2 LIKE ?1"));
        query.bind(1, QString::fromUtf8(pattern)).bind(2, QString::fromUtf8(text));
        EXPECT_TRUE(query.step());
        return query.isNull(0) ? -1 : int(query.int64(0));
    }

    int scalar(const char* sql)
    {
        Statement query = db->prepare(QString::fromUtf8(sql));
        EXPECT_TRUE(query.step());
        return query.isNull(0) ? -1 : int(query.int64(0));
    }

    TempStore store;
    // Declared after store and so destroyed before it: the database is closed while the store that
    // holds its file still exists.
    std::unique_ptr<Database> db;
};

} // namespace

TEST_F(LikeSql, StoreLikeUsesThePatternLanguage)
{
    for (const LikeCase& c : Cases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern + " text " + c.text);
        EXPECT_EQ(like(c.pattern, c.text), c.expected ? 1 : 0);
    }
    EXPECT_EQ(scalar("SELECT 'abc' LIKE '*B*'"), 1);
    // SQL's own wildcards are ordinary characters here.
    EXPECT_EQ(scalar("SELECT 'abc' LIKE 'a%'"), 0);
    // The percent sign matches only itself, so this text is equal to the pattern.
    EXPECT_EQ(scalar("SELECT 'a%' LIKE 'a%'"), 1);
    EXPECT_EQ(scalar("SELECT 'abc' LIKE 'a_c'"), 0);
    EXPECT_EQ(scalar("SELECT 'abc' NOT LIKE '*z*'"), 1);
    // Numbers are matched as their text.
    EXPECT_EQ(scalar("SELECT 1234 LIKE '1#3*'"), 1);
}

TEST_F(LikeSql, NullGivesNull)
{
    // Even a star, which matches every text, does not match Null; the result is Null and not 0.
    EXPECT_EQ(scalar("SELECT NULL LIKE '*'"), -1);
    EXPECT_EQ(scalar("SELECT 'a' LIKE NULL"), -1);
    EXPECT_EQ(scalar("SELECT like(NULL, NULL)"), -1);
}

TEST_F(LikeSql, EscapeIsRefused)
{
    // The language has no escape character; a literal star is written as the list [*].
    EXPECT_THROW(scalar("SELECT 'a*' LIKE 'a!*' ESCAPE '!'"), StoreFailure);
}

TEST_F(LikeSql, PatternThatChangesFromRowToRowIsCompiledForEachRow)
{
    db->exec("CREATE TABLE T (N INTEGER, P TEXT, S TEXT);"
             "INSERT INTO T VALUES (1, '*b*', 'abc'), (2, '*b*', 'xyz'), (3, 'x*', 'xyz'),"
             " (4, 'x*', 'abc'), (5, '[!a]*', 'abc'), (6, NULL, 'abc'), (7, '*', 'q');");
    // The pattern comes from a column, so one compiled for an earlier row must not be used for a
    // different one. Rows 1 and 2 share a pattern, row 3 changes it, and row 6 has none and gives
    // N.
    Statement query = db->prepare(QStringLiteral("SELECT N, S LIKE P FROM T ORDER BY N"));
    std::string results;
    while (query.step())
        results += query.isNull(1) ? 'N' : char('0' + query.int64(1));
    EXPECT_EQ(results, "1010"
                       "0N1");
}

TEST_F(LikeSql, ColumnSearchFindsRowsWithAndWithoutFolding)
{
    db->exec("CREATE TABLE T (N INTEGER, S TEXT);"
             "INSERT INTO T VALUES (1, '中古のﾊﾟｿｺﾝを買った'), (2, 'パソコン'), (3, 'PASOKON'),"
             " (4, NULL), (5, 'ぱそこん');");
    auto found = [&](const char* pattern) {
        Statement query = db->prepare(QStringLiteral("SELECT N FROM T WHERE S LIKE ?1 ORDER BY N"));
        query.bind(1, QString::fromUtf8(pattern));
        std::string numbers;
        while (query.step())
            numbers += char('0' + query.int64(0));
        return numbers;
    };
    // Folding joins half-width and full-width katakana, so rows 1 and 2 are found either way, but
    // the hiragana of row 5 remains different.
    EXPECT_EQ(found("*パソコン*"), "12");
    EXPECT_EQ(found("*ﾊﾟｿｺﾝ*"), "12");
    EXPECT_EQ(found("*pasokon*"), "3");
    // The star finds every row except row 4, whose text is Null.
    EXPECT_EQ(found("*"), "1235");
}

// The store's own SQL may not call the matcher: a trigger or view of a
// store runs whenever the program touches what it is on. Direct calls work.
TEST_F(LikeSql, TheStoresOwnSqlCannotCallTheMatcher)
{
    db->exec("CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('abc')");
    EXPECT_EQ(scalar("SELECT count(*) FROM T WHERE X LIKE 'a*'"), 1);
    struct Case
    {
        const char* made;
        const char* used;
    };
    for (const Case c :
         {Case{"CREATE VIEW V AS SELECT X FROM T WHERE X LIKE 'a*'", "SELECT * FROM V"},
          Case{"CREATE TRIGGER R AFTER INSERT ON T"
               " BEGIN DELETE FROM T WHERE X LIKE '*'; END",
               "INSERT INTO T VALUES ('d')"}}) {
        SCOPED_TRACE(c.made);
        db->exec(c.made);
        try {
            db->exec(c.used);
            FAIL() << "the store's own SQL called like()";
        } catch (const StoreFailure& failure) {
            EXPECT_TRUE(failure.detail().contains(QStringLiteral("unsafe use of")))
                << failure.detail().toStdString();
            EXPECT_FALSE(failure.description().isEmpty());
        }
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM T"), 1);
}

// like_any gives what the OR of its comparisons gives, Null included, with
// patterns the same in every row or changing from row to row.
TEST_F(LikeSql, LikeAnyGivesTheOrOfItsComparisons)
{
    db->exec("CREATE TABLE T (N INTEGER, S TEXT, P TEXT, Q TEXT);"
             "INSERT INTO T VALUES (1, 'ﾊﾟｿｺﾝを買った', '*パソコン*', '*車*'),"
             " (2, '車', '*パソコン*', '*車*'), (3, 'xyz', '*パソコン*', '*車*'),"
             " (4, NULL, '*a*', '*b*'), (5, 'abc', NULL, '*b*'), (6, 'xyz', NULL, '*b*'),"
             " (7, 'xyz', 'x*', NULL), (8, 'abc', '[!a]*', '*');");
    const auto results = [&](const char* expression) {
        Statement query = db->prepare(
            QStringLiteral("SELECT %1, (%2) FROM T ORDER BY N")
                .arg(QString::fromUtf8(expression), QStringLiteral("S LIKE P OR S LIKE Q")));
        std::string got, expected;
        while (query.step()) {
            got += query.isNull(0) ? 'N' : char('0' + query.int64(0));
            expected += query.isNull(1) ? 'N' : char('0' + query.int64(1));
        }
        EXPECT_EQ(got, expected) << expression;
        return got;
    };
    EXPECT_EQ(results("like_any(S, P, Q)"), "110N1N11");
    EXPECT_EQ(results("like_any(S, Q, P)"), "110N1N11");
    EXPECT_EQ(scalar("SELECT like_any('ﾖﾛｼｸ', '*今日*', '*ヨロシク*', '*携帯*')"), 1);
    EXPECT_EQ(scalar("SELECT like_any('ﾖﾛｼｸ', '*今日*', '*よろしく*')"), 0);
    EXPECT_EQ(scalar("SELECT like_any('今日は', '*よろしく*', '今日*')"), 1);
    EXPECT_EQ(scalar("SELECT like_any('明日', '*よろしく*', '*今日*')"), 0);
    EXPECT_EQ(scalar("SELECT like_any('明日', '*明日*')"), 1);
    EXPECT_THROW(scalar("SELECT like_any('a')"), StoreFailure);
}

// A statement run again with other patterns, and two calls of one statement
// with patterns of their own, each match by their own patterns, however many
// patterns the connection compiled before.
TEST_F(LikeSql, PatternsKeptAcrossRunsAreThoseOfEachCall)
{
    Statement query = db->prepare(QStringLiteral(
        "SELECT ?1 LIKE ?2, like_any(?1, ?2, ?3), like_any(?1, ?3, ?2, '*zz*'), ?1 LIKE ?3"));
    const struct
    {
        const char* text;
        const char* first;
        const char* second;
        const char* expected;
    } runs[] = {
        {"abc", "*b*", "*x*", "1110"}, {"abc", "*x*", "*b*", "0111"},
        {"abc", "*x*", "*y*", "0000"}, {"今日は", "今日*", "*明日*", "1110"},
        {"abc", "a*", "*c", "1111"},   {"xyz", "a*", "*c", "0000"},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto& run : runs) {
            query.bind(1, QString::fromUtf8(run.text))
                .bind(2, QString::fromUtf8(run.first))
                .bind(3, QString::fromUtf8(run.second));
            ASSERT_TRUE(query.step());
            std::string got;
            for (int column = 0; column < 4; ++column)
                got += char('0' + query.int64(column));
            EXPECT_EQ(got, run.expected) << run.text << " " << run.first << " " << run.second;
            query.reset();
        }
    }
}
