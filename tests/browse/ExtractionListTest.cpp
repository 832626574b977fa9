#include "browse/ExtractionList.h"

#include "BrowseFixture.h"
#include "forms/ExtractionStatement.h"
#include "support/Text.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::u8;

namespace {

// Pads the expected number columns: spaces(9) + "3" is the ten-wide text of 3.
QString spaces(int n)
{
    return QString(n, u' ');
}

// Counts the statements the store starts while it lives.
class StatementCount
{
public:
    // The callback holds this object's address, which is why copying is deleted and the destructor
    // replaces the callback before count goes away.
    explicit StatementCount(Database& db) : m_db(db)
    {
        m_db.watchStatements([this](Database::StatementEvent event, const char*) {
            if (event == Database::StatementEvent::Started)
                ++count;
        });
    }
    ~StatementCount() { m_db.watchStatements({}); }
    StatementCount(const StatementCount&) = delete;
    StatementCount& operator=(const StatementCount&) = delete;

    int count = 0;

private:
    Database& m_db;
};

class ExtractionList : public test::BrowseStore
{
protected:
    // The QVariant arguments let a test leave any column from RES on Null, which addMessage allows
    // for the title alone.
    void add(const QString& category, qint64 number, const QVariant& res, const QVariant& title,
             const QVariant& user = {}, const QVariant& date = {})
    {
        Statement& insert = db().cached(
            "INSERT INTO LOG (CAT, LNO, RES, TITLE, USER, DATE) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        insert.bind(1, category).bind(2, std::int64_t(number));
        // The null test comes first because toLongLong on an empty variant gives 0, which would
        // store a number where Null is wanted.
        const auto bindValue = [&](int index, const QVariant& value) {
            if (value.isNull())
                insert.bindNull(index);
            else if (value.typeId() == QMetaType::QString)
                insert.bind(index, value.toString());
            else
                insert.bind(index, std::int64_t(value.toLongLong()));
        };
        bindValue(3, res);
        bindValue(4, title);
        bindValue(5, user);
        bindValue(6, date);
        insert.run();
    }
    void setAlias(const QString& name, const QString& alias)
    {
        db().cached("INSERT OR REPLACE INTO CAT (NAME, ALIAS) VALUES (?1, ?2)")
            .bind(1, name)
            .bind(2, alias)
            .run();
    }
    ExtractionResult extract(const char* condition, ExtractionField field = ExtractionField::Title)
    {
        return RunExtraction(db(), BuildExtractionStatement(u8(condition), field));
    }
    static QStringList keysOf(const ExtractionResult& result)
    {
        QStringList keys;
        for (const ExtractionRow& row : result.rows)
            keys << row.key;
        return keys;
    }
};

TEST_F(ExtractionList, RowsCarryKeysAndTheSixColumnTexts)
{
    setAlias(u8("abc"), u8("エービーシー"));
    add(u8("abc"), 12, 0, u8("hit one"), u8("山田"), u8("2001-02-03 04:05:06"));
    add(u8("abc"), 3, 12, u8("hit two"), u8("佐藤"), u8("1999-12-31 23:59:00"));
    add(u8("a@b"), 7, {}, u8("hit three"), {}, {});
    add(u8("abc"), 100, 0, u8("miss"), u8("x"), u8("2001-01-01 00:00:00"));

    const ExtractionResult result = extract("hit");
    ASSERT_FALSE(result.error);
    // In the statement's order, by LNO; a category holding "@" has it doubled
    // in the key.
    EXPECT_EQ(keysOf(result), (QStringList{u8("abc@3"), u8("a@@b@7"), u8("abc@12")}));

    using Texts = std::array<QString, ExtractionColumnCount>;
    EXPECT_EQ(result.rows[0].texts,
              (Texts{u8("エービーシー"), spaces(9) + u8("3"), u8("hit two"), u8("佐藤"),
                     u8("1999/12/31 23:59"), spaces(8) + u8("12")}));
    // No alias: the category itself; Null fields: empty texts.
    EXPECT_EQ(result.rows[1].texts, (Texts{u8("a@b"), spaces(9) + u8("7"), u8("hit three"),
                                           QString(), QString(), QString()}));
    // RES 0 shows as a padded "0", unlike the Null RES above, which stays empty.
    EXPECT_EQ(result.rows[2].texts,
              (Texts{u8("エービーシー"), spaces(8) + u8("12"), u8("hit one"), u8("山田"),
                     u8("2001/02/03 04:05"), spaces(9) + u8("0")}));

    EXPECT_TRUE(extract("nothing like this").rows.empty());
    // Finding no match is a normal, empty result and leaves error unset.
    EXPECT_FALSE(extract("nothing like this").error);
}

TEST_F(ExtractionList, FixedWidthNumbersAndTheirReadBack)
{
    // Padding fills to ten characters with the sign counted, so -5 takes eight spaces. The cases
    // all fit in 32 bits, so the cast to qint32 in the loop loses nothing.
    const struct
    {
        qint64 number;
        const char* text;
    } cases[] = {
        {12, "        12"},           {0, "         0"},          {9, "         9"},
        {-5, "        -5"},           {1234567890, "1234567890"}, {2147483647, "2147483647"},
        {-2147483648, "-2147483648"}, // longer than ten: shown whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixedWidthNumber(c.number), u8(c.text)) << c.number;
        EXPECT_EQ(NumberOfColumnText(u8(c.text)), std::optional<qint32>(qint32(c.number)))
            << c.text;
    }
    // As text, the fixed width sorts in numeric order.
    EXPECT_LT(FixedWidthNumber(9), FixedWidthNumber(12));
    // Without padding, "100" would come before "12", since the second character decides.
    EXPECT_LT(FixedWidthNumber(12), FixedWidthNumber(100));
    EXPECT_EQ(NumberOfColumnText(QString()), std::nullopt);
    EXPECT_EQ(NumberOfColumnText(u8("  1x")), std::nullopt);
}

TEST_F(ExtractionList, LooksUpEachCategoryAliasOncePerRun)
{
    setAlias(u8("b"), u8("ビー"));
    // The statements a run starts: as many for 50 rows of a category as for
    // one, and one more for another category.
    const auto statementsOfRun = [&](std::size_t rows) {
        // Counting starts here and ends with the lambda, so the inserts between runs are left out.
        StatementCount statements(db());
        const ExtractionResult result = extract("t");
        EXPECT_EQ(result.rows.size(), rows);
        return statements.count;
    };
    const auto addRows = [&](const char* category, int from, int to) {
        for (int n = from; n <= to; ++n)
            add(u8(category), n, 0, u8("t"));
    };
    for (const char* category : {"a", "b", "c"})
        addRows(category, 1, 1);
    const int forOneRowEach = statementsOfRun(3);
    // Starting at 2 avoids repeating number 1 of each category; 3 times 50 makes the 150 rows
    // below.
    for (const char* category : {"a", "b", "c"})
        addRows(category, 2, 50);
    EXPECT_EQ(statementsOfRun(150), forOneRowEach);
    addRows("d", 1, 50);
    EXPECT_EQ(statementsOfRun(200), forOneRowEach + 1);

    const ExtractionResult result = extract("t");
    // Rows come by LNO, so number 1 of each category leads, and the test counts on b being second
    // among those ties.
    EXPECT_EQ(result.rows[1].texts[CategoryColumn], u8("ビー"));
    // What one run looked up is not kept for the next.
    setAlias(u8("b"), u8("ビービー"));
    EXPECT_EQ(extract("t").rows[1].texts[CategoryColumn], u8("ビービー"));
}

TEST_F(ExtractionList, StoreErrorsComeBackWithTheRowsReadBeforeThem)
{
    for (int n = 1; n <= 5; ++n)
        add(u8("abc"), n, 0, u8("t"));

    // A statement the store rejects: a trailing AND.
    const ExtractionResult rejected = extract("t AND");
    ASSERT_TRUE(rejected.error);
    EXPECT_NE(rejected.error->number, 0);
    EXPECT_FALSE(rejected.error->description.isEmpty());
    EXPECT_TRUE(rejected.rows.empty());

    // A failure while reading: the rows before the first one that needs the
    // refused ESCAPE form are kept.
    const ExtractionResult midway =
        RunExtraction(db(), u8("SELECT * FROM LOG WHERE LNO < 3 OR TITLE LIKE 'x' ESCAPE 'y'"));
    // Rows 1 and 2 pass on LNO < 3 alone; row 3 is the first for which the LIKE has to be
    // evaluated, and there the read fails.
    ASSERT_TRUE(midway.error);
    EXPECT_EQ(keysOf(midway), (QStringList{u8("abc@1"), u8("abc@2")}));
}

TEST_F(ExtractionList, EveryHeaderClickFlipsTheOrder)
{
    ExtractionSort sort;
    // One ExtractionSort takes all the clicks in turn, so each expected order depends on the entry
    // before it. It must start out descending for the first flip to give ascending.
    const struct
    {
        int column;
        int key;
        Qt::SortOrder order;
    } clicks[] = {
        {1, 1, Qt::AscendingOrder}, // the first click sorts ascending
        {1, 1, Qt::DescendingOrder},
        {2, 2, Qt::AscendingOrder}, // another column flips too, no restart
        {0, 0, Qt::DescendingOrder},
        {0, 0, Qt::AscendingOrder},
    };
    for (const auto& c : clicks) {
        sort.clickColumn(c.column);
        EXPECT_EQ(sort.key(), c.key);
        EXPECT_EQ(sort.order(), c.order) << c.column;
    }
}

TEST(ExtractionSortOrder, StableByCodeUnitsWithMissingTextsGreatest)
{
    using Texts = std::vector<std::optional<QString>>;
    // Code units decide, case and width included: "B" < "a" < "z" < "ａ".
    const Texts texts{u8("a"), u8("B"), std::nullopt, u8("ａ"),
                      u8("a"), u8(""),  u8("z"),      std::nullopt};
    // Results are indices into texts. Ascending puts the empty text (5) first and the missing ones
    // (2, 7) last, with the equal "a" texts staying 0 before 4. A plain reversal would give 7, 2,
    // 3, 6, 4, 0, 1, 5 for the descending order.
    EXPECT_EQ(SortedRowOrder(texts, Qt::AscendingOrder),
              (std::vector<int>{5, 1, 0, 4, 6, 3, 2, 7}));
    // Equal texts keep their present order descending too: not a reversal.
    EXPECT_EQ(SortedRowOrder(texts, Qt::DescendingOrder),
              (std::vector<int>{2, 7, 3, 6, 0, 4, 1, 5}));
    EXPECT_TRUE(SortedRowOrder({}, Qt::AscendingOrder).empty());

    // Fixed-width numbers come in numeric order.
    const Texts numbers{FixedWidthNumber(100), FixedWidthNumber(9), FixedWidthNumber(12),
                        FixedWidthNumber(12345678901)};
    // The eleven-digit number gets no padding and still ends up last, because the other texts
    // start with a space, which is below any digit.
    EXPECT_EQ(SortedRowOrder(numbers, Qt::AscendingOrder), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_EQ(SortedRowOrder(numbers, Qt::DescendingOrder), (std::vector<int>{3, 0, 2, 1}));
}

TEST(ExtractionSortOrder, ManyRowsSortInEveryColumnAsTheirTextsDo)
{
    // Enough rows to be sorted on several threads, their texts sharing long
    // beginnings, with characters on either side of the surrogates' place
    // in UTF-16, empty texts and many equal ones; dates in the list's form
    // (kept packed), the least of them among them. The shapes: titles
    // mostly of their own or a few repeated (ranked once), numbers that
    // sort as numbers (also all beyond 32 bits) or that need their texts
    // (beyond the fixed width, below zero, or too far apart for one key),
    // dates in other forms and Null dates among the packed ones.
    const char* const stems[] = {"",  "ａ", "\xF0\x9F\x98\x80", "Re: 同じ始まりの長い題名その",
                                 "b", "Ｂ"};
    const struct
    {
        bool otherDates;
        bool fewTitles;
        bool numbersAsTexts;
        bool farNumbers; // every RES beyond 32 bits, the least among them
        int titleNumbers;
    } shapes[] = {{false, false, false, false, 5000},
                  {true, false, false, false, 5000},
                  {false, true, true, false, 40},
                  {false, false, false, true, 5000},
                  // Texts ranked on several threads, just under half the rows.
                  {true, true, false, false, 2600}};
    for (const auto& shape : shapes) {
        ExtractionRows rows;
        std::uint32_t seed = 12345;
        const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        for (int i = 0; i < 120000; ++i) {
            const std::string title = std::string(stems[next() % 6]) +
                                      std::to_string(next() % unsigned(shape.titleNumbers)) +
                                      stems[next() % 6];
            const std::string user = std::string(stems[next() % 6]) + std::to_string(next() % 7);
            std::optional<qint64> res =
                next() % 4 ? std::optional<qint64>(next() % 1000) : std::nullopt;
            qint32 number = qint32(next() % 70000);
            // RES beyond the fixed width, or too far from the least for one
            // key; numbers below zero.
            if (shape.otherDates && i % 1000 == 5)
                res = 12345678901;
            if (shape.numbersAsTexts && i % 1000 == 5) {
                res = i % 2000 == 5 ? 9999999999 : 4294967296 + i % 7;
                number = -qint32(next() % 100);
            }
            if (shape.farNumbers)
                res = 8589934092 + (i == 9 ? 0 : next() % 1000); // across 2^33
            char date[17];
            std::snprintf(date, sizeof date, "%04u/%02u/%02u %02u:%02u", 1900 + next() % 512,
                          next() % 16, next() % 32, next() % 32, next() % 64);
            std::string dated = i % 5000 == 7 ? "1900/00/00 00:00" : std::string(date);
            if (shape.otherDates && (next() >> 16) % 100 == 0)
                dated = next() % 2 ? "2001/01/0" + std::to_string(next() % 9) : "";
            rows.append({next() % 3 ? "b" : "a", number, title, user, dated, res});
        }
        EXPECT_EQ(rows.datesPacked(), !shape.otherDates);
        EXPECT_EQ(rows.sharedTextCount(TitleColumn) <= rows.size() / 2, shape.fewTitles);
        rows.setCategoryText(0, u8("後"));
        // The rows in an order of their own, as after an earlier click; all
        // of them, a half (still sorted on several threads) and a third.
        for (const std::size_t share : {std::size_t(1), std::size_t(2), std::size_t(3)}) {
            std::vector<quint32> present(rows.size() / share);
            for (std::size_t i = 0; i < present.size(); ++i)
                present[i] = quint32((i * 7919) % rows.size());
            for (int column = 0; column < ExtractionColumnCount; ++column) {
                std::vector<std::optional<QString>> texts;
                for (const quint32 row : present)
                    texts.emplace_back(rows.text(row, column));
                for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    std::vector<quint32> expected;
                    for (const int at : SortedRowOrder(texts, order))
                        expected.push_back(present[std::size_t(at)]);
                    EXPECT_EQ(SortedRows(rows, present, column, order), expected)
                        << column << " " << order << " " << share << " " << shape.otherDates
                        << shape.fewTitles << shape.numbersAsTexts << shape.farNumbers;
                }
            }
        }
    }
}

TEST_F(ExtractionList, RevealKeysRunFromTheCategoryDownToTheMessage)
{
    // 1 <- 2 <- 3 <- 4 in abc; 6 answers 5, which has no row.
    add(u8("abc"), 1, 0, u8("t"));
    add(u8("abc"), 2, 1, u8("t"));
    add(u8("abc"), 3, 2, u8("t"));
    add(u8("abc"), 4, 3, u8("t"));
    add(u8("abc"), 6, 5, u8("t"));
    add(u8("a@b"), 1, 0, u8("t"));
    add(u8("a@b"), 2, 1, u8("t"));

    // The climb follows RES from 4 to 3, 2 and 1 and stops at RES 0; the keys are then given top
    // down, with the bare category key in front.
    EXPECT_EQ(RevealKeys(db(), u8("abc"), 4),
              (QStringList{u8("abc"), u8("abc@1"), u8("abc@2"), u8("abc@3"), u8("abc@4")}));
    EXPECT_EQ(RevealKeys(db(), u8("abc"), 1), (QStringList{u8("abc"), u8("abc@1")}));
    // Message 5 has no row, yet its key is listed: the number comes from the RES of 6, and the
    // climb ends there for want of a row to read on from.
    EXPECT_EQ(RevealKeys(db(), u8("abc"), 6), (QStringList{u8("abc"), u8("abc@5"), u8("abc@6")}));
    EXPECT_EQ(RevealKeys(db(), u8("a@b"), 2),
              (QStringList{u8("a@@b"), u8("a@@b@1"), u8("a@@b@2")}));
}

} // namespace
