#include "browse/ExtractionRows.h"

#include <gtest/gtest.h>
#include <string>

using namespace hmr;

namespace {

// The fields of row i of the test: short texts, with a few texts longer
// than 16 bits can count and than a block of texts, and numbers beyond 32
// bits in RES.
struct Made
{
    std::string category, title, user, date;
    qint32 number;
    std::optional<qint64> res;
};

Made made(int i)
{
    Made m;
    m.category = i % 3 ? "abc" : "xyz";
    m.number = i * 7 - 50;
    m.title = "題名" + std::to_string(i);
    m.user = i % 5 ? "user" + std::to_string(i % 11) : "";
    // Dates in the list's form, packed, with the packed parts' edges, and
    // others kept as text: a minute of one digit, parts beyond their bits.
    static const char* const edges[] = {"1900/00/00 00:00", "2411/15/31 31:63", "1899/12/31 23:59",
                                        "2412/01/01 00:00", "2001/16/01 00:00", "2001/01/32 00:00",
                                        "2001/01/01 32:00", "2001/01/01 00:64", "20x1/01/01 00:00",
                                        "2001-01-01 00:00", "2001/01/01 00:000"};
    m.date =
        i % 7 == 3 ? edges[i / 7 % std::size(edges)] : "2001/02/03 04:" + std::to_string(i % 60);
    if (i % 1000 == 17)
        m.title.append(70000, 't');
    if (i % 1000 == 18)
        m.date.append(1500000, 'd'); // longer than a block of texts
    if (i % 4 == 1)
        m.res = std::nullopt;
    else if (i % 4 == 2)
        m.res = qint64(i) * 10000000000;
    else
        m.res = -i;
    return m;
}

void expectRow(const ExtractionRows& rows, std::size_t row, int i)
{
    const Made m = made(i);
    ASSERT_EQ(rows.category(row).toStdString(), m.category) << i;
    EXPECT_EQ(rows.number(row), m.number) << i;
    EXPECT_EQ(rows.title(row), m.title) << i;
    EXPECT_EQ(rows.user(row), m.user) << i;
    ExtractionRows::DateText date;
    EXPECT_EQ(rows.date(row, date), m.date) << i;
    EXPECT_EQ(rows.res(row), m.res) << i;
}

TEST(ExtractionRows, RowsKeepEveryFieldThroughBlocksCopiesAndCuts)
{
    constexpr int Count = 30000;
    ExtractionRows rows;
    std::size_t bytes = 0;
    for (int i = 0; i < Count; ++i) {
        const Made m = made(i);
        rows.append({m.category, m.number, m.title, m.user, m.date, m.res});
        bytes += m.title.size() + m.user.size() + m.date.size();
    }
    ASSERT_EQ(rows.size(), std::size_t(Count));
    // The users (a dozen texts) and the packed dates take next to no room.
    EXPECT_LT(rows.textBytes(), bytes - Count * 16);
    for (int i = 0; i < Count; ++i)
        expectRow(rows, std::size_t(i), i);

    // Copied row by row into another set, in another order.
    ExtractionRows copy;
    for (int i = Count - 1; i >= 0; --i)
        copy.append(rows, std::size_t(i));
    for (int i = 0; i < Count; ++i)
        expectRow(copy, std::size_t(Count - 1 - i), i);

    // Cut short in a long row's block and after it, then grown again.
    for (const std::size_t keep : {std::size_t(10019), std::size_t(2018), std::size_t(1)}) {
        rows.truncate(keep);
        ASSERT_EQ(rows.size(), keep);
        for (int i = int(keep); i < int(keep) + 3000; ++i) {
            const Made m = made(i);
            rows.append({m.category, m.number, m.title, m.user, m.date, m.res});
        }
        for (int i = 0; i < int(keep) + 3000; ++i)
            expectRow(rows, std::size_t(i), i);
        rows.truncate(keep);
    }
    rows.truncate(0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.textBytes(), 0u);
}

TEST(ExtractionRows, RepeatedTextsAreKeptOnceAndStillCutRight)
{
    ExtractionRows rows;
    const std::string title(300, 't');
    for (int i = 0; i < 5000; ++i)
        rows.append({"c", i, i % 2 ? title : "Re: " + title, "投稿者", "2001/02/03 04:05", 1});
    // Each text once, with its size before it.
    EXPECT_EQ(rows.textBytes(), std::size_t((2 + 300) + (2 + 304) + (1 + 9)));

    // Cut, then texts new and old again: the old ones are found or kept
    // anew, never lost.
    rows.truncate(1);
    EXPECT_EQ(rows.textBytes(), std::size_t((2 + 304) + (1 + 9)));
    rows.append({"c", 1, "new", "投稿者", "x", std::nullopt});
    rows.append({"c", 2, title, "other", "2001/02/03 04:05", 1});
    ASSERT_EQ(rows.size(), 3u);
    ExtractionRows::DateText date;
    EXPECT_EQ(rows.title(0), "Re: " + title);
    EXPECT_EQ(rows.title(1), "new");
    EXPECT_EQ(rows.date(1, date), "x");
    EXPECT_EQ(rows.user(1), "投稿者");
    EXPECT_EQ(rows.title(2), title);
    EXPECT_EQ(rows.user(2), "other");
    EXPECT_EQ(rows.date(2, date), "2001/02/03 04:05");
    EXPECT_FALSE(rows.datesPacked());
}

} // namespace
