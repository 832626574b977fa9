#include "ui/LogTreePane.h"

#include "browse/MessageView.h"
#include "core/MessageBoxes.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"
#include "ui/ExtractionListPane.h"
#include "ui/WaitPanel.h"
#include "ui/frmHMR.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace hmr;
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
    StoreWatch()
    {
        StoreDatabase->watchStatements(
            [this](Database::StatementEvent event, const char*) { seen(event); });
    }
    ~StoreWatch() { StoreDatabase->watchStatements({}); }
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    int statements = 0;
    int rows = 0;
    int interruptAfterRows = -1;
    std::function<void()> onStatement;

private:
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
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

class LogTreePaneTest : public testing::Test
{
protected:
    void SetUp() override { m_store.open(); }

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

    void addMessage(const QString& category, int number, int res, const QString& title = {})
    {
        Statement& insert = StoreDatabase->cached(
            "INSERT INTO LOG (CAT, LNO, RES, TITLE, DATE) VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.bind(1, category).bind(2, number).bind(3, res).bind(4, title);
        insert.bind(5, QStringLiteral("2000-10-24 09:05:00")).run();
    }
    void addThreads(const QString& category, int count)
    {
        StoreDatabase->exec("BEGIN");
        for (int n = 1; n <= count; ++n)
            addMessage(category, n, 0, QStringLiteral("t%1").arg(n));
        StoreDatabase->exec("COMMIT");
    }

    static QString key(const QTreeWidgetItem* node) { return LogTreePane::nodeKey(node); }
    static QStringList childKeys(const QTreeWidgetItem* node)
    {
        QStringList keys;
        for (int i = 0; i < node->childCount(); ++i)
            keys << key(node->child(i));
        return keys;
    }
    QTreeWidgetItem* node(frmHMR& w, const QString& k) { return w.logTree().node(k); }

    // A click of the button at the centre of the node's row.
    static void click(frmHMR& w, QTreeWidgetItem* item, Qt::MouseButton button)
    {
        QTreeWidget* tree = w.trvLog();
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
};

TEST_F(LogTreePaneTest, BuildingAnEmptyStoreEmptiesTreeListAndPane)
{
    addMessage(QStringLiteral("abc"), 1, 0);
    auto w = shown();
    ASSERT_EQ(w->trvLog()->topLevelItemCount(), 1);
    ExtractionRows row;
    row.append({"abc", 1, "row", {}, {}, 0});
    w->extractionList().SetRows(row);
    w->rtxLog()->setPlainText(QStringLiteral("text"));

    StoreDatabase->exec("DELETE FROM LOG");
    w->BuildCategoryNodes();
    EXPECT_EQ(w->trvLog()->topLevelItemCount(), 0);
    EXPECT_EQ(w->extractionList().rowCount(), 0);
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
    EXPECT_EQ(w->logTree().node(QStringLiteral("abc")), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LogTreePaneTest, CategoryNodesShowAliasesAndKeepTheCategoryInKeys)
{
    addMessage(u8("abc"), 12, 0, u8("題"));
    addMessage(u8("xyz"), 1, 0);
    StoreDatabase->exec("INSERT INTO CAT (NAME, ALIAS) VALUES ('abc', 'エービーシー')");
    auto w = shown();

    ASSERT_EQ(w->trvLog()->topLevelItemCount(), 2);
    QTreeWidgetItem* abc = w->trvLog()->topLevelItem(0);
    EXPECT_EQ(abc->text(0), u8("エービーシー"));
    EXPECT_EQ(key(abc), u8("abc"));
    EXPECT_EQ(abc->data(0, LogTreePane::NumberRole), QVariant(0));
    EXPECT_EQ(w->trvLog()->topLevelItem(1)->text(0), u8("xyz"));
    // One placeholder child, not yet filled.
    ASSERT_EQ(abc->childCount(), 1);
    EXPECT_EQ(abc->child(0)->text(0), u8("@"));
    EXPECT_EQ(key(abc->child(0)), u8("abc@"));
    EXPECT_TRUE(LogTreePane::isPlaceholder(abc->child(0)));
    EXPECT_FALSE(abc->isExpanded());

    abc->setExpanded(true);
    ASSERT_EQ(childKeys(abc), QStringList{u8("abc@12")});
    QTreeWidgetItem* message = abc->child(0);
    EXPECT_EQ(message->text(0), u8("12-題"));
    EXPECT_EQ(LogTreePane::nodeNumber(message), 12);
    EXPECT_EQ(childKeys(message), QStringList{u8("abc@12@")});
    EXPECT_EQ(node(*w, u8("abc@12")), message);
}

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
    watch.onStatement = [&] {
        panelDuringQuery = w->picWait()->isVisible();
        panelPaintedBeforeQuery = panelPaints.count > 0;
    };
    QObject::connect(w->trvLog()->model(), &QAbstractItemModel::rowsInserted, w.get(),
                     [&] { marksWhileAdding = w->fileCountPanel()->text(); });

    QTreeWidgetItem* big = node(*w, u8("big"));
    big->setExpanded(true);
    EXPECT_EQ(big->childCount(), 250);
    EXPECT_EQ(key(big->child(249)), u8("big@250"));
    EXPECT_TRUE(panelDuringQuery);
    EXPECT_TRUE(panelPaintedBeforeQuery);
    EXPECT_EQ(marksWhileAdding, u8("||"));
    EXPECT_EQ(w->fileCountPanel()->text(), u8("3/7"));
    EXPECT_FALSE(w->picWait()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(LogTreePaneTest, ANodeIsFilledOnceAndAMessageWithoutRepliesLosesItsExpander)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    auto w = shown();
    QTreeWidgetItem* abc = node(*w, u8("abc"));

    StoreWatch watch;
    abc->setExpanded(true);
    EXPECT_EQ(watch.statements, 1);
    abc->setExpanded(false);
    abc->setExpanded(true);
    EXPECT_EQ(watch.statements, 1);
    EXPECT_EQ(childKeys(abc), QStringList{u8("abc@1")});

    // 2 answers 1 and has no reply of its own.
    QTreeWidgetItem* reply = node(*w, u8("abc@1"));
    reply->setExpanded(true);
    QTreeWidgetItem* leaf = reply->child(0);
    EXPECT_EQ(key(leaf), u8("abc@2"));
    EXPECT_EQ(leaf->childCount(), 1); // the placeholder gives the expander
    leaf->setExpanded(true);
    EXPECT_EQ(leaf->childCount(), 0);
    EXPECT_EQ(watch.statements, 3);
}

TEST_F(LogTreePaneTest, ChildrenTakeTheColoursOfTheNodeTheyHangUnder)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    addMessage(u8("xyz"), 1, 0);
    auto w = shown();
    QTreeWidgetItem* abc = node(*w, u8("abc"));
    abc->setForeground(0, QColor(0x00, 0xFF, 0x00));
    abc->setBackground(0, QColor(Qt::black));
    abc->setExpanded(true);
    node(*w, u8("abc@1"))->setExpanded(true);
    for (const char* k : {"abc@1", "abc@2"}) {
        QTreeWidgetItem* item = node(*w, u8(k));
        EXPECT_EQ(item->foreground(0).color(), QColor(0x00, 0xFF, 0x00)) << k;
        EXPECT_EQ(item->background(0).color(), QColor(Qt::black)) << k;
    }
    // A node with no colours of its own leaves its children the tree's.
    QTreeWidgetItem* xyz = node(*w, u8("xyz"));
    xyz->setExpanded(true);
    EXPECT_FALSE(xyz->child(0)->data(0, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(xyz->child(0)->data(0, Qt::BackgroundRole).isValid());
}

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

    w->ExpandBelow(nullptr);
    w->ExpandBelow(node(*w, u8("abc")));
    QTreeWidgetItem* abc = node(*w, u8("abc"));
    EXPECT_TRUE(abc->isExpanded());
    EXPECT_EQ(childKeys(abc), (QStringList{u8("abc@1"), u8("abc@6")}));
    for (const char* k : {"abc@1", "abc@6"}) {
        EXPECT_FALSE(node(*w, u8(k))->isExpanded()) << k;
        EXPECT_TRUE(LogTreePane::isPlaceholder(node(*w, u8(k))->child(0))) << k;
    }

    w->ExpandBelow(node(*w, u8("abc@1")));
    for (const char* k : {"abc@1", "abc@2", "abc@3", "abc@4", "abc@5"})
        EXPECT_TRUE(node(*w, u8(k))->isExpanded()) << k;
    EXPECT_EQ(childKeys(node(*w, u8("abc@1"))), (QStringList{u8("abc@2"), u8("abc@5")}));
    EXPECT_EQ(childKeys(node(*w, u8("abc@3"))), QStringList{u8("abc@4")});
    EXPECT_EQ(node(*w, u8("abc@4"))->childCount(), 0);
    // The other thread is left as it was.
    EXPECT_FALSE(node(*w, u8("abc@6"))->isExpanded());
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
    EXPECT_EQ(childKeys(node(*w, u8("abc"))), (QStringList{u8("abc@0"), u8("abc@1")}));
    EXPECT_EQ(node(*w, u8("abc@0"))->childCount(), 0);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(LogTreePaneTest, AFillThatFailsKeepsTheRowsReadShowsOneBoxAndIsNotRepeated)
{
    addThreads(u8("abc"), 6);
    auto w = shown();
    w->fileCountPanel()->setText(u8("before"));
    QTreeWidgetItem* abc = node(*w, u8("abc"));

    StoreWatch watch;
    watch.interruptAfterRows = 3;
    abc->setExpanded(true);
    EXPECT_EQ(childKeys(abc), (QStringList{u8("abc@1"), u8("abc@2"), u8("abc@3")}));
    ASSERT_EQ(m_boxes.shown().size(), 1);
    const ScriptedMessageBoxes::Shown& box = m_boxes.shown().front();
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_EQ(box.title, QString::number(EngineError::Interrupt));
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_EQ(w->fileCountPanel()->text(), u8("before"));
    EXPECT_FALSE(w->picWait()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const int statements = watch.statements;
    abc->setExpanded(false);
    abc->setExpanded(true);
    w->ExpandCategoryNode(abc);
    EXPECT_EQ(watch.statements, statements);
    EXPECT_EQ(abc->childCount(), 3);
    EXPECT_EQ(m_boxes.shown().size(), 1);
}

TEST_F(LogTreePaneTest, StoreErrorsWhileBuildingOrShowingAreShownInTheErrorBox)
{
    addMessage(u8("abc"), 1, 0);
    auto w = shown();
    StoreDatabase->exec("DROP TABLE LOG");

    w->ShowMessage(u8("abc"), 1);
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
    w->BuildCategoryNodes();
    EXPECT_EQ(w->trvLog()->topLevelItemCount(), 0);
    ASSERT_EQ(m_boxes.shown().size(), 2);
    for (const ScriptedMessageBoxes::Shown& box : m_boxes.shown()) {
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

    QTreeWidgetItem* ab = node(*w, u8("a@@b"));
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->text(0), u8("a@b"));
    w->ExpandBelow(ab);
    w->ExpandBelow(node(*w, u8("a@@b@1")));
    QTreeWidgetItem* reply = node(*w, u8("a@@b@2"));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->text(0), u8("2-re"));
    EXPECT_TRUE(reply->isExpanded());

    click(*w, reply, Qt::LeftButton);
    EXPECT_EQ(w->rtxLog()->toPlainText(),
              MessageText(*StoreDatabase, u8("a@b"), 2).replace(u8("\r\n"), u8("\n")));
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
    EXPECT_FALSE(w->rtxLog()->toPlainText().contains(u8("second")));
    click(*w, node(*w, u8("abc")), Qt::LeftButton);
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
}

TEST_F(LogTreePaneTest, TheNodeMenuPopsUpOnlyOnTheSelectedMessageNodeAndSelectsNothing)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 0);
    auto w = shown();
    w->ExpandBelow(node(*w, u8("abc")));
    QTreeWidget* tree = w->trvLog();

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
        QTreeWidgetItem* selected = node(*w, u8(c.selected));
        tree->setCurrentItem(selected);
        tree->clearFocus();
        w->setBusy(c.busy);
        const QPoint at =
            c.clicked ? tree->visualItemRect(node(*w, u8(c.clicked))).center() : QPoint(150, 390);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(w->mnuNode()->isVisible(), c.menu) << c.name;
        EXPECT_EQ(tree->currentItem(), selected) << c.name;
        EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{selected}) << c.name;
        if (c.menu) {
            // Offered from the tree, the item is enabled.
            EXPECT_TRUE(w->mnuN()[0]->isEnabled());
            w->mnuNode()->hide();
        }
        w->setBusy(false);
    }
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
}

