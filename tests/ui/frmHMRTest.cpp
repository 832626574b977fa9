#include "ui/frmHMR.h"

#include "GreenModeCases.h"
#include "store/Statement.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"
#include "support/WindowControls.h"
#include "ui/ImageLists.h"
#include "ui/LogTreePane.h"
#include "ui/PaneTreeView.h"
#include "ui/WaitPanel.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::GreenModeCase;
using hmr::test::GreenModeCases;
using hmr::test::menuItem;
using hmr::test::named;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;
using hmr::test::u8;

namespace {

// The main window with its attachment points recorded: which ran, with the
// busy flag as it stood.
class ProbeWindow : public frmHMR
{
public:
    using frmHMR::frmHMR;

    // Every recorded call adds one entry to this list and one to the list of flags, so an index
    // found here is valid there. Clear the two together or they fall out of step.
    QStringList calls;
    QList<bool> busyDuringCalls;

protected:
    void record(const QString& name)
    {
        calls << name;
        busyDuringCalls << busy();
    }
    void readCommand(bool fromToolbar) override
    {
        record(fromToolbar ? QStringLiteral("Read(toolbar)") : QStringLiteral("Read(menu)"));
    }
    void ShowExtraction() override { record(QStringLiteral("ShowExtraction")); }
    void greenDisplayMode() override { record(QStringLiteral("greenDisplayMode")); }
    void arrangePanes() override { record(QStringLiteral("arrangePanes")); }
};

class frmHMRTest : public testing::Test
{
protected:
    void SetUp() override { m_store.open(); }

    QString settingsPath() const { return m_settingsDir.filePath(QStringLiteral("hmr.ini")); }
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
    }
    // Reads through a new settings object, so it sees what a window has saved by the time it
    // closed. A missing key gives an empty string, which differs from every value the tests
    // expect.
    QString stored(const QString& key) const
    {
        return settings()->value(QStringLiteral("frmHMR/") + key).toString();
    }

