#include "ui/LogTreePane.h"

#include "browse/MessageView.h"
#include "forms/MessageBoxes.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "support/Growth.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"
#include "support/WindowControls.h"
#include "ui/ExtractionListPane.h"
#include "ui/ImageLists.h"
#include "ui/PaneTreeView.h"
#include "ui/WaitPanel.h"
#include "ui/frmHMR.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTreeView>
#include <atomic>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::menuItem;
using hmr::test::named;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;
using hmr::test::u8;

namespace {

// Watches the store's connection: how many statements start, and, when asked
// to, interrupts the running statement once it has handed out a number of
// rows, so that its next read fails.
class StoreWatch
{
public:
    // The callback holds this object's address, which is why copying is deleted. Statements run
    // before the watch is made are not counted, so the tests create it after the window has been
    // built.
    StoreWatch()
    {
        StoreDatabase->watchStatements(
            [this](Database::StatementEvent event, const char*) { seen(event); });
    }
    // Takes the callback out before the object goes. As a local of a test, the watch ends before
    // the fixture's store does.
    ~StoreWatch() { StoreDatabase->watchStatements({}); }
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    // Counted on whichever thread runs the statement, which for a category's threads is not the
    // window's. The tests read it once the expansion has returned.
    int statements = 0;
    int rows = 0;
    // The row count is raised before it is compared, so it starts at 1 and never meets -1: no
    // interruption unless a test asks for one.
    int interruptAfterRows = -1;
    std::function<void()> onStatement;

private:
    // An event that is not a start counts as a row handed out. With a limit of 3, the third row
    // has already been delivered when the interrupt is raised, so three rows are kept and the read
    // of the fourth fails. Rows are added up over all statements of the watch and not reset
    // between them.
    void seen(Database::StatementEvent event)
    {
        if (event == Database::StatementEvent::Started) {
            ++statements;
            if (onStatement)
                onStatement();
        } else if (++rows == interruptAfterRows) {
            StoreDatabase->interrupt();
        }
    }
};

// Counts the paint events a widget receives.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    // Read by the store's watcher, which may run on the thread of a fill.
    std::atomic<int> count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // The event is only counted, not swallowed, so the widget still paints.
        return false;
    }
};

// Each test holds its window as a local, so the window is destroyed before the store, the settings
// folder and the message boxes it was given.
class LogTreePaneTest : public testing::Test
{
protected:
    void SetUp() override { m_store.open(); }

