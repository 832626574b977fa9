#include "BrowseFixture.h"
#include "browse/ExtractionCondition.h"
#include "browse/ExtractionList.h"
#include "forms/ExtractionStatement.h"
#include "support/Text.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <numeric>
#include <random>

using namespace hmr;
using hmr::test::u8;

namespace {

TEST(RowwiseCondition, TakesTheConditionOfStatementsThatTestEachRowAlone)
{
    struct Case
    {
        const char* statement;
        const char* condition; // nullptr: not taken
    };
    const Case cases[] = {
        {" SELECT * FROM   LOG WHERE TITLE LIKE '*abc def*' ORDER BY LNO",
         "TITLE LIKE '*abc def*'"},
        {" SELECT * FROM   LOG WHERE ( CONTENT LIKE '*foo*' OR CONTENT LIKE '*bar*' ) and CONTENT "
         "LIKE '*baz*' ORDER BY LNO",
         "( CONTENT LIKE '*foo*' OR CONTENT LIKE '*bar*' ) and CONTENT LIKE '*baz*'"},
        {"select * from log where title like '*it''s*' order by lno", "title like '*it''s*'"},
        {"SELECT * FROM LOG WHERE TITLE LIKE 'ORDER BY LNO' ORDER BY LNO",
         "TITLE LIKE 'ORDER BY LNO'"},
        // Unbalanced: taken; the store refuses it when it prepares it.
        {"SELECT * FROM LOG WHERE ( TITLE LIKE '*a*' ORDER BY LNO", "( TITLE LIKE '*a*'"},
        // Anything else is not.
        {"SELECT * FROM LOG WHERE LNO < 3 ORDER BY LNO", nullptr},
        {"SELECT * FROM LOG WHERE TITLE LIKE '*a*' ORDER BY CAT", nullptr},
        {"SELECT * FROM LOG WHERE TITLE LIKE '*a*' ORDER BY LNO LIMIT 3", nullptr},
        {"SELECT * FROM LOG WHERE TITLE LIKE '*a*' ORDER BY LNO; DELETE FROM LOG", nullptr},
        {"SELECT * FROM LOG WHERE TITLE LIKE '*a*' -- ORDER BY LNO", nullptr},
        {"SELECT * FROM LOG WHERE TITLE LIKE '*a* ORDER BY LNO", nullptr},
        {"SELECT * FROM LOG WHERE TITLE LIKE '*a*' ESCAPE 'x' ORDER BY LNO", nullptr},
        {"SELECT * FROM LOG WHERE user LIKE 'a[*]' AND (TITLE LIKE '*b*') ORDER BY LNO",
         "user LIKE 'a[*]' AND (TITLE LIKE '*b*')"},
        {"SELECT * FROM LOG WHERE MAIL LIKE '*a*' ORDER BY LNO", nullptr},
        {"SELECT * FROM LOG WHERE USER = 'a' ORDER BY LNO", nullptr},
        {"SELECT * FROM LOG WHERE NOT TITLE LIKE '*a*' ORDER BY LNO", nullptr},
        {"SELECT * FROM LOG, CAT WHERE TITLE LIKE '*a*' ORDER BY LNO", nullptr},
        {"SELECT * FROM LOG WHERE ORDER BY LNO", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> condition = RowwiseCondition(u8(c.statement));
        if (c.condition) {
            ASSERT_TRUE(condition) << c.statement;
            EXPECT_EQ(*condition, u8(c.condition));
        } else {
            EXPECT_FALSE(condition) << c.statement << " gave " << qPrintable(*condition);
        }
    }
    // Every statement frmFilter makes is taken.
    for (const char* typed : {"abc def", "(foo OR bar) and baz", "it's", "a  b　c", "x OR", ")",
                              "a AND AND b", "[*]?#"}) {
        for (const ExtractionField field : {ExtractionField::Title, ExtractionField::Content})
            EXPECT_TRUE(RowwiseCondition(BuildExtractionStatement(u8(typed), field))) << typed;
    }
    // And every extraction by poster, with a condition or without.
    for (const char* typed : {"", "abc OR (x AND y)", "it's"})
        EXPECT_TRUE(RowwiseCondition(BuildPosterStatement(u8("a*'b"), u8(typed)))) << typed;
}

// A store large enough to be read in parts, with many numbers shared by
// several categories, so that the order of equal numbers shows, and some at
// the ends of the numbers' range.
class PartedExtraction : public test::BrowseStore
{
protected:
    // A StoreFailure is caught here so that the test's output carries the store's own description.
    void SetUp() override
    {
        BrowseStore::SetUp();
        try {
            fill();
        } catch (const StoreFailure& failure) {
            FAIL() << qPrintable(failure.description());
        }
    }
    void fill()
    {
        const char* words[] = {"よろしく", "ﾖﾛｼｸ", "WINDOW", "ｗｉｎｄｏｗ", "今日",   "it's",
                               "x",        "abc",  "ＡＢＣ", "質問",         "教えて", "Re:"};
        // The fixed seed makes the engine give the same sequence on every run.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
        // Mostly a few small numbers; now and then one past 16 bits, or
        // below 0, down to the least a number can be.
        std::uniform_int_distribution<int> small(1, 40);
        const int wide[] = {std::numeric_limits<qint32>::min(), -70000, -1, 0, 70000, (1 << 22) + 5,
                            std::numeric_limits<qint32>::max()};
        std::uniform_int_distribution<int> pick(0, 9 + int(std::size(wide)));
        // With seven wide values pick gives 0 to 16, so which runs from -10 to 6. The ten negative
        // values draw a small number and the other seven index wide: a pick of 3 gives 1 to 40, a
        // pick of 12 gives wide[2], which is -1.
        const auto number = [&](std::mt19937& random) {
            const int which = pick(random) - 10;
            return which < 0 ? small(random) : wide[which];
        };
        db().exec("BEGIN");
        for (int i = 0; i < 600; ++i) {
            // A category and number drawn a second time are skipped, so the store holds at most
            // 600 rows.
            Statement& insert = db().cached("INSERT OR IGNORE INTO LOG (CAT, LNO, RES, TITLE, "
                                            "USER, DATE, CONTENT) VALUES (?1, ?2, 0, ?3, 'u', "
                                            "'2001-02-03 04:05:06', ?4)");
            const QString title = u8(words[word(random)]) + u8(" ") + u8(words[word(random)]);
            const QString content = u8(words[word(random)]) + u8("\r\n") + u8(words[word(random)]);
            insert.bind(1, QStringLiteral("cat%1").arg(i % 23))
                .bind(2, number(random))
                .bind(3, title)
                .bind(4, content)
                .run();
        }
        // Leaves gaps in the rowids, so that a range of them can hold fewer rows than its width.
        db().exec("DELETE FROM LOG WHERE rowid % 17 = 0");
        db().exec("COMMIT");
    }

    static ExtractionScanOptions inOnePass()
    {
        ExtractionScanOptions options;
        // No store has this many rows, so the statement is read in one pass.
        options.minimumRows = std::numeric_limits<qint64>::max();
        return options;
    }
    static ExtractionScanOptions inParts(int workers, qint64 rowsPerPart)
    {
        ExtractionScanOptions options;
        options.scan = {workers, rowsPerPart};
        // Lets even this small store be read in parts.
        options.minimumRows = 0;
        return options;
    }
};

TEST_F(PartedExtraction, PartsGiveTheRowsAndTheOrderOfTheStatementItself)
{
    const std::pair<const char*, ExtractionField> conditions[] = {
        {"よろしく", ExtractionField::Content},
        {"window", ExtractionField::Content},
        {"abc OR 今日", ExtractionField::Content},
        {"ﾖﾛｼｸ OR window OR 質問 OR it's", ExtractionField::Content},
        {"Re: AND (質問 OR 教えて)", ExtractionField::Title},
        {"it's", ExtractionField::Title},
        {"x", ExtractionField::Title},
        {"[ａ-ｃ]?c", ExtractionField::Title},
        {"nothing at all", ExtractionField::Title},
    };
    int compared = 0;
    for (const auto& [typed, field] : conditions) {
        const QString statement = BuildExtractionStatement(u8(typed), field);
        const ExtractionResult whole = RunExtraction(db(), statement, inOnePass());
        ASSERT_FALSE(whole.error) << typed;
        for (const ExtractionScanOptions& options :
             {inParts(4, 9), inParts(3, 1), inParts(2, 1000)}) {
            const ExtractionResult parted = RunExtraction(db(), statement, options);
            ASSERT_FALSE(parted.error) << typed;
            ASSERT_EQ(parted.rows.size(), whole.rows.size()) << typed;
            for (std::size_t i = 0; i < whole.rows.size(); ++i) {
                EXPECT_EQ(parted.rows[i].key, whole.rows[i].key) << typed << " row " << i;
                EXPECT_EQ(parted.rows[i].texts, whole.rows[i].texts) << typed << " row " << i;
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 27);
    // The conditions find rows, in folded forms too.
    EXPECT_GT(RunExtraction(db(), BuildExtractionStatement(u8("window"), ExtractionField::Content),
                            inParts(4, 9))
                  .rows.size(),
              50u);
}

// Rows stored category by category, as an import leaves them, read by runs
// of rowids: the numbers out of rowid order, a run broken by a deleted row
// and by another category's rows, rowids at both ends of their range.
TEST_F(PartedExtraction, CategoriesStoredInRunsGiveTheRowsOfTheStatement)
{
    db().exec("BEGIN");
    db().exec("DELETE FROM LOG");
    std::mt19937 random(11);
    const auto insert = [&](const QString& category, int number, qint64 rowid) {
        const QString content = (number % 3 == 0 ? u8("よろしく ") : u8("x ")) +
                                (number % 5 == 0 ? u8("ＡＢＣ") : u8("今日"));
        db().cached("INSERT INTO LOG (rowid, CAT, LNO, RES, TITLE, USER, DATE, CONTENT) VALUES "
                    "(?1, ?2, ?3, 0, 't', 'u', '2001-02-03 04:05:06', ?4)")
            .bind(1, std::int64_t{rowid})
            .bind(2, category)
            .bind(3, number)
            .bind(4, content)
            .run();
    };
    qint64 rowid = 1;
    for (int c = 0; c < 4; ++c) {
        std::vector<int> numbers(150);
        std::iota(numbers.begin(), numbers.end(), 1);
        std::shuffle(numbers.begin(), numbers.end(), random);
        for (const int number : numbers) {
            insert(QStringLiteral("cat%1").arg(c), number, rowid++);
            if (c == 1 && number % 40 == 0) // another category inside the run
                insert(QStringLiteral("cat3"), 1000 + number, rowid++);
        }
    }
    insert(QStringLiteral("cat0"), 500, std::numeric_limits<qint64>::max());
    insert(QStringLiteral("cat0"), 501, std::numeric_limits<qint64>::min());
    db().exec("DELETE FROM LOG WHERE rowid IN (20, 333)");
    db().exec("COMMIT");

    for (const char* typed : {"よろしく", "今日 OR abc", "x"}) {
        const QString statement = BuildExtractionStatement(u8(typed), ExtractionField::Content);
        const ExtractionResult whole = RunExtraction(db(), statement, inOnePass());
        ASSERT_FALSE(whole.error) << typed;
        ASSERT_GT(whole.rows.size(), 100u) << typed;
        for (const ExtractionScanOptions& options : {inParts(4, 16), inParts(3, 1000)}) {
            const ExtractionResult parted = RunExtraction(db(), statement, options);
            ASSERT_FALSE(parted.error) << typed;
            ASSERT_EQ(parted.rows.size(), whole.rows.size()) << typed;
            for (std::size_t i = 0; i < whole.rows.size(); ++i) {
                EXPECT_EQ(parted.rows[i].key, whole.rows[i].key) << typed << " row " << i;
                EXPECT_EQ(parted.rows[i].texts, whole.rows[i].texts) << typed << " row " << i;
            }
        }
    }
}

TEST_F(PartedExtraction, RefusedStatementGivesTheStoresErrorAndNoRows)
{
    // The last text has as many opening as closing parentheses, but in the wrong order. Put inside
    // one more pair, its condition would become valid SQL, so a read in parts must not get past
    // the refusal by wrapping it.
    for (const char* typed : {"(abc", "abc )", "abc ) OR ( x"}) {
        const QString statement = BuildExtractionStatement(u8(typed), ExtractionField::Title);
        const ExtractionResult whole = RunExtraction(db(), statement, inOnePass());
        const ExtractionResult parted = RunExtraction(db(), statement, inParts(4, 9));
        ASSERT_TRUE(whole.error) << typed;
        ASSERT_TRUE(parted.error) << typed;
        // The caller sees the same error whichever way the statement was read.
        EXPECT_EQ(parted.error->number, whole.error->number);
        EXPECT_EQ(parted.error->description, whole.error->description);
        EXPECT_TRUE(parted.rows.empty());
    }
}

// Hands on what a read in parts gives it, and notes how many parts were
// read and not yet handed on at most, and the largest part.
class WatchedParts : public ExtractionSink
{
public:
    void prepare(ExtractionPart& part) override
    {
        const std::lock_guard lock(m_mutex);
        m_held = std::max(m_held, ++m_waiting);
        m_largest = std::max(m_largest, part.rows.size());
    }
    void take(ExtractionPart& part) override
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_waiting;
        }
        for (const quint32 row : part.order)
            keys.append(part.rows.key(row));
    }

    QStringList keys;
    std::size_t held() const { return m_held; }
    std::size_t largest() const { return m_largest; }

private:
    std::mutex m_mutex;
    std::size_t m_waiting = 0;
    std::size_t m_held = 0;
    std::size_t m_largest = 0;
};

// However many rows match, a read in parts holds only a few parts of a
// bounded size at once, and hands them on in the statement's order.
TEST_F(PartedExtraction, AReadInPartsHoldsAFewSmallPartsAtOnce)
{
    // Every row matches.
    const QString statement = BuildExtractionStatement(u8("?"), ExtractionField::Title);
    const ExtractionResult whole = RunExtraction(db(), statement, inOnePass());
    ASSERT_FALSE(whole.error);
    QStringList expected;
    for (std::size_t i = 0; i < whole.rows.size(); ++i)
        expected.append(whole.rows[i].key);
    for (const int workers : {1, 3}) {
        WatchedParts sink;
        // 23 categories: at most two numbers a part; four parts ahead, or
        // two a worker.
        ExtractionScanOptions options = inParts(workers, 46);
        options.rowsAhead = 4 * 46;
        EXPECT_FALSE(ReadExtraction(db(), statement, sink, options));
        EXPECT_EQ(sink.keys, expected);
        EXPECT_LE(sink.held(), std::max<std::size_t>(4, 2 * std::size_t(workers)));
        EXPECT_LE(sink.largest(), 46u);
    }
}

// A page of the table damaged, its rows all of numbers above the others'
// but for a few: the parts that reach it fail. Whichever worker fails first
// and in whatever order the parts complete, the rows handed on are the first
// rows of the statement's own order, up to the first part not read through:
// every row of a number below the damaged ones, and not every row.
TEST_F(PartedExtraction, RowsReadBeforeAFailureAreTheFirstOnesInOrder)
{
    // A run of rows numbered apart, one after the other in the table.
    constexpr int Damaged = 1000;
    db().exec("BEGIN");
    for (int i = 0; i < 200; ++i) {
        db().cached("INSERT INTO LOG (CAT, LNO, RES, TITLE, USER, DATE, CONTENT) VALUES "
                    "('apart', ?1, 0, 'title of a row apart', 'u', '2001-02-03 04:05:06', "
                    "'content of a row apart')")
            .bind(1, Damaged + i)
            .run();
    }
    db().exec("COMMIT");
    // Every row matches.
    const QString statement = BuildExtractionStatement(u8("?"), ExtractionField::Title);
    const ExtractionResult whole = RunExtraction(db(), statement, inOnePass());
    ASSERT_FALSE(whole.error);
    QStringList wholeKeys;
    qsizetype below = 0; // the rows numbered below the run
    for (std::size_t i = 0; i < whole.rows.size(); ++i) {
        wholeKeys.append(whole.rows[i].key);
        if (whole.rows.number(i) < Damaged)
            ++below;
    }
    ASSERT_GT(below, 0);

    // A marked row in the middle of the run, then the page that holds it
    // damaged: its page type made invalid and the file's change counter
    // moved on, so that no connection reads the page from a cache of its
    // own.
    const QByteArray marker = "MARKED ROW 0123456789";
    db().exec(QStringLiteral("UPDATE LOG SET TITLE = '%1' WHERE CAT = 'apart' AND LNO = %2")
                  .arg(QString::fromLatin1(marker))
                  .arg(Damaged + 100)
                  .toUtf8()
                  .constData());
    Statement pageSize = db().prepare(QStringLiteral("PRAGMA page_size"));
    ASSERT_TRUE(pageSize.step());
    const qint64 page = pageSize.int64(0);
    pageSize = Statement();
    {
        QFile file(store.storePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(marker);
        ASSERT_GT(at, 0);
        const qint64 pageStart = at / page * page;
        ASSERT_EQ(quint8(bytes[pageStart]), 0x0d) << "not a leaf page of a table";
        ASSERT_TRUE(file.seek(pageStart));
        file.write("\xff", 1);
        const quint8 counter = quint8(bytes[27]) + 1;
        ASSERT_TRUE(file.seek(27));
        file.write(reinterpret_cast<const char*>(&counter), 1);
    }

    const ExtractionResult broken = RunExtraction(db(), statement, inOnePass());
    ASSERT_TRUE(broken.error);
    for (const qint64 rowsPerPart : {qint64(9), qint64(1), qint64(40)}) {
        for (const int workers : {1, 4}) {
            SCOPED_TRACE(testing::Message()
                         << rowsPerPart << " rows a part, " << workers << " workers");
            const ExtractionResult parted =
                RunExtraction(db(), statement, inParts(workers, rowsPerPart));
            ASSERT_TRUE(parted.error);
            EXPECT_EQ(parted.error->number, broken.error->number);
            QStringList keys;
            for (std::size_t i = 0; i < parted.rows.size(); ++i)
                keys.append(parted.rows[i].key);
            EXPECT_GE(keys.size(), below);
            EXPECT_LT(keys.size(), wholeKeys.size());
            EXPECT_EQ(keys, wholeKeys.mid(0, keys.size()));
        }
    }
}

} // namespace