    // The window takes over the settings object but uses the fixture's message boxes by reference,
    // so a test can queue answers and count boxes after the window has been built.
    std::unique_ptr<ProbeWindow> window(const QStringList& arguments = {})
    {
        return std::make_unique<ProbeWindow>(m_boxes, settings(), arguments);
    }
    // Load asks a question when the store is empty, so the boxes are cleared afterwards and a test
    // counts from zero. The calls recorded during Load are kept, and a test that compares later
    // calls has to clear them itself.
    std::unique_ptr<ProbeWindow> loaded(const QStringList& arguments = {})
    {
        auto w = window(arguments);
        w->Load();
        m_boxes.clear();
        return w;
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
};

// The calls without the arrangements, which every resize also runs.
QStringList withoutArrangements(QStringList calls)
{
    calls.removeAll(QStringLiteral("arrangePanes"));
    return calls;
}

QRect screenRect()
{
    // This is the whole screen, not the area left free by a desktop's panels, because the window
    // is expected to be centred on the whole screen.
    return QGuiApplication::primaryScreen()->geometry();
}

TEST_F(frmHMRTest, CompositionNamesCaptionsAndShortcuts)
{
    auto w = loaded();
    EXPECT_EQ(w->objectName(), QStringLiteral("frmHMR"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Hamaruログビューワー Ver6.2.3"));
    // The program's own icon, at the sizes a desktop asks for.
    for (const int size : {16, 32, 48})
        EXPECT_TRUE(w->windowIcon().availableSizes().contains(QSize(size, size))) << size;

    struct Item
    {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {menuItem(w, "mnuF", 0), "読込(R)", QKeySequence(QStringLiteral("Ctrl+R"))},
        {menuItem(w, "mnuF", 1), "中止", {}},
        {menuItem(w, "mnuF", 3), "終了(&Q)", QKeySequence(QStringLiteral("Ctrl+Q"))},
        {menuItem(w, "mnuF", 5), "エクスポート…", {}},
        {menuItem(w, "mnuS", 0), "抽出条件(&F)", QKeySequence(QStringLiteral("Ctrl+F"))},
        {menuItem(w, "mnuS", 2), "ツリー連動", {}},
        {menuItem(w, "mnuN", 0), "以下のノードを展開(&E)", QKeySequence(QStringLiteral("Ctrl+E"))},
        {menuItem(w, "mnuT", 0), "設定(&S)", {}},
        {menuItem(w, "mnuT", 2), "データベース最適化", {}},
        {menuItem(w, "mnuT", 4), "でかアイコン", {}},
    };
    for (const Item& item : items) {
        EXPECT_EQ(item.action->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.caption;
    }
    // Separators count in the arrays and are plain separators: no text a
    // style could draw as a section label.
    for (QAction* separator :
         {menuItem(w, "mnuF", 2), menuItem(w, "mnuF", 4), menuItem(w, "mnuS", 1),
          menuItem(w, "mnuT", 1), menuItem(w, "mnuT", 3)}) {
        EXPECT_TRUE(separator->isSeparator());
        EXPECT_TRUE(separator->text().isEmpty()) << separator->objectName().toStdString();
    }

    // The menus in the menu bar, each holding its items in index order;
    // menus the design does not have come after these four.
    const QList<QAction*> bar = w->menuBar()->actions();
    ASSERT_GE(bar.size(), 4);
    const char* menuCaptions[] = {"ファイル(&F)", "検索(&S)", "ノード(&N)", "ツール(&T)"};
    QMenu* menus[] = {named<QMenu>(w, "mnuFile"), named<QMenu>(w, "mnuSerach"), w->mnuNode(),
                      named<QMenu>(w, "mnuTool")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar[i]->menu(), menus[i]);
        EXPECT_EQ(menus[i]->title(), QString::fromUtf8(menuCaptions[i]));
    }
    const auto itemNames = [](const QMenu* menu) {
        QStringList names;
        for (const QAction* item : menu->actions())
            names << item->objectName();
        return names;
    };
    EXPECT_EQ(itemNames(named<QMenu>(w, "mnuFile")),
              (QStringList{"mnuF_0", "mnuF_1", "mnuF_2", "mnuF_3", "mnuF_4", "mnuF_5"}));
    EXPECT_EQ(itemNames(named<QMenu>(w, "mnuTool")),
              (QStringList{"mnuT_0", "mnuT_1", "mnuT_2", "mnuT_3", "mnuT_4"}));

    // The toolbar: Read, Cancel, a separator, Filter, each with its key's
    // picture.
    QToolBar* toolbar = named<QToolBar>(w, "tlbHMR");
    ASSERT_NE(toolbar, nullptr);
    const QList<QAction*> buttons = toolbar->actions();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0], named<QAction>(w, "Read"));
    EXPECT_EQ(buttons[1], named<QAction>(w, "Cancel"));
    EXPECT_TRUE(buttons[2]->isSeparator());
    EXPECT_EQ(buttons[3], named<QAction>(w, "Filter"));
    const char* keys[] = {"Read", "Cancel", "", "Filter"};
    const char* texts[] = {"読込", "中止", "", "条件抽出"};
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(buttons[i]->objectName(), QString::fromLatin1(keys[i]));
        EXPECT_EQ(buttons[i]->text(), QString::fromUtf8(texts[i]));
        EXPECT_FALSE(buttons[i]->icon().isNull());
    }
    EXPECT_EQ(toolbar->iconSize(), QSize(16, 16));

    // The status bar's panels and the panes.
    QStatusBar* statusBar = named<QStatusBar>(w, "stbHMR");
    ASSERT_NE(statusBar, nullptr);
    EXPECT_EQ(w->statusBar(), statusBar);
    EXPECT_EQ(statusBar->findChild<QLabel*>(QStringLiteral("FileCount")), w->fileCountPanel());
    EXPECT_NE(statusBar->findChild<QLabel*>(QStringLiteral("Info")), nullptr);
    EXPECT_EQ(w->findChild<PaneTreeView*>(QStringLiteral("trvLog")), w->trvLog());
    EXPECT_EQ(w->findChild<PaneTreeView*>(QStringLiteral("lsvLog")), w->lsvLog());
    EXPECT_EQ(w->findChild<QTextEdit*>(QStringLiteral("rtxLog")), w->rtxLog());
    EXPECT_TRUE(w->rtxLog()->isReadOnly());

    // The wait panel: inside the toolbar, hidden, with its text.
    EXPECT_EQ(w->picWait()->parentWidget(), toolbar);
    EXPECT_EQ(w->picWait()->objectName(), QStringLiteral("picWait"));
    EXPECT_FALSE(w->picWait()->isVisible());
    EXPECT_EQ(w->picWait()->tag(), QStringLiteral("お待ちください..."));
}

