// The main window's stored settings as a start and the Tools menu meet them.
#include "dialogs/frmSetting.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "ui/PaneTreeView.h"
#include "ui/frmHMR.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;

namespace {

// The windows made here share one ini file and one store, so what a window saves as it closes is
// what the next one starts from.
class frmHMRSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.open();
        // A category, so that the start asks nothing.
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('free', 1, 0)");
    }

    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("hmr.ini")),
                                           QSettings::IniFormat);
    }
    std::unique_ptr<frmHMR> window() { return std::make_unique<frmHMR>(m_boxes, settings()); }

    struct Panes
    {
        QRect tree, message, list;
        bool operator==(const Panes&) const = default;
    };
    static Panes panes(const frmHMR& w)
    {
        return {w.trvLog()->geometry(), w.rtxLog()->geometry(), w.lsvLog()->geometry()};
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
};

TEST_F(frmHMRSettingsTest, AStoredLayoutOutsideZeroToFiveLeavesThePanesAndIsKept)
{
    for (const char* stored : {"9", "-1"}) {
        SCOPED_TRACE(stored);
        settings()->setValue(QStringLiteral("frmHMR/Layout"), QString::fromLatin1(stored));
        // This window is never loaded, so its rectangles are those the panes have before Load
        // looks at the stored layout.
        const Panes design = panes(*window());

        auto w = window();
        w->Load();
        EXPECT_EQ(w->layoutNumber(), QByteArray(stored).toInt());
        EXPECT_EQ(panes(*w), design);
        // Nor does a resize move them.
        w->resize(w->width() + 120, w->height() + 90);
        // The resize event must be handled before the panes are compared, or the check would pass
        // without testing anything.
        QCoreApplication::processEvents();
        EXPECT_EQ(panes(*w), design);

        // The settings dialog offers the first layout; Cancel keeps the number.
        bool offered = false;
        // Opening the dialog blocks until it closes, so the clicks are queued first and run from
        // the dialog's own event loop. If they did not run, offered would stay false and fail the
        // check below.
        QTimer::singleShot(0, [&] {
            frmSetting& dialog = w->settingDialog();
            offered = dialog.optLayout(0)->isChecked();
            for (int n = 1; n < 6; ++n)
                EXPECT_FALSE(dialog.optLayout(n)->isChecked()) << n;
            dialog.cmdCancel()->click();
        });
        w->mnuT_Click(0);
        EXPECT_TRUE(offered);
        EXPECT_EQ(w->layoutNumber(), QByteArray(stored).toInt());
        EXPECT_EQ(panes(*w), design);

        // Written back unchanged.
        EXPECT_TRUE(w->close());
        EXPECT_EQ(settings()->value(QStringLiteral("frmHMR/Layout")).toString(),
                  QString::fromLatin1(stored));
        // Closing the window shut the store's handles, and the next window needs them for its
        // Load.
        OpenStoreHandles(m_store.storePath());
    }

    // OK in the dialog then takes the layout it offered.
    auto w = window();
    // The file still holds -1 from the last pass, so this window too starts with its panes in
    // their design places.
    w->Load();
    const Panes design = panes(*w);
    QTimer::singleShot(0, [&] { w->settingDialog().cmdOK()->click(); });
    w->mnuT_Click(0);
    EXPECT_EQ(w->layoutNumber(), 0);
    EXPECT_NE(panes(*w), design);
    // QRect's bottom() is top + height - 1, so the list has to start on the pixel row directly
    // under the tree.
    EXPECT_EQ(w->lsvLog()->geometry().top(), w->trvLog()->geometry().bottom() + 1);
}

} // namespace
