// The green display mode as it looks: green on black inside the panes, each
// pane still framed.
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "ui/PaneTreeView.h"
#include "ui/frmHMR.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;

namespace {

// Beside the black ground of a pane, its frame stands out, as the frames of
// the panes do in the normal colours: the panes do not run into each other.
TEST(GreenDisplayModeTest, EveryPaneKeepsAVisibleFrameAroundItsBlackGround)
{
    TempStore store;
    store.open();
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0)");
    QTemporaryDir settingsDir;
    ScriptedMessageBoxes boxes;
    frmHMR window(boxes,
                  std::make_unique<QSettings>(settingsDir.filePath(QStringLiteral("g.ini")),
                                              QSettings::IniFormat),
                  QStringList{QStringLiteral("/DIG")});
    window.Load();
    ASSERT_TRUE(boxes.shown().isEmpty());

    const std::pair<const char*, QAbstractScrollArea*> panes[] = {
        {"tree", window.trvLog()}, {"list", window.lsvLog()}, {"message", window.rtxLog()}};
    for (const auto& [name, pane] : panes) {
        const QImage image = pane->grab().toImage();
        ASSERT_GT(image.width(), 20) << name;
        // The ground in the middle of the pane's lower half (below the tree's
        // one node and the list's header), and the frame's left edge there.
        const int y = image.height() * 3 / 4;
        const QRgb ground = image.pixel(image.width() / 2, y);
        const QRgb frame = image.pixel(0, y);
        EXPECT_EQ(QColor(ground), QColor(Qt::black)) << name;
        EXPECT_GE(qGray(frame) - qGray(ground), 48)
            << name << ": frame " << QColor(frame).name().toStdString();
    }
    window.close();
}

} // namespace