TEST_F(frmHMRTest, PanesStayAtTheirDesignRectanglesUntilArranged)
{
    auto w = loaded();
    // At 15 twips per pixel, relative to the client area below the menu bar;
    // the wait panel relative to the toolbar.
    ASSERT_DOUBLE_EQ(w->twipsPerPixelX(), 15);
    // The menu bar takes the top of the window, so vertical positions in the client area are
    // offset by this amount. With an offset of zero the rectangles below could not show that it
    // was applied.
    const int top = w->clientRect().top();
    EXPECT_GT(top, 0);
    EXPECT_EQ(w->trvLog()->geometry(), QRect(5, top + 50, 146, 96));
    EXPECT_EQ(w->rtxLog()->geometry(), QRect(155, top + 50, 161, 96));
    EXPECT_EQ(w->lsvLog()->geometry(), QRect(5, top + 155, 311, 61));
    EXPECT_EQ(w->picWait()->geometry(), QRect(195, 5, 246, 26));

    // A negative size is refused and leaves the control where it was.
    EXPECT_FALSE(w->moveInClient(w->trvLog(), TwipsRect{0, 0, -15, 150}));
    EXPECT_EQ(w->trvLog()->geometry(), QRect(5, top + 50, 146, 96));
    // A width of zero is accepted, unlike a negative one. At 15 twips per pixel, 615 / 15 gives 41
    // pixels below the client area's top and 150 / 15 gives a height of 10.
    EXPECT_TRUE(w->moveInClient(w->trvLog(), TwipsRect{0, 615, 0, 150}));
    EXPECT_EQ(w->trvLog()->geometry(), QRect(0, top + 41, 0, 10));
}

TEST_F(frmHMRTest, LoadRunsItsStepsInOrderAndAsksToBuildAnEmptyStore)
{
    auto w = window();
    m_boxes.queueAnswer(MessageAnswer::Yes);
    w->Load();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(withoutArrangements(w->calls), (QStringList{QStringLiteral("Read(menu)")}));
    EXPECT_EQ(w->calls.last(), QStringLiteral("arrangePanes"));
    // The Read command runs as the File menu's item, with the busy flag held.
    EXPECT_TRUE(w->busyDuringCalls[w->calls.indexOf(QStringLiteral("Read(menu)"))]);
    EXPECT_FALSE(w->busy());
    ASSERT_EQ(m_boxes.shown().size(), 1);
    const auto& box = m_boxes.shown().front();
    EXPECT_EQ(box.text, QStringLiteral("データベースを構築しますか？"));
    EXPECT_EQ(box.title, QStringLiteral("HMR"));
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);

    // Read on, Cancel off, Filter on, and the menus agree.
    EXPECT_TRUE(named<QAction>(w, "Read")->isEnabled());
    EXPECT_FALSE(named<QAction>(w, "Cancel")->isEnabled());
    EXPECT_TRUE(named<QAction>(w, "Filter")->isEnabled());
    EXPECT_TRUE(menuItem(w, "mnuF", 0)->isEnabled());
    EXPECT_FALSE(menuItem(w, "mnuF", 1)->isEnabled());
}

TEST_F(frmHMRTest, NoQuestionWhenTheTreeHoldsANodeAndNoImportOnNo)
{
    m_boxes.queueAnswer(MessageAnswer::No);
    {
        // The first window lives in its own block, so it is gone before the store changes and the
        // second start reads the store afresh.
        auto w = window();
        w->Load();
        EXPECT_EQ(m_boxes.shown().size(), 1);
        EXPECT_FALSE(w->calls.contains(QStringLiteral("Read(menu)")));
        EXPECT_TRUE(w->isVisible());
    }
    // Without this the box from the first start would still be counted, and the check for an empty
    // list would fail.
    m_boxes.clear();
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('cat', 1, 0)");
    auto w = window();
    w->Load();
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    EXPECT_EQ(w->logTree().model().rowCount(), 1);
}

TEST_F(frmHMRTest, LoadBuildsTheTreeAndRegistersTheCategoriesBeforeItsOffer)
{
    StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES) VALUES ('abc', 1, 0), ('xyz', 1, 0)");
    auto w = window();
    w->Load();
    EXPECT_EQ(w->logTree().model().rowCount(), 2);
    EXPECT_TRUE(m_boxes.shown().isEmpty()); // a tree with nodes is offered no import
    // The rows were inserted into LOG alone, so names found in CAT can only have been put there by
    // Load.
    Statement names = StoreDatabase->prepare(QStringLiteral("SELECT NAME FROM CAT ORDER BY NAME"));
    QStringList registered;
    while (names.step())
        registered << names.text(0);
    EXPECT_EQ(registered, (QStringList{u8("abc"), u8("xyz")}));
}

