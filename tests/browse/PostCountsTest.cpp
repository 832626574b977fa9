#include "browse/PostCounts.h"

#include "browse/BarLayout.h"
#include "browse/PostingSpan.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hmr {
namespace {

const QDate Jan1(2004, 1, 1);
const QDate Jan31(2004, 1, 31);
const QDate Mar31(2004, 3, 31);

ExtractionRows rowsDated(const std::vector<std::string>& dates)
{
    ExtractionRows rows;
    qint32 number = 1;
    for (const std::string& date : dates)
        rows.append({"pc", number++, "t", "u", date, 0});
    return rows;
}

std::vector<quint32> every(const ExtractionRows& rows)
{
    std::vector<quint32> order;
    for (std::size_t row = 0; row < rows.size(); ++row)
        order.push_back(quint32(row));
    return order;
}

TEST(PostingSpanTest, PostingDayReadsTheListDateAndKnowsNoDate)
{
    EXPECT_EQ(PostingDay("2004/01/31 23:59"), 20040131);
    EXPECT_EQ(PostingDay("1899/12/30 12:00"), 18991230); // a real date of that day
    for (const char* none : {"1899/12/30 00:00", "", "2004-01-31 23:59", "2004/13/01 00:00",
                             "abcd/01/01 00:00", "2004/01"})
        EXPECT_EQ(PostingDay(none), 0) << none;
}

TEST(PostingSpanTest, BothEndsAreIncludedAndTheZeroDateOnlyWithoutAStart)
{
    struct Case
    {
        PostingSpan span;
        const char* date;
        bool inside;
    };
    const Case cases[] = {
        {{Jan1, Mar31}, "2004/01/01 00:00", true},
        {{Jan1, Mar31}, "2004/03/31 23:59", true},
        {{Jan1, Mar31}, "2003/12/31 23:59", false},
        {{Jan1, Mar31}, "2004/04/01 00:00", false},
        {{Jan1, std::nullopt}, "2030/01/01 00:00", true},
        {{std::nullopt, Jan1}, "1999/01/01 00:00", true},
        {{std::nullopt, Jan1}, "2004/01/02 00:00", false},
        // The zero date: before every day, so inside a span open at its
        // start and outside every span that has one, however early.
        {{Jan1, Mar31}, "1899/12/30 00:00", false},
        {{QDate(1800, 1, 1), std::nullopt}, "1899/12/30 00:00", false},
        {{std::nullopt, Jan1}, "1899/12/30 00:00", true},
        {{}, "1899/12/30 00:00", true},
        {{Jan1, std::nullopt}, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.span.contains(std::string_view(c.date)), c.inside)
            << c.date << " in " << PostingSpanText(c.span).toStdString();
}

TEST(PostingSpanTest, TextsDatesAndNarrowedRows)
{
    EXPECT_EQ(PostingSpanText({Jan1, Mar31}), QStringLiteral("2004/01/01～2004/03/31"));
    EXPECT_EQ(PostingSpanText({Jan1, std::nullopt}), QStringLiteral("2004/01/01～"));
    EXPECT_EQ(PostingSpanText({std::nullopt, Mar31}), QStringLiteral("～2004/03/31"));
    EXPECT_TRUE((PostingSpan{Mar31, Jan1}).isReversed());
    EXPECT_FALSE((PostingSpan{Jan1, Jan1}).isReversed());

    EXPECT_EQ(ParseSpanDate(u"2004/1/31"), Jan31);
    EXPECT_EQ(ParseSpanDate(u"2004/02/29"), QDate(2004, 2, 29));
    for (const char16_t* bad : {u"2003/02/29", u"2004-01-31", u"04/01/31", u"2004/01/31 ", u""})
        EXPECT_EQ(ParseSpanDate(bad), std::nullopt) << QString::fromUtf16(bad).toStdString();

    const ExtractionRows rows =
        rowsDated({"2004/03/31 10:00", "1899/12/30 00:00", "2004/01/31 00:00", "2004/04/01 00:00"});
    const std::vector<quint32> order{3, 2, 1, 0};
    EXPECT_EQ(RowsInSpan(rows, order, {Jan31, Mar31}), (std::vector<quint32>{2, 0}));
    EXPECT_EQ(RowsInSpan(rows, order, {std::nullopt, Jan31}), (std::vector<quint32>{2, 1}));
    EXPECT_EQ(RowsInSpan(rows, order, {}), order);
}

TEST(PostCountsTest, CountsPerMonthFromFirstToLastWithEmptyMonthsAndTheUndatedApart)
{
    const ExtractionRows rows =
        rowsDated({"2004/03/31 23:59", "2003/11/02 00:00", "1899/12/30 00:00", "2004/03/01 00:00",
                   "2003/11/30 12:00", "2004/01/15 08:00"});
    PostCounter counter;
    counter.addRows(rows, every(rows));
    const PostCounts counts = counter.counts(CountPeriod::Month);
    EXPECT_EQ(counts.period, CountPeriod::Month);
    EXPECT_EQ(counts.undated, 1);
    EXPECT_EQ(counts.periods,
              (std::vector<PeriodCount>{
                  {200311, 2}, {200312, 0}, {200401, 1}, {200402, 0}, {200403, 2}}));
    // Without a period asked for: months, since November to March spans
    // more than 90 days.
    EXPECT_EQ(counter.counts().period, CountPeriod::Month);
}

TEST(PostCountsTest, CountsPerDayAndChoosesDaysBelowNinetyDays)
{
    const ExtractionRows rows =
        rowsDated({"2004/02/28 10:00", "2004/03/01 09:00", "2004/02/28 23:00", "2004/05/27 00:00"});
    PostCounter counter;
    counter.addRows(rows, {0, 1, 2});
    const PostCounts days = counter.counts();
    EXPECT_EQ(days.period, CountPeriod::Day);
    EXPECT_EQ(days.periods,
              (std::vector<PeriodCount>{{20040228, 2}, {20040229, 0}, {20040301, 1}}));

    // 28 February to 27 May is 89 days: still days; to 28 May, 90: months.
    counter.addRows(rows, {3});
    EXPECT_EQ(counter.counts().period, CountPeriod::Day);
    EXPECT_EQ(counter.counts().periods.size(), 90u);
    counter.add("2004/05/28 00:00");
    const PostCounts months = counter.counts();
    EXPECT_EQ(months.period, CountPeriod::Month);
    EXPECT_EQ(months.periods,
              (std::vector<PeriodCount>{{200402, 2}, {200403, 1}, {200404, 0}, {200405, 2}}));

    PostCounter empty;
    empty.add("1899/12/30 00:00");
    EXPECT_TRUE(empty.counts().periods.empty());
    EXPECT_EQ(empty.counts().undated, 1);
}

TEST(PostCountsTest, PeriodTextsAndTheirDays)
{
    EXPECT_EQ(PeriodText(CountPeriod::Month, 200401), QStringLiteral("2004/01"));
    EXPECT_EQ(PeriodText(CountPeriod::Day, 20040105), QStringLiteral("2004/01/05"));
    EXPECT_EQ(PeriodSpan(CountPeriod::Month, 200402),
              (PostingSpan{QDate(2004, 2, 1), QDate(2004, 2, 29)}));
    EXPECT_EQ(PeriodSpan(CountPeriod::Month, 200312),
              (PostingSpan{QDate(2003, 12, 1), QDate(2003, 12, 31)}));
    EXPECT_EQ(PeriodSpan(CountPeriod::Day, 20040105),
              (PostingSpan{QDate(2004, 1, 5), QDate(2004, 1, 5)}));
}

TEST(BarLayoutTest, SlotsHitTestingAndLabelStrides)
{
    const BarLayout layout(10, 100, 500); // slots of 50 pixels, bars of 40
    EXPECT_DOUBLE_EQ(layout.barWidth(), 40);
    EXPECT_DOUBLE_EQ(layout.barLeft(0), 105);
    EXPECT_DOUBLE_EQ(layout.barLeft(9), 555);
    EXPECT_EQ(layout.barAt(99.9), -1);
    EXPECT_EQ(layout.barAt(100), 0);
    EXPECT_EQ(layout.barAt(149.9), 0);
    EXPECT_EQ(layout.barAt(150), 1);
    EXPECT_EQ(layout.barAt(599.9), 9);
    EXPECT_EQ(layout.barAt(600), -1);
    EXPECT_EQ(BarLayout(0, 0, 500).barAt(10), -1);

    EXPECT_EQ(layout.labelStride(30), 1); // 30 + 6 fits in 50
    EXPECT_EQ(layout.labelStride(60), 2);
    EXPECT_EQ(layout.labelStride(130), 3);
    EXPECT_EQ(layout.labelStride(200), 6);
    EXPECT_EQ(layout.labelStride(400), 12);
    const BarLayout thin(1000, 0, 1000); // slots of one pixel, no gap
    EXPECT_DOUBLE_EQ(thin.barWidth(), 1);
    EXPECT_EQ(thin.labelStride(30), 48);
}

TEST(BarLayoutTest, CountAxisRoundsUpToOneTwoOrFive)
{
    struct Case
    {
        qint64 largest;
        qint64 top;
        qint64 step;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{7, 7, 1}, Case{9, 10, 2},
                          Case{37, 40, 5}, Case{101, 120, 20}, Case{999999, 1000000, 200000}}) {
        const CountAxis axis = CountAxisFor(c.largest, 8);
        EXPECT_EQ(axis.top, c.top) << c.largest;
        EXPECT_EQ(axis.step, c.step) << c.largest;
        EXPECT_LE(axis.top / axis.step, 8);
    }
}

} // namespace
} // namespace hmr