TEST_F(LogTreePaneTest, CtrlEExpandsBelowTheSelectedNodeOnlyWhileTheTreeHasTheFocus)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("abc"), 2, 1);
    addMessage(u8("abc"), 3, 2);
    auto w = shown();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    node(*w, u8("abc"))->setExpanded(true);
    w->trvLog()->setCurrentItem(node(*w, u8("abc@1")));

    w->rtxLog()->setFocus();
    QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(node(*w, u8("abc@1"))->isExpanded());

    w->trvLog()->setFocus();
    QTest::keyClick(w.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(node(*w, u8("abc@1"))->isExpanded());
    ASSERT_NE(node(*w, u8("abc@2")), nullptr);
    EXPECT_TRUE(node(*w, u8("abc@2"))->isExpanded());
    EXPECT_EQ(node(*w, u8("abc@3"))->childCount(), 0);
}

TEST_F(LogTreePaneTest, LoadBuildsTheTreeAndRegistersTheCategoriesBeforeItsOffer)
{
    addMessage(u8("abc"), 1, 0);
    addMessage(u8("xyz"), 1, 0);
    auto w = window();
    w->Load();
    EXPECT_EQ(w->trvLog()->topLevelItemCount(), 2);
    EXPECT_TRUE(m_boxes.shown().isEmpty()); // a tree with nodes is offered no import
    Statement names = StoreDatabase->prepare(QStringLiteral("SELECT NAME FROM CAT ORDER BY NAME"));
    QStringList registered;
    while (names.step())
        registered << names.text(0);
    EXPECT_EQ(registered, (QStringList{u8("abc"), u8("xyz")}));
}

