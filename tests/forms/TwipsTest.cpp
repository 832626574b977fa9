#include "forms/Twips.h"

#include <gtest/gtest.h>
#include <limits>

using namespace hmr;

namespace {

TEST(TwipsTest, ConversionsRoundToTheNearestAndHalvesToEven)
{
    EXPECT_DOUBLE_EQ(TwipsPerPixel(96), 15);
    EXPECT_DOUBLE_EQ(TwipsPerPixel(144), 10);
    EXPECT_EQ(RoundToLong(2.5), 2);
    EXPECT_EQ(RoundToLong(3.5), 4);
    EXPECT_EQ(RoundToLong(-2.5), -2);
    EXPECT_EQ(RoundToLong(1e12), std::numeric_limits<qint32>::max());
    EXPECT_EQ(TwipsToPixels(TwipsRect{75, 750, 2190, 1440}, 15, 15), QRect(5, 50, 146, 96));
    EXPECT_EQ(TwipsToPixels(22.5, 15), 2); // 1.5 pixels go to the even 2
}

} // namespace
