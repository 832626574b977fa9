#include "ui/WaitPanel.h"

#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/WindowControls.h"
#include "ui/frmHMR.h"

#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

using namespace hmr;
using namespace hmr::test;

namespace {

// The rectangle of the pixels that differ from background; empty when none.
QRect inkIn(const QImage& image, QRgb background)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

bool holdsColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour)
                return true;
        }
    }
    return false;
}

// The panel at its design size paints its tag in the highlight colour on
// the menu colour, in the middle of the panel; without a tag, only the
// menu colour.
TEST(WaitPanelTest, PaintsItsTagCentredInTheHighlightColourOnTheMenuColour)
{
    const QRgb menu = QApplication::palette("QMenu").color(QPalette::Window).rgb();
    const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
    ASSERT_NE(menu, highlight);
    WaitPanel panel;
    panel.resize(246, 26);
    EXPECT_TRUE(inkIn(panel.grab().toImage(), menu).isEmpty());

    panel.setTag(QStringLiteral("お待ちください..."));
    const QImage image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(246, 26));
    const QRect ink = inkIn(image, menu);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(holdsColour(image, highlight));
    const int left = ink.left(), right = image.width() - 1 - ink.right();
    const int top = ink.top(), bottom = image.height() - 1 - ink.bottom();
    // As much room on the left as on the right; above and below, whole
    // glyphs with about as much room (the dots stand on the baseline, so
    // the ink sits a little high in the line).
    EXPECT_LE(std::abs(left - right), 2) << left << " " << right;
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
    EXPECT_LE(std::abs(top - bottom), ink.height() / 2) << top << " " << bottom;
    EXPECT_TRUE(panel.font().bold());
    EXPECT_EQ(panel.font().pointSize(), 12);
}

class WaitPanelInWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.open();
        m_boxes.queueAnswer(MessageAnswer::No); // no import into the empty store
        m_window = std::make_unique<frmHMR>(
            m_boxes, std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("hmr.ini")),
                                                 QSettings::IniFormat));
        m_window->Load();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Level with the toolbar's buttons and as tall, right of every one of
    // them, to the toolbar's right end.
    void expectBesideTheButtons(const char* when)
    {
        QToolBar* toolbar = named<QToolBar>(m_window, "tlbHMR");
        const QRect panel = m_window->picWait()->geometry();
        const QRect read = toolbar->widgetForAction(named<QAction>(m_window, "Read"))->geometry();
        EXPECT_EQ(panel.top(), read.top()) << when;
        EXPECT_EQ(panel.height(), read.height()) << when;
        EXPECT_EQ(panel.right(), toolbar->width() - 1) << when;
        for (QAction* action : toolbar->actions()) {
            const QWidget* button = toolbar->widgetForAction(action);
            if (button && button->isVisible()) {
                EXPECT_GT(panel.left(), button->geometry().right())
                    << when << " " << action->objectName().toStdString();
            }
        }
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<frmHMR> m_window;
};

// The panel stands beside the buttons whatever the window's width, and
// takes the taller buttons of the large-icon mode.
TEST_F(WaitPanelInWindowTest, StandsRightOfTheButtonsToTheToolbarsEnd)
{
    expectBesideTheButtons("at start");
    m_window->resize(m_window->width() + 200, m_window->height());
    QApplication::processEvents();
    expectBesideTheButtons("wider");
    const int buttonHeight = m_window->picWait()->height();
    m_window->mnuT_Click(4);
    // The toolbar lays its taller buttons out once the events are handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->picWait()->height() > buttonHeight; }));
    expectBesideTheButtons("large icons");
}

} // namespace