TEST_F(frmHMRTest, GreenModeOnlyForACommandLineOfExactlySlashDIG)
{
    for (const GreenModeCase& c : GreenModeCases()) {
        EXPECT_EQ(frmHMR::greenModeRequested(c.arguments), c.green)
            << c.arguments.join(u'|').toStdString();
        auto w = loaded(c.arguments);
        EXPECT_EQ(w->calls.contains(QStringLiteral("greenDisplayMode")), c.green);
    }
}

TEST_F(frmHMRTest, NoSettingsGiveA640By480WindowCentredOnTheScreen)
{
    auto w = loaded();
    const QRect screen = screenRect();
    EXPECT_EQ(w->geometry().size(), QSize(640, 480));
    // On a screen 1920 by 1080, for example, the left edge is (1920 - 640) / 2 = 640 and the top
    // edge (1080 - 480) / 2 = 300.
    EXPECT_EQ(w->geometry().left(), (screen.width() - 640) / 2);
    EXPECT_EQ(w->geometry().top(), (screen.height() - 480) / 2);
    EXPECT_FALSE(w->isMaximized());
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(w->layoutNumber(), 0);
    EXPECT_TRUE(w->syncFlag());
    EXPECT_TRUE(menuItem(w, "mnuS", 2)->isChecked());
    EXPECT_FALSE(menuItem(w, "mnuT", 4)->isChecked());
}

TEST_F(frmHMRTest, ADamagedValueTakesItsDefault)
{
    {
        // The block ends the settings object's life before the window is built, so the values have
        // been written by then.
        auto s = settings();
        s->setValue(QStringLiteral("frmHMR/Width"), QStringLiteral("abc"));
        s->setValue(QStringLiteral("frmHMR/Sync"), QStringLiteral("perhaps"));
        s->setValue(QStringLiteral("frmHMR/State"), QStringLiteral("9"));
    }
    auto w = loaded();
    EXPECT_EQ(w->geometry().width(), 640);
    // No left edge is stored, so the window is centred, and it has to be centred with the default
    // width that replaced the unreadable one.
    EXPECT_EQ(w->geometry().left(), (screenRect().width() - 640) / 2);
    EXPECT_TRUE(w->syncFlag());
    EXPECT_FALSE(w->isMaximized());
}

TEST_F(frmHMRTest, ClosedMaximisedOpensMaximisedOverTheNormalRectangle)
{
    const QRect normal(40, 60, 500, 300);
    {
        auto w = loaded();
        w->setGeometry(normal);
        w->setWindowState(Qt::WindowMaximized);
        // The change of window state arrives as events. They have to be handled before the state
        // and the geometry can be relied on.
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->isMaximized());
        // If the maximised window had the same rectangle as the normal one, the stored values
        // could not show which of the two was saved.
        ASSERT_NE(w->geometry(), normal);
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(stored(QStringLiteral("State")), QStringLiteral("2"));
    // Positions and sizes are stored in twips at 15 per pixel: the normal width of 500 gives 7500
    // and the left edge of 40 gives 600. The maximised size does not appear.
    EXPECT_EQ(stored(QStringLiteral("Width")), QStringLiteral("7500"));
    EXPECT_EQ(stored(QStringLiteral("Left")), QStringLiteral("600"));

    auto w = loaded();
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->normalGeometry(), normal);
    // Leaving the maximised state shows that the normal rectangle was really handed to the window
    // and comes back exactly.
    w->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->geometry(), normal);
}

TEST_F(frmHMRTest, ClosedMinimisedOpensNormalAtTheSavedRectangle)
{
    const QRect normal(30, 20, 520, 410);
    {
        auto w = loaded();
        w->setGeometry(normal);
        w->setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->isMinimized());
        EXPECT_TRUE(w->close());
    }
    // A minimised window is stored with the same state as a normal one, so the next start does not
    // come up minimised. The rectangle saved with it is the one from before minimising.
    EXPECT_EQ(stored(QStringLiteral("State")), QStringLiteral("0"));

    auto w = loaded();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(w->geometry(), normal);
}