class MessagePaneTest : public LogTreePaneTest
{
protected:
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
            for (auto it = block.begin(); !it.atEnd(); ++it)
                colours << it.fragment().charFormat().foreground().color();
        }
        return colours;
    }
};

TEST_F(MessagePaneTest, ShowMessageReplacesThePaneWithTheMessageText)
{
    addFullMessage(1, u8("ご挨拶"), u8("こんにちは\r\n二行目\r\n"));
    addFullMessage(2, u8("次"), u8("短い\r\n"));
    auto w = window();

    w->ShowMessage(u8("abc"), 1);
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

    w->ShowMessage(u8("abc"), 99);
    EXPECT_TRUE(w->rtxLog()->toPlainText().isEmpty());
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(MessagePaneTest, SlashDIGColoursTheWholeMessageGreenAndLeavesNothingSelected)
{
    addFullMessage(1, u8("一"), u8("本文\r\n"));
    addFullMessage(2, u8("二"), u8("別の本文\r\n"));
    const QColor green(0x00, 0xFF, 0x00);
    struct Case
    {
        QStringList arguments;
        bool green;
    };
    const Case cases[] = {
        {{QStringLiteral("/DIG")}, true},
        {{QStringLiteral("/dig")}, false},
        {{QStringLiteral("/DIG"), QStringLiteral("x")}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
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
