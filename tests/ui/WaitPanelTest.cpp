/*
 * Checks that WaitPanel centres its tag by the metrics of its own font and takes its colours from
 * the application's palettes.
 */
#include "ui/WaitPanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace hmr;

namespace {

TEST(WaitPanelTest, CentresItsTagInTheJapaneseSerifFont)
{
    WaitPanel panel;
    panel.resize(246, 26);
    panel.setTag(QStringLiteral("お待ちください..."));
    const QFontMetrics metrics(panel.font());
    const QPoint at = panel.textPosition();
    // Integer division drops half a pixel when the free space is odd: 7 pixels left over give 3.
    EXPECT_EQ(at.x(), (246 - metrics.horizontalAdvance(panel.tag())) / 2);
    EXPECT_EQ(at.y(), (26 - metrics.height()) / 2);
    EXPECT_TRUE(panel.font().bold());
    EXPECT_EQ(panel.font().pointSize(), 12);
    EXPECT_EQ(panel.palette().color(QPalette::Window),
              QApplication::palette("QMenu").color(QPalette::Window));
    EXPECT_EQ(panel.palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::Highlight));
}

} // namespace