    // Only constructs the window: the tree is neither built nor shown. The settings go to a file
    // in the temporary folder, so no test reads or changes the user's own.
    std::unique_ptr<frmHMR> window(const QStringList& arguments = {})
    {
        auto settings = std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("h.ini")),
                                                    QSettings::IniFormat);
        return std::make_unique<frmHMR>(m_boxes, std::move(settings), arguments);
    }
    // A window showing the tree built from the store, the tree large enough
    // for every row the tests click.
    std::unique_ptr<frmHMR> shown(const QStringList& arguments = {})
    {
        auto w = window(arguments);
        w->BuildCategoryNodes();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->trvLog()->setGeometry(0, w->clientRect().top() + 40, 300, 400);
        return w;
    }

    // The res argument is the number of the message being answered, and 0 starts a thread. The
    // cached statement is bound anew on each call, so all five values have to be set each time.
    void addMessage(const QString& category, int number, int res, const QString& title = {})
    {
        Statement& insert = StoreDatabase->cached(
            "INSERT INTO LOG (CAT, LNO, RES, TITLE, DATE) VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.bind(1, category).bind(2, number).bind(3, res).bind(4, title);
        insert.bind(5, QStringLiteral("2000-10-24 09:05:00")).run();
    }
    // Adds threads numbered from 1 to count, titled t1, t2 and so on. The single transaction
    // spares a commit for each row.
    void addThreads(const QString& category, int count)
    {
        StoreDatabase->exec("BEGIN");
        for (int n = 1; n <= count; ++n)
            addMessage(category, n, 0, QStringLiteral("t%1").arg(n));
        StoreDatabase->exec("COMMIT");
    }

    static QString key(const QModelIndex& node) { return LogTreePane::nodeKey(node); }
    // Needs a valid index, since an invalid one has no model to ask. Top-level nodes are counted
    // through the model itself.
    static int childCount(const QModelIndex& node) { return node.model()->rowCount(node); }
    static QModelIndex child(const QModelIndex& node, int row)
    {
        return node.model()->index(row, 0, node);
    }
    static QString text(const QModelIndex& node) { return node.data().toString(); }
    static QStringList childKeys(const QModelIndex& node)
    {
        QStringList keys;
        for (int i = 0; i < childCount(node); ++i)
            keys << key(child(node, i));
        return keys;
    }
    // A key is the category, then @ and the message number; a placeholder adds one more @ to its
    // parent's key. An @ inside a category is doubled, so message 2 of a@b is a@@b@2. Looking
    // nodes up afresh avoids holding indexes across a rebuild.
    QModelIndex node(frmHMR& w, const QString& k) { return w.logTree().node(k); }

    // A click of the button at the centre of the node's row.
    static void click(frmHMR& w, const QModelIndex& item, Qt::MouseButton button)
    {
        QTreeView* tree = w.trvLog();
        // The rectangle is in viewport coordinates, so the row is brought into view before its
        // centre is taken. The parents must be expanded already, or the node has no rectangle to
        // click.
        tree->scrollTo(item);
        QTest::mouseClick(tree->viewport(), button, {}, tree->visualRect(item).center());
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
};

TEST_F(LogTreePaneTest, BuildingAnEmptyStoreEmptiesTreeListAndPane)
{
    addMessage(QStringLiteral("abc"), 1, 0);
    auto w = shown();
    ASSERT_EQ(w->logTree().model().rowCount(), 1);
    ExtractionRows row;
    row.append({"abc", 1, "row", {}, {}, 0});
    w->extractionList().setRows(row);
    w->rtxLog()->setPlainText(QStringLiteral("text"));

    StoreDatabase->exec("DELETE FROM LOG");
    w->BuildCategoryNodes();
    EXPECT_EQ(w->logTree().model().rowCount(), 0);
    EXPECT_EQ(w->extractionList().rowCount(), 0);
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
    EXPECT_FALSE(w->logTree().node(QStringLiteral("abc")).isValid());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The alias replaces the name only in the displayed text. Keys go on using the stored category,
// and a category without an alias, xyz here, shows its own name.
TEST_F(LogTreePaneTest, CategoryNodesShowAliasesAndKeepTheCategoryInKeys)
{
    addMessage(u8("abc"), 12, 0, u8("題"));
    addMessage(u8("xyz"), 1, 0);
    StoreDatabase->exec("INSERT INTO CAT (NAME, ALIAS) VALUES ('abc', 'エービーシー')");
    auto w = shown();

    ASSERT_EQ(w->logTree().model().rowCount(), 2);
    QModelIndex abc = w->logTree().model().index(0, 0);
    EXPECT_EQ(text(abc), u8("エービーシー"));
    EXPECT_EQ(key(abc), u8("abc"));
    EXPECT_EQ(abc.data(LogTreePane::NumberRole), QVariant(0));
    EXPECT_EQ(text(w->logTree().model().index(1, 0)), u8("xyz"));
    // One placeholder child, not yet filled.
    ASSERT_EQ(childCount(abc), 1);
    EXPECT_EQ(text(child(abc, 0)), u8("@"));
    EXPECT_EQ(key(child(abc, 0)), u8("abc@"));
    EXPECT_TRUE(LogTreePane::isPlaceholder(child(abc, 0)));
    EXPECT_FALSE(w->trvLog()->isExpanded(abc));

    w->trvLog()->expand(abc);
    ASSERT_EQ(childKeys(abc), QStringList{u8("abc@12")});
    QModelIndex message = child(abc, 0);
    EXPECT_EQ(text(message), u8("12-題"));
    EXPECT_EQ(LogTreePane::nodeNumber(message), 12);
    EXPECT_EQ(childKeys(message), QStringList{u8("abc@12@")});
    // The lookup by key and the walk by row must end at the same index, which shows that the key
    // was registered when the placeholder was replaced.
    EXPECT_EQ(node(*w, u8("abc@12")), message);
}

// Follows one fill through its stages: the wait panel is up and painted before the query starts,
// the file count panel is borrowed while rows go in, and afterwards text, cursor and panel are
// back as they were. The text 3/7 is only a marker to recognise on its return.
TEST_F(LogTreePaneTest, FirstFillMarksFileCountShowsTheWaitPanelAndHandsTheTextBack)
{
    addThreads(u8("big"), 250);
    auto w = shown();
    w->fileCountPanel()->setText(u8("3/7"));

    bool panelDuringQuery = false;
    bool panelPaintedBeforeQuery = false;
    QString marksWhileAdding;
    PaintCount panelPaints(w->picWait());
    StoreWatch watch;
    QThread* queryThread = nullptr;
    // Runs as the query starts, before any row is read, and so records the state at that moment
    // and the thread that does the reading.
    watch.onStatement = [&] {
        panelDuringQuery = w->picWait()->isVisible();
        panelPaintedBeforeQuery = panelPaints.count > 0;
        queryThread = QThread::currentThread();
    };
    // Keeps the panel's text as it was at the latest insertion, because it is restored by the time
    // the expansion returns.
    QObject::connect(w->trvLog()->model(), &QAbstractItemModel::rowsInserted, w.get(),
                     [&] { marksWhileAdding = w->fileCountPanel()->text(); });

    QModelIndex big = node(*w, u8("big"));
    w->trvLog()->expand(big);
    // A category's threads are read off the window's thread.
    ASSERT_NE(queryThread, nullptr);
    EXPECT_NE(queryThread, w->thread());
    EXPECT_EQ(childCount(big), 250);
    EXPECT_EQ(key(child(big, 249)), u8("big@250"));
    EXPECT_TRUE(panelDuringQuery);
    EXPECT_TRUE(panelPaintedBeforeQuery);
    EXPECT_EQ(marksWhileAdding, u8("||"));
    EXPECT_EQ(w->fileCountPanel()->text(), u8("3/7"));
    EXPECT_FALSE(w->picWait()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

// While a category's threads are read, the tree repaints; what it paints
// under the open node is never the placeholder "@".
TEST_F(LogTreePaneTest, ThePlaceholderIsNeverPaintedWhileAFillRuns)
{
    addThreads(u8("big"), 300);
    addMessage(u8("next"), 1, 0);
    auto w = shown();
    QTreeView* tree = w->trvLog();
    const QPersistentModelIndex big = node(*w, u8("big"));

    // At every paint of the tree during the fill: the row the view shows
    // under the node.
    struct RowsPainted : QObject
    {
        QTreeView* tree;
        QPersistentModelIndex node;
        bool filling = false;
        int paints = 0;
        QStringList below;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (filling && event->type() == QEvent::Paint) {
                ++paints;
                below << tree->indexBelow(node).data().toString();
            }
            return false;
        }
    } painted;
    painted.tree = tree;
    painted.node = big;
    tree->viewport()->installEventFilter(&painted);
    // The read takes a while, so that the window repaints meanwhile.
    StoreWatch watch;
    watch.onStatement = [&] {
        QMetaObject::invokeMethod(tree->viewport(), qOverload<>(&QWidget::update),
                                  Qt::QueuedConnection);
        QThread::msleep(200);
    };
    painted.filling = true;
    tree->expand(big);
    painted.filling = false;
    tree->viewport()->removeEventFilter(&painted);

    EXPECT_GT(painted.paints, 0);
    EXPECT_FALSE(painted.below.contains(u8("@"))) << painted.below.join(u',').toStdString();
    // Afterwards the threads are there, in their order, and the node is open.
    EXPECT_TRUE(tree->isExpanded(big));
    EXPECT_EQ(childCount(big), 300);
    EXPECT_EQ(tree->indexBelow(big), child(big, 0));
    EXPECT_EQ(key(child(big, 0)), u8("big@1"));
}

TEST_F(LogTreePaneTest, ANodeIsFilledOnceAndAMessageWithoutRepliesLosesItsExpander)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    auto w = shown();
    QModelIndex abc = node(*w, u8("abc"));

    StoreWatch watch;
    w->trvLog()->expand(abc);
    EXPECT_EQ(watch.statements, 1);
    // Closing a node does not discard its children, so opening it again finds it filled and runs
    // no query.
    w->trvLog()->collapse(abc);
    w->trvLog()->expand(abc);
    EXPECT_EQ(watch.statements, 1);
    EXPECT_EQ(childKeys(abc), QStringList{u8("abc@1")});

    // 2 answers 1 and has no reply of its own.
    QModelIndex reply = node(*w, u8("abc@1"));
    w->trvLog()->expand(reply);
    QModelIndex leaf = child(reply, 0);
    EXPECT_EQ(key(leaf), u8("abc@2"));
    EXPECT_EQ(childCount(leaf), 1); // the placeholder gives the expander
    w->trvLog()->expand(leaf);
    EXPECT_EQ(childCount(leaf), 0);
    // One statement each for the category, for message 1 and for message 2. The last finds no
    // reply, and that empty answer is what removes the placeholder.
    EXPECT_EQ(watch.statements, 3);
}

// The colours are set on the category alone. Message 2 hangs under message 1, so finding them
// there shows that they pass down more than one level.
TEST_F(LogTreePaneTest, ChildrenTakeTheColoursOfTheNodeTheyHangUnder)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    addMessage(u8("xyz"), 1, 0);
    auto w = shown();
    QModelIndex abc = node(*w, u8("abc"));
    w->logTree().model().setData(abc, QColor(0x00, 0xFF, 0x00), Qt::ForegroundRole);
    w->logTree().model().setData(abc, QColor(Qt::black), Qt::BackgroundRole);
    w->trvLog()->expand(abc);
    w->trvLog()->expand(node(*w, u8("abc@1")));
    for (const char* k : {"abc@1", "abc@2"}) {
        QModelIndex item = node(*w, u8(k));
        EXPECT_EQ(item.data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0xFF, 0x00)) << k;
        EXPECT_EQ(item.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::black)) << k;
    }
    // A node with no colours of its own leaves its children the tree's.
    QModelIndex xyz = node(*w, u8("xyz"));
    w->trvLog()->expand(xyz);
    EXPECT_FALSE(child(xyz, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(child(xyz, 0).data(Qt::BackgroundRole).isValid());
}

// The same call has two depths. On a category it opens one level and leaves the threads with their
// placeholders; on a message it goes down to the last reply.
TEST_F(LogTreePaneTest, ExpandBelowOpensAWholeThreadButOnlyTheThreadsOfACategory)
{
    // Thread 1: 2 answers 1, 3 answers 2, 4 answers 3; 5 also answers 1.
    // Thread 6 has a reply 7.
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    addMessage(u8("abc"), 3, 2);
    addMessage(u8("abc"), 4, 3);
    addMessage(u8("abc"), 5, 1);
    addMessage(u8("abc"), 6, 0);
    addMessage(u8("abc"), 7, 6);
    auto w = shown();

    // An invalid index, as when no node is selected, must be accepted and change nothing.
    w->ExpandBelow(QModelIndex());
    w->ExpandBelow(node(*w, u8("abc")));
    QModelIndex abc = node(*w, u8("abc"));
    EXPECT_TRUE(w->trvLog()->isExpanded(abc));
    EXPECT_EQ(childKeys(abc), (QStringList{u8("abc@1"), u8("abc@6")}));
    for (const char* k : {"abc@1", "abc@6"}) {
        EXPECT_FALSE(w->trvLog()->isExpanded(node(*w, u8(k)))) << k;
        EXPECT_TRUE(LogTreePane::isPlaceholder(child(node(*w, u8(k)), 0))) << k;
    }

    w->ExpandBelow(node(*w, u8("abc@1")));
    // Message 4 has no replies and yet counts as expanded, although it has no children left.
    for (const char* k : {"abc@1", "abc@2", "abc@3", "abc@4", "abc@5"})
        EXPECT_TRUE(w->trvLog()->isExpanded(node(*w, u8(k)))) << k;
    EXPECT_EQ(childKeys(node(*w, u8("abc@1"))), (QStringList{u8("abc@2"), u8("abc@5")}));
    EXPECT_EQ(childKeys(node(*w, u8("abc@3"))), QStringList{u8("abc@4")});
    EXPECT_EQ(childCount(node(*w, u8("abc@4"))), 0);
    // The other thread is left as it was.
    EXPECT_FALSE(w->trvLog()->isExpanded(node(*w, u8("abc@6"))));
}

TEST_F(LogTreePaneTest, AThreadNumberedZeroIsShownOnceAndExpandingBelowItEnds)
{
    // Its node number is 0, so its children would be the threads again.
    addMessage(u8("abc"), 0, 0);
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    auto w = shown();
    w->ExpandBelow(node(*w, u8("abc")));
    w->ExpandBelow(node(*w, u8("abc@0")));
    // Message 2 answers 1, so only 0 and 1 are threads. The list stays the same after the second
    // call, which shows that the threads were not added again under 0.
    EXPECT_EQ(childKeys(node(*w, u8("abc"))), (QStringList{u8("abc@0"), u8("abc@1")}));
    EXPECT_EQ(childCount(node(*w, u8("abc@0"))), 0);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

// Six threads are stored and the read breaks off after three. The three rows stay, and the error
// is reported once, with its number as the title of the box. The panel text, the wait panel and
// the cursor must be restored on this path just as after a full fill.
TEST_F(LogTreePaneTest, AFillThatFailsKeepsTheRowsReadShowsOneBoxAndIsNotRepeated)
{
    addThreads(u8("abc"), 6);
    auto w = shown();
    w->fileCountPanel()->setText(u8("before"));
    QModelIndex abc = node(*w, u8("abc"));

    StoreWatch watch;
    watch.interruptAfterRows = 3;
    w->trvLog()->expand(abc);
    EXPECT_EQ(childKeys(abc), (QStringList{u8("abc@1"), u8("abc@2"), u8("abc@3")}));
    ASSERT_EQ(m_boxes.shown().size(), 1);
    const ScriptedMessageBoxes::Shown& box = m_boxes.shown().front();
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_EQ(box.title, QString::number(EngineError::Interrupt));
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_EQ(w->fileCountPanel()->text(), u8("before"));
    EXPECT_FALSE(w->picWait()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A node whose fill failed counts as filled. Neither opening it again nor the direct call
    // below may run another statement, so the children stay at three and no second box appears.
    const int statements = watch.statements;
    w->trvLog()->collapse(abc);
    w->trvLog()->expand(abc);
    w->ExpandCategoryNode(abc);
    EXPECT_EQ(watch.statements, statements);
    EXPECT_EQ(childCount(abc), 3);
    EXPECT_EQ(m_boxes.shown().size(), 1);
}

TEST_F(LogTreePaneTest, StoreErrorsWhileBuildingOrShowingAreShownInTheErrorBox)
{
    addMessage(u8("abc"), 1, 0);
    auto w = shown();
    // The table is dropped only after the window has been built, so the two calls below each meet
    // a store error of their own and two boxes are expected.
    StoreDatabase->exec("DROP TABLE LOG");

    w->ShowMessage(u8("abc"), 1);
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
    w->BuildCategoryNodes();
    EXPECT_EQ(w->logTree().model().rowCount(), 0);
    ASSERT_EQ(m_boxes.shown().size(), 2);
    for (const ScriptedMessageBoxes::Shown& box : m_boxes.shown()) {
        // The conversion gives 0 for a title that is no number as well as for a plain 0; the flag
        // tells the two apart.
        bool numbered = false;
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        EXPECT_NE(box.title.toInt(&numbered), 0);
        EXPECT_TRUE(numbered) << box.title.toStdString();
        EXPECT_FALSE(box.text.isEmpty());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LogTreePaneTest, ACategoryHoldingAtBrowsesAndShowsItsMessages)
{
    addMessage(u8("a@b"), 1, 0, u8("top"));
    addMessage(u8("a@b"), 2, 1, u8("re"));
    addMessage(u8("a"), 1, 0, u8("other"));
    auto w = shown();

    QModelIndex ab = node(*w, u8("a@@b"));
    ASSERT_TRUE(ab.isValid());
    EXPECT_EQ(text(ab), u8("a@b"));
    w->ExpandBelow(ab);
    w->ExpandBelow(node(*w, u8("a@@b@1")));
    QModelIndex reply = node(*w, u8("a@@b@2"));
    ASSERT_TRUE(reply.isValid());
    EXPECT_EQ(text(reply), u8("2-re"));
    EXPECT_TRUE(w->trvLog()->isExpanded(reply));

    click(*w, reply, Qt::LeftButton);
    EXPECT_EQ(w->rtxLog()->toPlainText(),
              MessageText(*StoreDatabase, u8("a@b"), 2).value().replace(u8("\r\n"), u8("\n")));
    EXPECT_TRUE(w->rtxLog()->toPlainText().startsWith(u8("タイトル：re\n")));
}

TEST_F(LogTreePaneTest, ClickingANodeShowsItsMessageAndACategoryEmptiesThePane)
{
    addMessage(u8("abc"), 1, 0, u8("first"));
    addMessage(u8("abc"), 2, 0, u8("second"));
    auto w = shown();
    w->ExpandBelow(node(*w, u8("abc")));

    click(*w, node(*w, u8("abc@2")), Qt::LeftButton);
    EXPECT_TRUE(w->rtxLog()->toPlainText().startsWith(u8("タイトル：second\n")));
    click(*w, node(*w, u8("abc@1")), Qt::LeftButton);
    EXPECT_TRUE(w->rtxLog()->toPlainText().startsWith(u8("タイトル：first\n")));
    // A new message replaces the earlier text and is not appended to it.
    EXPECT_FALSE(w->rtxLog()->toPlainText().contains(u8("second")));
    click(*w, node(*w, u8("abc")), Qt::LeftButton);
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
}

// The menu needs three things together: the click lies on the selected node, that node is a
// message, and the window is not busy. Whatever the outcome, the right click must leave the
// current node and the selection alone.
TEST_F(LogTreePaneTest, TheNodeMenuPopsUpOnlyOnTheSelectedMessageNodeAndSelectsNothing)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 0);
    auto w = shown();
    w->ExpandBelow(node(*w, u8("abc")));
    QTreeView* tree = w->trvLog();

    struct Case
    {
        const char* name;
        const char* selected; // the key of the node selected first
        const char* clicked;  // the key of the node right-clicked, none for empty space
        bool busy;
        bool menu;
    };
    const Case cases[] = {
        {"selected message node", "abc@1", "abc@1", false, true},
        {"node not selected", "abc@1", "abc@2", false, false},
        {"selected category node", "abc", "abc", false, false},
        {"empty space", "abc@1", nullptr, false, false},
        {"busy", "abc@1", "abc@1", true, false},
    };
    for (const Case& c : cases) {
        QModelIndex selected = node(*w, u8(c.selected));
        tree->setCurrentIndex(selected);
        // Takes away any focus left by the case before, so that the state of the menu item checked
        // below comes from this click.
        tree->clearFocus();
        w->setBusy(c.busy);
        // Expects the tree as shown() sizes it, 300 by 400: the point lies inside it but well
        // below the three rows.
        const QPoint at =
            c.clicked ? tree->visualRect(node(*w, u8(c.clicked))).center() : QPoint(150, 390);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(w->mnuNode()->isVisible(), c.menu) << c.name;
        EXPECT_EQ(tree->currentIndex(), selected) << c.name;
        EXPECT_EQ(tree->selectionModel()->selectedIndexes(), QModelIndexList{selected}) << c.name;
        if (c.menu) {
            // Offered from the tree, the item is enabled.
            EXPECT_TRUE(menuItem(w, "mnuN", 0)->isEnabled());
            // The menu must be closed again, or the next case would find it visible without having
            // opened it.
            w->mnuNode()->hide();
        }
        w->setBusy(false);
    }
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
}

TEST_F(LogTreePaneTest, BothContextMenusExtractThePostersMessages)
{
    addMessage(u8("abc"), 1, 0, u8("first"));
    addMessage(u8("abc"), 2, 1, u8("second"));
    addMessage(u8("abc"), 3, 0, u8("no poster"));
    addMessage(u8("xyz"), 4, 0, u8("other"));
    addMessage(u8("xyz"), 5, 0, u8("empty poster"));
    StoreDatabase->exec("UPDATE LOG SET USER = CASE LNO WHEN 1 THEN 'ＡＢＣ' WHEN 2 THEN 'abc'"
                        " WHEN 4 THEN 'ABC' WHEN 5 THEN '' END");
    auto w = shown();
    w->ExpandBelow(node(*w, u8("abc")));
    w->ExpandBelow(node(*w, u8("xyz")));
    QTreeView* tree = w->trvLog();
    QLabel* info = named<QLabel>(w.get(), "Info");
    QMenu* listMenu = named<QMenu>(w.get(), "mnuSerach");

    // After each menu's own items, apart.
    const QList<QAction*> nodeItems = w->mnuNode()->actions();
    ASSERT_EQ(nodeItems.size(), 3);
    EXPECT_EQ(nodeItems[0], menuItem(w, "mnuN", 0));
    EXPECT_TRUE(nodeItems[1]->isSeparator());
    EXPECT_EQ(nodeItems[2], w->posterItemOfNode());
    EXPECT_EQ(listMenu->actions().last(), w->posterItemOfList());
    EXPECT_TRUE(listMenu->actions()[listMenu->actions().size() - 2]->isSeparator());
    EXPECT_EQ(listMenu->actions()[0], menuItem(w, "mnuS", 0));
    for (QAction* item : {w->posterItemOfNode(), w->posterItemOfList()})
        EXPECT_EQ(item->text(), u8("この投稿者のメッセージを抽出"));

    // The tree's menu on a message node: offered only where there is a
    // poster.
    const auto nodeMenu = [&](const char* key) {
        const QModelIndex selected = node(*w, u8(key));
        tree->setCurrentIndex(selected);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {},
                          tree->visualRect(selected).center());
        EXPECT_TRUE(w->mnuNode()->isVisible()) << key;
        const bool enabled = w->posterItemOfNode()->isEnabled();
        w->mnuNode()->hide();
        return enabled;
    };
    EXPECT_FALSE(nodeMenu("abc@3"));
    EXPECT_FALSE(nodeMenu("xyz@5"));
    EXPECT_TRUE(nodeMenu("abc@1"));
    w->posterItemOfNode()->trigger();
    const auto numbers = [&] {
        QStringList found;
        for (int row = 0; row < w->extractionList().rowCount(); ++row)
            found << w->extractionList().text(row, NumberColumn).trimmed();
        return found.join(u' ');
    };
    EXPECT_EQ(numbers(), u8("1 2 4"));
    EXPECT_EQ(info->text(), u8("投稿者「ＡＢＣ」で抽出しました"));
    EXPECT_EQ(w->fileCountPanel()->text(), u8("3件抽出"));

    // The list's menu, for its current row.
    const auto listItemEnabled = [&] {
        QTest::mouseClick(w->lsvLog()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_TRUE(listMenu->isVisible());
        const bool enabled = w->posterItemOfList()->isEnabled();
        listMenu->hide();
        return enabled;
    };
    EXPECT_FALSE(listItemEnabled()); // no current row
    w->lsvLog()->setCurrentIndex(w->extractionList().item(2));
    EXPECT_TRUE(listItemEnabled());
    w->posterItemOfList()->trigger();
    EXPECT_EQ(info->text(), u8("投稿者「ABC」で抽出しました"));
    EXPECT_EQ(numbers(), u8("1 2 4"));

    // While a command runs, both are off and refused.
    w->setBusy(true);
    emit w->mnuNode()->aboutToShow();
    EXPECT_FALSE(w->posterItemOfNode()->isEnabled());
    EXPECT_FALSE(w->posterItemOfList()->isEnabled());
    w->showPosterExtraction(u8("nobody"));
    EXPECT_EQ(info->text(), u8("投稿者「ABC」で抽出しました"));
    w->setBusy(false);
    w->showPosterExtraction(u8("nobody"));
    EXPECT_EQ(info->text(), u8("投稿者「nobody」で抽出しました"));
    EXPECT_EQ(w->fileCountPanel()->text(), u8("0件抽出"));
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(LogTreePaneTest, CtrlEExpandsBelowTheSelectedNodeOnlyWhileTheTreeHasTheFocus)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    addMessage(u8("abc"), 3, 2);
    auto w = shown();
    w->activateWindow();
    // Key shortcuts act only in the active window, so without this wait the first check would pass
    // for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->trvLog()->expand(node(*w, u8("abc")));
    w->trvLog()->setCurrentIndex(node(*w, u8("abc@1")));

    w->rtxLog()->setFocus();
    // The key goes to the window both times; only the child widget that holds the focus differs.
    QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(w->trvLog()->isExpanded(node(*w, u8("abc@1"))));

    w->trvLog()->setFocus();
    QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(w->trvLog()->isExpanded(node(*w, u8("abc@1"))));
    ASSERT_TRUE(node(*w, u8("abc@2")).isValid());
    EXPECT_TRUE(w->trvLog()->isExpanded(node(*w, u8("abc@2"))));
    EXPECT_EQ(childCount(node(*w, u8("abc@3"))), 0);
}

// The wait panel is shown for the expansion and hidden at its end, also
// when nothing was left to fill.
TEST_F(LogTreePaneTest, CtrlEHidesTheWaitPanelAgainOnANodeAlreadyFilled)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    auto w = shown();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTreeView* tree = w->trvLog();
    tree->expand(node(*w, u8("abc")));
    tree->expand(node(*w, u8("abc@1")));
    tree->setFocus();
    for (const char* k : {"abc", "abc@1", "abc@2"}) {
        tree->setCurrentIndex(node(*w, u8(k)));
        PaintCount panelPaints(w->picWait());
        QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
        EXPECT_GT(panelPaints.count, 0) << k;
        EXPECT_FALSE(w->picWait()->isVisible()) << k;
    }
    EXPECT_TRUE(tree->isExpanded(node(*w, u8("abc@2"))));
}

TEST_F(LogTreePaneTest, TheModelStaysSoundThroughFillsAndRebuilds)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    addMessage(u8("abc"), 3, 2);
    addMessage(u8("abc"), 4, 1);
    addMessage(u8("xyz"), 1, 0, u8("one"));
    // Stored out of their order: the threads are still listed by number.
    addMessage(u8("xyz"), 5, 0, u8("five"));
    addMessage(u8("xyz"), 2, 0, u8("two"));
    auto w = shown();
    // Follows the model's signals from here on and aborts at the first inconsistent one, so the
    // fills, the recolouring and the final rebuild are all checked even where no expectation
    // stands beside them.
    QAbstractItemModelTester tester(&w->logTree().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    w->trvLog()->expand(node(*w, u8("abc")));
    w->trvLog()->expand(node(*w, u8("xyz")));
    EXPECT_EQ(childKeys(node(*w, u8("xyz"))), (QStringList{u8("xyz@1"), u8("xyz@2"), u8("xyz@5")}));
    EXPECT_EQ(text(node(*w, u8("xyz@2"))), u8("2-two"));
    EXPECT_EQ(text(node(*w, u8("xyz@5"))), u8("5-five"));
    w->ExpandBelow(node(*w, u8("abc@1")));
    EXPECT_EQ(childKeys(node(*w, u8("abc@1"))), (QStringList{u8("abc@2"), u8("abc@4")}));
    EXPECT_EQ(childCount(node(*w, u8("abc@3"))), 0);
    // Keys of placeholders find them until their node is filled.
    EXPECT_TRUE(LogTreePane::isPlaceholder(node(*w, u8("xyz@1@"))));
    // Message 1 of abc has been filled, so its placeholder is gone and its key must no longer find
    // anything.
    EXPECT_FALSE(node(*w, u8("abc@1@")).isValid());
    // New pictures and colours for every node.
    w->logTree().applyImages(IconSet::imlTrvL());
    frmHMR::SetTreeForeColor(w->trvLog(), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(node(*w, u8("abc@3")).data(Qt::ForegroundRole).value<QColor>(),
              QColor(0x00, 0xFF, 0x00));
    w->BuildCategoryNodes();
    EXPECT_EQ(w->logTree().model().rowCount(), 2);
}

TEST_F(LogTreePaneTest, ACategoryOfManyThreadsComesInRangesAsItsEndIsScrolledToOrRevealed)
{
    constexpr int Threads = 12000;
    addThreads(u8("big"), Threads);
    // A category after it: the end of the scroll range is not big's end.
    addMessage(u8("zzz"), 1, 0);
    auto w = shown();
    QAbstractItemModelTester tester(&w->logTree().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView* tree = w->trvLog();
    const QModelIndex big = node(*w, u8("big"));
    tree->expand(big);
    const int first = childCount(big);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, Threads);
    EXPECT_EQ(text(child(big, first - 1)), QStringLiteral("%1-t%1").arg(first));

    // Scrolling to the last row read brings in the next range, each time.
    for (int shown = first; shown < Threads;) {
        tree->scrollTo(child(big, shown - 1));
        QCoreApplication::processEvents();
        ASSERT_GT(childCount(big), shown);
        shown = childCount(big);
    }
    QStringList expected;
    for (int n = 1; n <= Threads; ++n)
        expected << QStringLiteral("big@%1").arg(n);
    EXPECT_EQ(childKeys(big), expected);
    EXPECT_FALSE(w->logTree().model().canFetchMore(big));

    // A thread past the range read is found by a reveal.
    w->BuildCategoryNodes();
    w->RevealInTree(u8("big"), Threads - 1);
    EXPECT_EQ(key(tree->currentIndex()), QStringLiteral("big@%1").arg(Threads - 1));
    EXPECT_EQ(key(child(node(*w, u8("big")), Threads - 2)),
              QStringLiteral("big@%1").arg(Threads - 1));
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(LogTreePaneTest, ExpandBelowADeepChainOpensEveryLevelInLinearTime)
{
    // Threads whose every reply answers the one before: 200 and 1600 levels.
    // Guards against laying the tree out once per level opened, which makes
    // the work grow with the square of the depth.
    constexpr int Short = 200;
    constexpr int Depth = 1600;
    StoreDatabase->exec("BEGIN");
    for (int n = 1; n <= Depth; ++n) {
        addMessage(u8("deep"), n, n - 1, u8("re"));
        if (n <= Short)
            addMessage(u8("short"), n, n - 1, u8("re"));
    }
    StoreDatabase->exec("COMMIT");
    auto w = shown();
    const auto category = [](int depth) { return depth == Short ? u8("short") : u8("deep"); };

    const double expandGrowth = hmr::test::growthOf(
        [&](int depth) {
            w->BuildCategoryNodes();
            w->trvLog()->expand(node(*w, category(depth)));
            w->ExpandBelow(node(*w, category(depth) + u8("@1")));
            QCoreApplication::processEvents(); // the layout and the paint
        },
        Short, Depth);
    for (const int n : {1, 2, Depth / 2, Depth - 1, Depth})
        EXPECT_TRUE(w->trvLog()->isExpanded(node(*w, u8("deep@%1").arg(n)))) << n;
    EXPECT_EQ(childCount(node(*w, u8("deep@%1").arg(Depth))), 0);
    // Eight times the depth: about eight times the work, not sixty-four.
    EXPECT_LT(expandGrowth, 24.0);

    // The reveal of the deepest message from a fresh tree as well.
    const double revealGrowth = hmr::test::growthOf(
        [&](int depth) {
            w->BuildCategoryNodes();
            w->RevealInTree(category(depth), depth);
            QCoreApplication::processEvents();
        },
        Short, Depth);
    EXPECT_EQ(key(w->logTree().selectedNode()), u8("deep@%1").arg(Depth));
    EXPECT_LT(revealGrowth, 24.0);
}

TEST_F(LogTreePaneTest, ADeepReplyIsReadWholeByScrollingSideways)
{
    // A reply 30 levels down with a long title.
    const QString title = u8("とても長い題名の返信です、最後まで読めるはずです");
    for (int n = 1; n <= 30; ++n)
        addMessage(u8("abc"), n, n - 1, n == 30 ? title : u8("re"));
    auto w = shown();
    w->trvLog()->expand(node(*w, u8("abc")));
    w->ExpandBelow(node(*w, u8("abc@1")));
    QCoreApplication::processEvents();

    QTreeView* tree = w->trvLog();
    const QModelIndex deepest = node(*w, u8("abc@30"));
    EXPECT_EQ(tree->textElideMode(), Qt::ElideNone);
    // The column holds the deepest row's whole text at its indentation.
    const int needed = tree->visualRect(deepest).left() + tree->horizontalScrollBar()->value() +
                       tree->sizeHintForIndex(deepest).width();
    EXPECT_GE(tree->columnWidth(0), needed);
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
    tree->scrollTo(deepest);
    tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
    EXPECT_LE(tree->visualRect(deepest).left() + tree->sizeHintForIndex(deepest).width(),
              tree->viewport()->width());
    // Collapsed again, the column keeps its width; a rebuild fits it anew.
    w->BuildCategoryNodes();
    // After the rebuild only the category row is left, so the column must have become narrower
    // than the deep reply needed.
    EXPECT_LT(tree->columnWidth(0), needed);
}

// A node reached with the arrow keys, or revealed from the list, has its
// text in view, however deep it lies; moving back up brings the shallow
// nodes' texts back.
TEST_F(LogTreePaneTest, TheCurrentNodesTextIsScrolledIntoViewSideways)
{
    constexpr int Depth = 300;
    StoreDatabase->exec("BEGIN");
    for (int n = 1; n <= Depth; ++n)
        addMessage(u8("deep"), n, n - 1, u8("返信その%1").arg(n));
    StoreDatabase->exec("COMMIT");
    auto w = shown();
    QTreeView* tree = w->trvLog();
    const auto textInView = [&](const QModelIndex& item) {
        const QRect cell = tree->visualRect(item);
        const QRect text(cell.topLeft(),
                         QSize(tree->sizeHintForIndex(item).width(), cell.height()));
        return cell.isValid() && tree->viewport()->rect().contains(text);
    };

    tree->expand(node(*w, u8("deep")));
    w->ExpandBelow(node(*w, u8("deep@1")));
    tree->setFocus();
    tree->setCurrentIndex(node(*w, u8("deep")));
    for (int n = 1; n <= Depth; ++n) {
        QTest::keyClick(tree, Qt::Key_Down);
        ASSERT_EQ(tree->currentIndex(), node(*w, u8("deep@%1").arg(n)));
        if (n % 50 == 0 || n == Depth) {
            EXPECT_TRUE(textInView(tree->currentIndex())) << n;
        }
    }
    EXPECT_GT(tree->horizontalScrollBar()->value(), 0);
    for (int n = Depth - 1; n >= 1; --n)
        QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(tree->currentIndex(), node(*w, u8("deep@1")));
    EXPECT_TRUE(textInView(tree->currentIndex()));

    w->BuildCategoryNodes();
    w->RevealInTree(u8("deep"), Depth);
    EXPECT_TRUE(textInView(node(*w, u8("deep@%1").arg(Depth))));
}

// Moving with the keys shows messages as a click does, unlike a selection made by code. Return and
// keypad Enter are different key codes and both are used here.
TEST_F(LogTreePaneTest, KeysMoveTheCurrentNodeAndShowItsMessageAndEnterOpensAndCloses)
{
    addMessage(u8("abc"), 1, 0, u8("first"));
    addMessage(u8("abc"), 2, 0, u8("second"));
    addMessage(u8("abc"), 3, 2, u8("reply"));
    auto w = shown();
    QTreeView* tree = w->trvLog();
    tree->setFocus();
    tree->setCurrentIndex(node(*w, u8("abc")));

    // Enter opens the category, and Down reaches its first thread.
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_TRUE(tree->isExpanded(node(*w, u8("abc"))));
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentIndex(), node(*w, u8("abc@1")));
    EXPECT_TRUE(w->rtxLog()->toPlainText().startsWith(u8("タイトル：first\n")));
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_TRUE(w->rtxLog()->toPlainText().startsWith(u8("タイトル：second\n")));

    // Enter on a thread fills and opens it, a second Enter closes it.
    QTest::keyClick(tree, Qt::Key_Enter);
    EXPECT_TRUE(tree->isExpanded(node(*w, u8("abc@2"))));
    EXPECT_EQ(childKeys(node(*w, u8("abc@2"))), QStringList{u8("abc@3")});
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_FALSE(tree->isExpanded(node(*w, u8("abc@2"))));

    // Up to the category shows the empty pane, as a click on it does.
    QTest::keyClick(tree, Qt::Key_Home);
    EXPECT_EQ(tree->currentIndex(), node(*w, u8("abc")));
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
}

// The main window's tree, into which messages are revealed.
class RevealTest : public testing::Test
{
protected:
    void SetUp() override
    {
        store.open();
        // abc: 1 <- 2 <- 3 <- 4 <- 5; 7 answers 6, which has no row.
        const int rows[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {7, 6}, {8, 0}};
        for (const auto& r : rows)
            StoreDatabase->cached("INSERT INTO LOG (CAT, LNO, RES) VALUES ('abc', ?1, ?2)")
                .bind(1, r[0])
                .bind(2, r[1])
                .run();
        window = std::make_unique<frmHMR>(
            boxes, std::make_unique<QSettings>(settingsDir.filePath(QStringLiteral("h.ini")),
                                               QSettings::IniFormat));
        window->BuildCategoryNodes();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Counts nodes being opened, whether or not a query was needed. It is connected after the
        // window is shown, so only the tests' own actions count.
        QObject::connect(window->trvLog(), &QTreeView::expanded, [this] { ++fills; });
    }
    void reveal(qint32 number, const QString& category = QStringLiteral("abc"))
    {
        window->logTree().RevealInTree(category, number);
    }
    QModelIndex node(const char* key) const { return window->logTree().node(u8(key)); }
    bool expanded(const char* key) const { return window->trvLog()->isExpanded(node(key)); }
    QString selectedKey() const
    {
        const QModelIndexList selected = tree()->selectionModel()->selectedIndexes();
        // An empty result means that nothing is selected or that more than one node is.
        return selected.size() == 1 ? LogTreePane::nodeKey(selected[0]) : QString();
    }
    QTreeView* tree() const { return window->trvLog(); }

    TempStore store;
    QTemporaryDir settingsDir;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<frmHMR> window;
    int fills = 0;
};

TEST_F(RevealTest, AReplyDeepInACollapsedCategoryIsOpenedToAndSelected)
{
    reveal(5);
    EXPECT_EQ(selectedKey(), u8("abc@5"));
    EXPECT_EQ(tree()->currentIndex(), node("abc@5"));
    // The path from the category down is opened, and the revealed message itself is opened as
    // well.
    for (const char* key : {"abc", "abc@1", "abc@2", "abc@3", "abc@4", "abc@5"})
        EXPECT_TRUE(expanded(key)) << key;
    EXPECT_FALSE(expanded("abc@8"));
    const QRect shown = tree()->visualRect(node("abc@5"));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(tree()->viewport()->rect().intersects(shown));
    // Selecting by code is no click: the message pane shows nothing.
    EXPECT_TRUE(window->rtxLog()->toPlainText().isEmpty());
}

TEST_F(RevealTest, ANodeAlreadyThereIsSelectedWithoutAQueryOrExpansion)
{
    // The first reveal fills and opens the path. Collapsing message 2 and clearing the selection
    // then leaves a node that exists but is closed and unselected.
    reveal(2);
    tree()->collapse(node("abc@2"));
    tree()->clearSelection();
    int statements = 0;
    StoreDatabase->watchStatements([&](Database::StatementEvent event, const char*) {
        if (event == Database::StatementEvent::Started)
            ++statements;
    });
    // The first reveal has already raised the counter, so only the difference matters.
    const int fillsBefore = fills;
    reveal(2);
    // The callback refers to a local variable, so it is removed before the test ends.
    StoreDatabase->watchStatements({});
    EXPECT_EQ(statements, 0);
    EXPECT_EQ(fills, fillsBefore);
    EXPECT_FALSE(expanded("abc@2"));
    EXPECT_EQ(selectedKey(), u8("abc@2"));
}

TEST_F(RevealTest, BrokenChainsEndAtTheCategoryAndAMissingCategorySelectsNothing)
{
    // Message 7 answers 6, which is not stored, so no path leads from the category to 7 and the
    // category itself is selected instead.
    reveal(7);
    EXPECT_EQ(selectedKey(), u8("abc"));
    // Without this the category would still be selected, and the check for a missing one could not
    // tell that nothing was chosen.
    tree()->clearSelection();
    reveal(1, u8("nowhere"));
    EXPECT_TRUE(selectedKey().isEmpty());
}

} // namespace
