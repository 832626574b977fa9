#include "forms/ExtractionStatement.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreSchema.h"
#include "support/TempStore.h"

#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::TempStore;

namespace {

QString where(const char* condition)
{
    return QStringLiteral(" SELECT * FROM   LOG WHERE ") + QString::fromUtf8(condition) +
           QStringLiteral(" ORDER BY LNO");
}

QString build(const char* condition, ExtractionField field = ExtractionField::Title)
{
    return BuildExtractionStatement(QString::fromUtf8(condition), field);
}

} // namespace

TEST(ExtractionStatement, WorkedExamples)
{
    EXPECT_EQ(build("abc def", ExtractionField::Title),
              QStringLiteral(" SELECT * FROM   LOG WHERE TITLE LIKE '*abc def*' ORDER BY LNO"));
    EXPECT_EQ(build("(foo OR bar) and baz", ExtractionField::Content),
              QStringLiteral(" SELECT * FROM   LOG WHERE ( CONTENT LIKE '*foo*' OR CONTENT LIKE"
                             " '*bar*' ) and CONTENT LIKE '*baz*' ORDER BY LNO"));
}

TEST(ExtractionStatement, TokensPhrasesAndOperators)
{
    struct Case
    {
        const char* condition;
        const char* expected; // the part after WHERE
    };
    const Case cases[] = {
        {"abc", "TITLE LIKE '*abc*'"},
        // operators in any letter case, kept as typed
        {"a and b Or c AND d oR e", "TITLE LIKE '*a*' and TITLE LIKE '*b*' Or TITLE LIKE '*c*' AND"
                                    " TITLE LIKE '*d*' oR TITLE LIKE '*e*'"},
        {"abcAND def", "TITLE LIKE '*abcAND def*'"},
        {"(abc)", "( TITLE LIKE '*abc*' )"},
        {"( abc )", "( TITLE LIKE '*abc*' )"},
        // a closing and an opening parenthesis with an operator between them
        // and no spaces make one word
        {"((a))OR(b)", "( ( TITLE LIKE '*a*' ) TITLE LIKE '*)OR( b*' )"},
        // inner spacing of a phrase stays; only U+0020 splits
        {"a  b", "TITLE LIKE '*a  b*'"},
        {"a   b AND c", "TITLE LIKE '*a   b*' AND TITLE LIKE '*c*'"},
        {"東京　大阪", "TITLE LIKE '*東京　大阪*'"},
        {"  abc  ", "TITLE LIKE '*abc*'"},
        {"　abc　", "TITLE LIKE '*abc*'"},
        {"a AND 　b", "TITLE LIKE '*a*' AND TITLE LIKE '*b*'"},
        // quotes doubled; pattern characters pass through
        {"it's", "TITLE LIKE '*it''s*'"},
        {"''", "TITLE LIKE '*''''*'"},
        {"a*b ?[x]#", "TITLE LIKE '*a*b ?[x]#*'"},
        // no checks of order or balance
        {"AND", "AND"},
        {"abc OR", "TITLE LIKE '*abc*' OR"},
        {"(abc", "( TITLE LIKE '*abc*'"},
        {"()", "( )"},
        {"a AND AND b", "TITLE LIKE '*a*' AND AND TITLE LIKE '*b*'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(build(c.condition), where(c.expected));
    }
    EXPECT_EQ(build("x", ExtractionField::Content), where("CONTENT LIKE '*x*'"));
}

TEST(ExtractionStatement, EmptyConditionIsRefused)
{
    for (const char* condition : {"", " ", "   ", "　", " 　 "}) {
        SCOPED_TRACE(condition);
        EXPECT_TRUE(IsEmptyCondition(QString::fromUtf8(condition)));
        EXPECT_TRUE(build(condition).isEmpty());
    }
    EXPECT_FALSE(IsEmptyCondition(QStringLiteral(" a ")));
    EXPECT_FALSE(IsEmptyCondition(QStringLiteral("AND")));
    EXPECT_EQ(EmptyConditionMessage(), QStringLiteral("条件入力して下さい"));
}

TEST(ExtractionStatement, StoreRunsOrRefusesEveryStatement)
{
    TempStore store;
    auto db = Database::open(store.storePath(), Database::OpenMode::CreateIfMissing);
    CreateLogTable(*db);
    db->exec("INSERT INTO LOG (CAT, LNO, TITLE, CONTENT) VALUES"
             " ('c', 1, 'it''s fine', 'x'), ('c', 2, 'plain', 'y'), ('c', 3, '50% off', 'z');");

    QStringList conditions = {
        QStringLiteral("AND"),
        QStringLiteral("OR"),
        QStringLiteral("("),
        QStringLiteral(")"),
        QStringLiteral("((abc"),
        QStringLiteral("abc))"),
        QStringLiteral(") abc ("),
        QStringLiteral("abc AND"),
        QStringLiteral("OR abc"),
        QStringLiteral("AND OR"),
        QStringLiteral("()"),
        QStringLiteral("a AND AND b"),
        QStringLiteral("(a OR (b AND c))"),
        QStringLiteral("'"),
        QStringLiteral("''"),
        QStringLiteral("it's"),
        QStringLiteral("'; DROP TABLE LOG; --"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("\""),
        QStringLiteral("\\"),
        QStringLiteral("["),
        QStringLiteral("]"),
        QStringLiteral("[!"),
        QStringLiteral("[a-"),
        QStringLiteral("[z-a]"),
        QStringLiteral("*"),
        QStringLiteral("?"),
        QStringLiteral("#"),
        QStringLiteral("a*b?c [x] #"),
        QStringLiteral("%"),
        QStringLiteral("_"),
        QStringLiteral("a\u0000b"),
        QString(10000, u'x'),
        QString(100000, u'あ'),
        QStringLiteral("x AND ").repeated(2000) + QStringLiteral("x"),
        QStringLiteral("(").repeated(3000) + QStringLiteral("x") +
            QStringLiteral(")").repeated(3000),
    };
    int ran = 0;
    int refused = 0;
    for (const QString& condition : conditions) {
        SCOPED_TRACE(condition.left(40).toStdString());
        for (const ExtractionField field : {ExtractionField::Title, ExtractionField::Content}) {
            const QString sql = BuildExtractionStatement(condition, field);
            try {
                Statement query = db->prepare(sql);
                while (query.step()) {
                }
                ++ran;
            } catch (const StoreFailure& failure) {
                EXPECT_NE(failure.number(), 0);
                ++refused;
            }
        }
    }
    EXPECT_GT(ran, 0);
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(db->hasTable(QStringLiteral("LOG")));

    // Quotes and SQL's own wildcards are searched for as characters.
    auto numbers = [&](const char* condition) {
        Statement query = db->prepare(build(condition));
        QString found;
        while (query.step())
            found += query.text(1);
        return found;
    };
    EXPECT_EQ(numbers("it's"), QStringLiteral("1"));
    // ' OR '1'='1 is the phrases ' and '1'='1: only the row holding a quote.
    EXPECT_EQ(numbers("' OR '1'='1"), QStringLiteral("1"));
    EXPECT_EQ(numbers("%"), QStringLiteral("3"));
    EXPECT_EQ(numbers("PLAIN OR fine"), QStringLiteral("12"));
    EXPECT_THROW(db->prepare(build("AND")), StoreFailure);
    EXPECT_THROW(db->prepare(build("(abc")), StoreFailure);
}

TEST(ExtractionStatement, PosterStatementsTakeTheNameAsItStands)
{
    const auto poster = [](const char* name, const char* condition = "",
                           ExtractionField field = ExtractionField::Title) {
        return BuildPosterStatement(QString::fromUtf8(name), QString::fromUtf8(condition), field);
    };
    EXPECT_EQ(poster("山田"), where("USER LIKE '山田'"));
    // Pattern characters stand for themselves; a quote is doubled.
    EXPECT_EQ(poster("a*b?c#d[e]f'g"), where("USER LIKE 'a[*]b[?]c[#]d[[]e]f''g'"));
    EXPECT_EQ(LiteralLikePattern(QStringLiteral("x") + QChar(0) + QStringLiteral("y")),
              QStringLiteral("x?y"));
    // A condition holds as well, whatever its own operators.
    EXPECT_EQ(poster("u", "a OR b"), where("USER LIKE 'u' AND (TITLE LIKE '*a*' OR TITLE LIKE "
                                           "'*b*')"));
    EXPECT_EQ(poster("u", "(a) or b", ExtractionField::Content),
              where("USER LIKE 'u' AND (( CONTENT LIKE '*a*' ) or CONTENT LIKE '*b*')"));
    EXPECT_EQ(poster("u", "f(x"), where("USER LIKE 'u' AND (TITLE LIKE '*f( x*')"));
    // Unbalanced, the condition is not wrapped: the store refuses it as it
    // would the condition alone, instead of its ) closing the poster's part.
    EXPECT_EQ(poster("u", "a ) OR ( b"),
              where("USER LIKE 'u' AND TITLE LIKE '*a*' ) OR ( TITLE LIKE '*b*'"));
    EXPECT_EQ(poster("u", "  "), where("USER LIKE 'u'"));
    EXPECT_TRUE(poster("").isEmpty());

    TempStore store;
    auto db = Database::open(store.storePath(), Database::OpenMode::CreateIfMissing);
    CreateLogTable(*db);
    db->exec("INSERT INTO LOG (CAT, LNO, TITLE, USER) VALUES"
             " ('c', 1, 'a', 'u'), ('c', 2, 'b', 'v'), ('c', 3, 'b', 'u'), ('c', 4, 'x', 'o''k'),"
             " ('c', 5, 'x', ''' OR ''1''=''1')");
    const auto numbers = [&](const QString& sql) {
        Statement query = db->prepare(sql);
        QString found;
        while (query.step())
            found += query.text(1);
        return found;
    };
    EXPECT_EQ(numbers(poster("u", "a OR b")), QStringLiteral("13"));
    EXPECT_EQ(numbers(poster("o'k")), QStringLiteral("4"));
    EXPECT_EQ(numbers(poster("' OR '1'='1")), QStringLiteral("5"));
    EXPECT_EQ(numbers(poster("'; DROP TABLE LOG; --")), QString());
    EXPECT_THROW(db->prepare(poster("u", "a ) OR ( b")), StoreFailure);
    EXPECT_THROW(db->prepare(poster("u", ") a (")), StoreFailure);
    EXPECT_TRUE(db->hasTable(QStringLiteral("LOG")));
}