TEST_F(frmHMRTest, LayoutSyncAndLargeIconsComeBackAtTheNextStart)
{
    {
        auto w = loaded();
        w->setLayoutNumber(3);
        menuItem(w, "mnuS", 2)->trigger(); // Search > tree sync: off
        EXPECT_FALSE(w->syncFlag());
        EXPECT_FALSE(menuItem(w, "mnuS", 2)->isChecked());
        menuItem(w, "mnuT", 4)->trigger(); // Tools > large icons: on
        EXPECT_TRUE(menuItem(w, "mnuT", 4)->isChecked());
        EXPECT_EQ(named<QToolBar>(w, "tlbHMR")->iconSize(), QSize(32, 32));
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(stored(QStringLiteral("Layout")), QStringLiteral("3"));
    // Flags are stored as the words True and False. The two items were toggled from their
    // defaults, sync from on to off and large icons from off to on, so neither value can be
    // mistaken for a default.
    EXPECT_EQ(stored(QStringLiteral("Sync")), QStringLiteral("False"));
    EXPECT_EQ(stored(QStringLiteral("LIcon")), QStringLiteral("True"));

    auto w = loaded();
    EXPECT_EQ(w->layoutNumber(), 3);
    EXPECT_FALSE(w->syncFlag());
    EXPECT_FALSE(menuItem(w, "mnuS", 2)->isChecked());
    EXPECT_TRUE(menuItem(w, "mnuT", 4)->isChecked());
    EXPECT_EQ(named<QToolBar>(w, "tlbHMR")->iconSize(), QSize(32, 32));
    // The large icon setting reaches beyond the toolbar: the tree's pictures must come up at 32
    // pixels as well.
    EXPECT_EQ(w->treeImages().size(), 32);
}

TEST_F(frmHMRTest, ACloseWhileBusyIsRefusedWithTheMessage)
{
    auto w = loaded();
    w->setBusy(true);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(m_boxes.shown().size(), 1);
    const auto& box = m_boxes.shown().front();
    EXPECT_EQ(box.text, QStringLiteral("処理中です。終了できません"));
    EXPECT_EQ(box.title, QStringLiteral("HMR"));
    EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    // Nothing was unloaded: no settings written, the store still open.
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
    EXPECT_TRUE(StoreHandlesOpen());
    EXPECT_TRUE(w->busy());

    // When the session ends the close goes through, busy or not.
    w->setSessionEnding(true);
    EXPECT_TRUE(w->close());
    // The count is still the one from the refused close, so the second close went through without
    // a message.
    EXPECT_EQ(m_boxes.shown().size(), 1);
    EXPECT_FALSE(StoreHandlesOpen());
}

TEST_F(frmHMRTest, QuitIsNeverRefusedAndUnloads)
{
    auto w = loaded();
    // A second top-level window stands for whatever else is open, such as a dialog. Quitting has
    // to take it off the screen as well, which the last line checks.
    QWidget other;
    other.show();
    w->setBusy(true); // as while an import runs
    menuItem(w, "mnuF", 3)->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    // The flag is left as the interrupted operation had it.
    EXPECT_TRUE(w->busy());
    EXPECT_FALSE(StoreHandlesOpen());
    EXPECT_EQ(stored(QStringLiteral("State")), QStringLiteral("0"));
    // The default width of 640 pixels times 15 twips gives 9600, so quitting saves the settings
    // just as an ordinary close does.
    EXPECT_EQ(stored(QStringLiteral("Width")), QStringLiteral("9600"));
    EXPECT_EQ(stored(QStringLiteral("Sync")), QStringLiteral("True"));
    EXPECT_FALSE(other.isVisible());
}

TEST_F(frmHMRTest, CommandsHoldTheBusyFlagAndCancelSetsTheAbortRequest)
{
    auto w = loaded();
    w->calls.clear();
    w->busyDuringCalls.clear();

    named<QAction>(w, "Read")->trigger();
    named<QAction>(w, "Filter")->trigger();
    menuItem(w, "mnuS", 0)->trigger();
    menuItem(w, "mnuF", 0)->trigger();
    // The list is compared without removing arrangements, so the commands themselves must not
    // cause one. Both ways to the extraction give the same entry, while Read differs by its
    // origin.
    EXPECT_EQ(w->calls,
              (QStringList{QStringLiteral("Read(toolbar)"), QStringLiteral("ShowExtraction"),
                           QStringLiteral("ShowExtraction"), QStringLiteral("Read(menu)")}));
    EXPECT_EQ(w->busyDuringCalls, (QList<bool>{true, true, true, true}));
    EXPECT_FALSE(w->busy());

    // Cancel from the menu and from the toolbar; the request stays set.
    for (QAction* cancel : {menuItem(w, "mnuF", 1), named<QAction>(w, "Cancel")}) {
        // The request is reset for each of the two ways, or the second pass would succeed on what
        // the first one left behind. Cancel is off after Load and a disabled action ignores
        // trigger(), so it is enabled first.
        w->setAbortRequested(false);
        cancel->setEnabled(true);
        cancel->trigger();
        EXPECT_TRUE(w->abortRequested());
        EXPECT_FALSE(w->busy());
    }
}

// A command run inside a long operation's yield (where the operation's flag
// is set) leaves the flag set when it ends.
TEST_F(frmHMRTest, EveryCommandLeavesTheBusyFlagAsItFoundIt)
{
    auto w = loaded();
    // The File menu's last item is not in the list because it closes the window, nor is the
    // settings item, whose dialog would wait for an answer.
    const QList<QAction*> commands{named<QAction>(w, "Read"),   named<QAction>(w, "Cancel"),
                                   named<QAction>(w, "Filter"), menuItem(w, "mnuF", 0),
                                   menuItem(w, "mnuF", 1),      menuItem(w, "mnuS", 0),
                                   menuItem(w, "mnuS", 2),      menuItem(w, "mnuT", 4)};
    for (QAction* command : commands) {
        SCOPED_TRACE(command->objectName().toStdString());
        // Both starting values matter: a command that simply cleared the flag at its end would
        // pass with false and fail with true.
        for (const bool found : {true, false}) {
            w->setBusy(found);
            // Cancel starts disabled, and a disabled action would do nothing when triggered,
            // leaving the flag untouched for the wrong reason.
            command->setEnabled(true);
            command->trigger();
            EXPECT_EQ(w->busy(), found);
        }
    }
}

TEST_F(frmHMRTest, FileMenuItemsFollowTheButtons)
{
    auto w = loaded();
    struct Case
    {
        bool read;
        bool cancel;
    };
    for (const Case c :
         {Case{false, true}, Case{true, false}, Case{false, false}, Case{true, true}}) {
        named<QAction>(w, "Read")->setEnabled(c.read);
        named<QAction>(w, "Cancel")->setEnabled(c.cancel);
        EXPECT_EQ(menuItem(w, "mnuF", 0)->isEnabled(), c.read);
        EXPECT_EQ(menuItem(w, "mnuF", 1)->isEnabled(), c.cancel);
        EXPECT_TRUE(menuItem(w, "mnuF", 3)->isEnabled());
        // The export, which reads the store, only while nothing else does.
        EXPECT_EQ(menuItem(w, "mnuF", 5)->isEnabled(), c.read);

        // The menu's opening sets them again from the buttons.
        menuItem(w, "mnuF", 0)->setEnabled(!c.read);
        menuItem(w, "mnuF", 1)->setEnabled(!c.cancel);
        emit named<QMenu>(w, "mnuFile")->aboutToShow();
        EXPECT_EQ(menuItem(w, "mnuF", 0)->isEnabled(), c.read);
        EXPECT_EQ(menuItem(w, "mnuF", 1)->isEnabled(), c.cancel);
    }
    named<QAction>(w, "Filter")->setEnabled(false);
    EXPECT_FALSE(menuItem(w, "mnuS", 0)->isEnabled());
    named<QAction>(w, "Filter")->setEnabled(true);
    EXPECT_TRUE(menuItem(w, "mnuS", 0)->isEnabled());
}

TEST_F(frmHMRTest, ShortcutKeysActOnlyWhileTheirButtonsAllow)
{
    auto w = loaded();
    w->activateWindow();
    // Shortcuts reach the menu items only in the active window. If it never became active, the
    // first check would pass for lack of keys, so the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->calls.clear();

    named<QAction>(w, "Read")->setEnabled(false);
    named<QAction>(w, "Filter")->setEnabled(false);
    QTest::keyClick(w.get(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(withoutArrangements(w->calls).isEmpty());

    named<QAction>(w, "Read")->setEnabled(true);
    named<QAction>(w, "Filter")->setEnabled(true);
    QTest::keyClick(w.get(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    // The keys belong to the menu items, so Ctrl+R is recorded as coming from the menu. It worked
    // again because enabling the button enabled its item too.
    EXPECT_EQ(withoutArrangements(w->calls),
              (QStringList{QStringLiteral("Read(menu)"), QStringLiteral("ShowExtraction")}));

    // Ctrl+E expands only while the tree has the focus.
    w->rtxLog()->setFocus();
    EXPECT_FALSE(menuItem(w, "mnuN", 0)->isEnabled());
    // Moving the focus alone switches the item on; nothing has to open the menu for it to be
    // brought up to date.
    w->trvLog()->setFocus();
    EXPECT_TRUE(menuItem(w, "mnuN", 0)->isEnabled());

    // Ctrl+Q quits even while busy.
    w->setBusy(true);
    // The busy flag neither disables this item nor brings up the refusal that an ordinary close
    // meets.
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(frmHMRTest, ProgressHostReachesTheInfoPanelAndThePointer)
{
    auto w = loaded();
    ProgressHost& host = *w;
    host.setInfo(QStringLiteral("読込中・・・"));
    EXPECT_EQ(named<QLabel>(w, "Info")->text(), QStringLiteral("読込中・・・"));
    {
        BusyPointer outer(host);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Override cursors form a stack in Qt. Had this call pushed another one, the single
        // release at the end of the block would leave a wait cursor behind and the null check
        // after it would fail.
        host.setBusyPointer(true); // a second request does not stack
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A yield lets queued events run.
    bool ran = false;
    // A queued call is posted even within the same thread, so the variable stays false until
    // something handles events. Here that can only be the yield.
    QMetaObject::invokeMethod(
        w.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
    host.yield();
    EXPECT_TRUE(ran);
}

// On a store that cannot be written, Read and the compaction are shown
// disabled for the whole run, as during an import, and an empty store is not
// offered an import; what only reads stays offered.
TEST_F(frmHMRTest, AReadOnlyStoreShowsReadAndCompactionDisabled)
{
    const auto offered = [](const std::unique_ptr<ProbeWindow>& w) {
        emit named<QMenu>(w, "mnuFile")->aboutToShow();
        emit named<QMenu>(w, "mnuTool")->aboutToShow();
        QStringList items;
        for (QAction* item :
             {named<QAction>(w, "Read"), menuItem(w, "mnuF", 0), menuItem(w, "mnuT", 0),
              menuItem(w, "mnuT", 2), menuItem(w, "mnuT", 4), named<QAction>(w, "Filter")})
            items << QStringLiteral("%1 %2").arg(item->objectName()).arg(item->isEnabled());
        return items;
    };
    const QStringList writable{u8("Read 1"),   u8("mnuF_0 1"), u8("mnuT_0 1"),
                               u8("mnuT_2 1"), u8("mnuT_4 1"), u8("Filter 1")};
    EXPECT_EQ(offered(loaded()), writable);

    ReleaseStoreHandles();
    OpenStoreHandles(m_store.storePath(), Database::OpenMode::ReadOnly);
    auto w = window();
    w->Load();
    // The empty store is not offered an import it could not take.
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    EXPECT_TRUE(w->calls.filter(u8("Read")).isEmpty());
    EXPECT_TRUE(named<QLabel>(w, "ReadOnly")->isVisible());
    const QStringList readOnly{u8("Read 0"),   u8("mnuF_0 0"), u8("mnuT_0 1"),
                               u8("mnuT_2 0"), u8("mnuT_4 1"), u8("Filter 1")};
    EXPECT_EQ(offered(w), readOnly);
    QWidget* button = named<QToolBar>(w, "tlbHMR")->widgetForAction(named<QAction>(w, "Read"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());

    // A run that ends (a drop, an extraction) gives the buttons back, but
    // not these.
    w->setImportRunning(true);
    w->setImportRunning(false);
    EXPECT_EQ(offered(w), readOnly);
    w->calls.clear();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(w->calls.isEmpty()) << w->calls.join(u',').toStdString();
}

// A status text longer than the window is wide (a file from a deep folder)
// is cut short with an ellipsis and offered whole as the panel's tool tip; the
// window keeps the width the person gave it, and saves that width.
TEST_F(frmHMRTest, ALongInfoTextIsElidedAndTheWindowKeepsItsWidth)
{
    auto w = loaded();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const int width = w->width();
    QLabel* info = named<QLabel>(w, "Info");
    QLabel* fileCount = w->fileCountPanel();
    fileCount->setText(QStringLiteral("77/200"));
    const QString text =
        u8("/home/someone/過去ログ/") + QString(60, u'深') + u8("/free_1.txt の読込中です");
    w->setInfo(text);
    QApplication::processEvents(); // the status bar's layout and the window's
    w->layout()->activate();
    QApplication::processEvents();

    EXPECT_EQ(w->width(), width);
    EXPECT_LE(w->minimumSizeHint().width(), width);
    EXPECT_EQ(info->text(), text);
    EXPECT_LE(info->geometry().right(), w->statusBar()->width());
    // The count beside it keeps its whole text.
    EXPECT_GE(fileCount->width(), fileCount->fontMetrics().horizontalAdvance(fileCount->text()));

    // The tool tip holds the whole text.
    QHelpEvent help(QEvent::ToolTip, info->rect().center(),
                    info->mapToGlobal(info->rect().center()));
    QApplication::sendEvent(info, &help);
    EXPECT_EQ(QToolTip::text(), text);
    QToolTip::hideText();

    EXPECT_TRUE(w->close());
    EXPECT_EQ(stored(QStringLiteral("Width")), QString::number(width * 15));
}

// The message pane as ShowMessage fills it, in windows with their real
// display modes.
class MessagePaneTest : public testing::Test
{
protected:
    void SetUp() override { m_store.open(); }

    // These windows are not loaded or shown. ShowMessage is called on them directly, and the
    // arguments given to the constructor are enough to settle the display mode.
    std::unique_ptr<frmHMR> window(const QStringList& arguments = {})
    {
        auto settings = std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("h.ini")),
                                                    QSettings::IniFormat);
        return std::make_unique<frmHMR>(m_boxes, std::move(settings), arguments);
    }
    // The category, addresses and date are fixed and the message is told apart by its number. The
    // text is given with CR LF line ends, as the expected pane text has to show them as plain
    // newlines.
    void addFullMessage(int number, const QString& title, const QString& content)
    {
        Statement insert = StoreDatabase->prepare(
            QStringLiteral("INSERT INTO LOG (CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT)"
                           " VALUES ('abc', ?1, ?2, 'http://example.jp/', 'taro@example.jp',"
                           " '山田', '2000-10-24 09:05:00', 0, ?3)"));
        insert.bind(1, number).bind(2, title).bind(3, content).run();
    }

    // The colours of the pane's text, one per run of characters.
    static QList<QColor> textColours(const QTextEdit* pane)
    {
        QList<QColor> colours;
        for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
            // A fragment is a run of characters with the same format, so a message in one colour
            // still gives an entry per line. Empty lines have no fragments and add nothing.
            for (auto it = block.begin(); !it.atEnd(); ++it)
                colours << it.fragment().charFormat().foreground().color();
        }
        return colours;
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
};

TEST_F(MessagePaneTest, ShowMessageReplacesThePaneWithTheMessageText)
{
    addFullMessage(1, u8("ご挨拶"), u8("こんにちは\r\n二行目\r\n"));
    addFullMessage(2, u8("次"), u8("短い\r\n"));
    auto w = window();

    w->ShowMessage(u8("abc"), 1);
    // The stored date 2000-10-24 09:05:00 appears with slashes and without its seconds, and a rule
    // of 80 hyphens separates the headings from the content.
    const QString expected = u8("タイトル：ご挨拶\n"
                                "ホームページ：http://example.jp/\n"
                                "メールアドレス：taro@example.jp\n"
                                "投稿者：山田\n"
                                "投稿日：2000/10/24 09:05\n") +
                             QString(80, u'-') + u8("\nこんにちは\n二行目\n");
    EXPECT_EQ(w->rtxLog()->toPlainText(), expected);

    w->ShowMessage(u8("abc"), 2);
    EXPECT_TRUE(w->rtxLog()->toPlainText().startsWith(u8("タイトル：次\n")));
    EXPECT_TRUE(w->rtxLog()->toPlainText().endsWith(u8("\n短い\n")));
    EXPECT_FALSE(w->rtxLog()->toPlainText().contains(u8("ご挨拶")));

    // No row has this number. The pane is emptied rather than left with the previous message, and
    // no box is shown.
    w->ShowMessage(u8("abc"), 99);
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(MessagePaneTest, SlashDIGColoursTheWholeMessageGreenAndLeavesNothingSelected)
{
    addFullMessage(1, u8("一"), u8("本文\r\n"));
    addFullMessage(2, u8("二"), u8("別の本文\r\n"));
    const QColor green(0x00, 0xFF, 0x00);
    for (const GreenModeCase& c : GreenModeCases()) {
        auto w = window(c.arguments);
        const std::string name = c.arguments.join(u' ').toStdString();
        for (int number : {1, 2}) {
            w->ShowMessage(u8("abc"), number);
            const QList<QColor> colours = textColours(w->rtxLog());
            ASSERT_FALSE(colours.isEmpty()) << name;
            for (const QColor& colour : colours)
                EXPECT_EQ(colour == green, c.green) << name;
            EXPECT_FALSE(w->rtxLog()->textCursor().hasSelection()) << name;
        }
    }
}

} // namespace
