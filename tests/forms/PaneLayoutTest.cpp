#include "forms/PaneLayout.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

using namespace hmr;

namespace hmr {
bool operator==(const TwipsRect& a, const TwipsRect& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
void PrintTo(const TwipsRect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}
} // namespace hmr

namespace {

// A client area 7200 twips wide and 4170 high, a toolbar 555 high and a
// status bar 315 high: T = 615, W = 7200, H = 3240.
PaneMetrics example(qint32 layout)
{
    return {layout, 7200, 4170, 555, 315};
}

struct LayoutCase
{
    qint32 layout;
    TwipsRect tree;
    TwipsRect message;
    TwipsRect list;
};

class PaneLayoutTable : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(PaneLayoutTable, WorkedExampleComesOutExactly)
{
    const LayoutCase& c = GetParam();
    const auto rects = ComputePaneLayout(example(c.layout));
    ASSERT_TRUE(rects);
    EXPECT_EQ(rects->tree, c.tree);
    EXPECT_EQ(rects->message, c.message);
    // The tree takes its height exactly here, so the list below it in
    // layout 0 stays where the table puts it.
    EXPECT_EQ(rects->listUnder(c.tree.height), c.list);
    EXPECT_EQ(rects->list, c.list);
}

INSTANTIATE_TEST_SUITE_P(
    AllSix, PaneLayoutTable,
    testing::Values(
        LayoutCase{0, {0, 615, 2400, 2160}, {2400, 615, 4800, 2160}, {0, 2775, 7200, 1080}},
        LayoutCase{1, {0, 615, 3600, 1620}, {3600, 615, 3600, 1620}, {0, 2235, 7200, 1620}},
        LayoutCase{2, {0, 615, 2400, 3240}, {2400, 615, 4800, 2160}, {2400, 2775, 4800, 1080}},
        LayoutCase{3, {0, 615, 3600, 3240}, {3600, 615, 3600, 1620}, {3600, 2235, 3600, 1620}},
        LayoutCase{4, {0, 615, 7200, 1080}, {0, 1695, 7200, 1080}, {0, 2775, 7200, 1080}},
        LayoutCase{5, {0, 615, 2400, 3240}, {2400, 615, 2400, 3240}, {4800, 615, 2400, 3240}}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
        return "Layout" + std::to_string(info.param.layout);
    });

TEST(PaneLayout, NumbersOutsideZeroToFiveArrangeNothing)
{
    for (qint32 layout : {-1, 6, 100, std::numeric_limits<qint32>::min()})
        EXPECT_FALSE(ComputePaneLayout(example(layout))) << layout;
}

TEST(PaneLayout, WidthNotDivisibleByThreeLeavesTheUpperPanesShortAndTheListFull)
{
    for (double width : {7201.0, 7202.0}) {
        PaneMetrics metrics = example(0);
        metrics.clientWidth = width;
        const auto rects = ComputePaneLayout(metrics);
        ASSERT_TRUE(rects);
        EXPECT_EQ(rects->tree.width, 2400);
        EXPECT_EQ(rects->message.left + rects->message.width, 7200) << width;
        EXPECT_EQ(rects->list.width, width);
    }
    // In layout 1 the list takes the client width exactly as reported, not
    // rounded, while the column unit comes from the rounded width.
    PaneMetrics metrics = example(1);
    metrics.clientWidth = 7201.5;
    const auto rects = ComputePaneLayout(metrics);
    ASSERT_TRUE(rects);
    EXPECT_EQ(rects->tree.width, 3601);
    EXPECT_EQ(rects->list.width, 7201.5);
}

TEST(PaneLayout, TopAndPaneHeightRoundHalfToEven)
{
    PaneMetrics metrics = example(4);
    metrics.toolbarHeight = 554.5; // T = 614.5 -> 614
    EXPECT_EQ(ComputePaneLayout(metrics)->tree.top, 614);
    metrics.toolbarHeight = 555.5; // T = 615.5 -> 616
    EXPECT_EQ(ComputePaneLayout(metrics)->tree.top, 616);
    // H = 4170.5 - 615 - 315 = 3240.5 -> 3240; H = 3241.5 -> 3242 -> h = 1080.
    metrics = example(5);
    metrics.clientHeight = 4170.5;
    EXPECT_EQ(ComputePaneLayout(metrics)->tree.height, 3240);
    metrics.clientHeight = 4171.5;
    EXPECT_EQ(ComputePaneLayout(metrics)->tree.height, 3242);
}

TEST(PaneLayout, ListInLayoutZeroFollowsTheHeightTheTreeReports)
{
    const auto rects = ComputePaneLayout(example(0));
    ASSERT_TRUE(rects);
    // The window system made the tree 2145 twips high (whole pixels).
    const TwipsRect list = rects->listUnder(2145);
    EXPECT_EQ(list, (TwipsRect{0, 615 + 2145, 7200, 1080}));
    // No other layout ties the list to the tree.
    for (qint32 layout = 1; layout <= 5; ++layout) {
        const auto other = ComputePaneLayout(example(layout));
        EXPECT_EQ(other->listUnder(12345), other->list) << layout;
    }
}

struct HeightCase
{
    qint32 layout;
    double clientHeight; // the toolbar (555), the band and the status bar (315) take 930
    bool treeApplies;
    bool messageApplies;
    bool listApplies;
    double listHeight;
};

TEST(PaneLayout, NegativeSizesAreRefusedAndTruncationToZeroIsApplied)
{
    const HeightCase cases[] = {
        // Minimised: the client area is empty, H = -930 everywhere.
        {0, 0, false, false, false, -310},
        {1, 0, false, false, false, -465},
        {4, 0, false, false, false, -310},
        {5, 0, false, false, false, -930},
        // H = -1 and -2 under division by 3: a row unit of 0, applied.
        {0, 929, true, true, true, 0},
        {2, 928, true, true, true, 0},
        {4, 928, true, true, true, 0},
        // H = -1 under division by 2 is 0; H = -2 is -1, refused.
        {3, 929, true, true, true, 0},
        {1, 928, false, false, false, -1},
        // Layout 5 takes H undivided: -1 is refused.
        {5, 929, false, false, false, -1},
    };
    for (const HeightCase& c : cases) {
        PaneMetrics metrics = example(c.layout);
        metrics.clientHeight = c.clientHeight;
        const auto rects = ComputePaneLayout(metrics);
        ASSERT_TRUE(rects);
        EXPECT_EQ(CanApply(rects->tree), c.treeApplies) << c.layout << " " << c.clientHeight;
        EXPECT_EQ(CanApply(rects->message), c.messageApplies) << c.layout << " " << c.clientHeight;
        EXPECT_EQ(CanApply(rects->list), c.listApplies) << c.layout << " " << c.clientHeight;
        EXPECT_EQ(rects->list.height, c.listHeight) << c.layout << " " << c.clientHeight;
    }
    // A window narrower than nothing: a negative width is refused as well.
    PaneMetrics metrics = example(5);
    metrics.clientWidth = -3;
    EXPECT_FALSE(CanApply(ComputePaneLayout(metrics)->tree));
}

TEST(PaneLayout, WaitPanelLiesRightOfTheButtonsToTheToolbarEnd)
{
    EXPECT_EQ(WaitPanelLeft(1200), DesignWaitPanelLeft);
    EXPECT_EQ(WaitPanelLeft(3300), 3300);
    EXPECT_EQ(WaitPanelRect(2925, 7200, 30, 495), (TwipsRect{2925, 30, 4275, 495}));
    // A toolbar narrower than the left edge gives a negative width: refused.
    EXPECT_FALSE(CanApply(WaitPanelRect(2925, 2000, 30, 495)));
}

} // namespace
