// View > スレッド全体を表示: the message pane showing a message's whole
// thread, kept across runs, with the hits of the list's condition in every
// message and a click on a message finding it in the tree.
#include "browse/ExtractionCondition.h"
#include "browse/ThreadView.h"
#include "forms/ExtractionStatement.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "support/Cp932.h"
#include "support/PastLogText.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"
#include "support/WindowControls.h"
#include "ui/LogTreePane.h"
#include "ui/MessageHitMarks.h"
#include "ui/ThreadPane.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace hmr;
using hmr::test::menuItem;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;
using hmr::test::u8;

namespace {

class frmHMRThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.open();
        // 1 has replies 2 and 4; 2 has 3, and 3 has 5: three levels below
        // 1. 8 and 9 answer each other; 11 answers a message that is gone.
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT) VALUES"
                            " ('pc', 1, 0, '質問', 'アイテム一' || char(13, 10)),"
                            " ('pc', 2, 1, 'Re: 質問', '二' || char(13, 10)),"
                            " ('pc', 3, 2, 'Re: Re: 質問', 'アイテム三' || char(13, 10) || "
                            "'アイテム' || char(13, 10)),"
                            " ('pc', 4, 1, 'Re: 質問', '四' || char(13, 10)),"
                            " ('pc', 5, 3, 'Re: Re: Re: 質問', 'アイテム五' || char(13, 10)),"
                            " ('pc', 6, 0, '別の話', 'アイテム六' || char(13, 10)),"
                            " ('pc', 8, 9, '輪', '八' || char(13, 10)),"
                            " ('pc', 9, 8, '輪', '九' || char(13, 10)),"
                            " ('pc', 11, 10, '迷子', '十一' || char(13, 10))");
        m_window = makeWindow();
        m_window->BuildCategoryNodes();
        m_window->show();
    }

    std::unique_ptr<frmHMR> makeWindow(QStringList arguments = {})
    {
        return std::make_unique<frmHMR>(
            m_boxes, std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat),
            std::move(arguments));
    }
    QString settingsPath() const { return m_settingsDir.filePath(QStringLiteral("h.ini")); }

    // The text in sight: the thread view's while it lies over the pane (the
    // pane empty beneath it), else the pane's; and the thread's text as the
    // view would hold it.
    QPlainTextEdit* threadView() const { return m_window->threadPane().view(); }
    QString pane() const
    {
        if (!threadView()->isVisible())
            return m_window->rtxLog()->toPlainText();
        EXPECT_TRUE(m_window->rtxLog()->document()->isEmpty());
        return threadView()->toPlainText();
    }
    static QString asPane(const ThreadText& thread)
    {
        QString text = thread.text;
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    ThreadText thread(qint32 number) const
    {
        return ComposeThreadText(*StoreDatabase, QStringLiteral("pc"), number).value();
    }

    // The ground under message index's header block, if the pane's mark
    // of the message shown lies there: across the pane's width, from the
    // message's start to the end of its rule line.
    std::optional<QColor> ground(int index) const
    {
        const ThreadPane& view = m_window->threadPane();
        const ThreadMessage& message = view.thread().messages[std::size_t(index)];
        QString header = view.thread().text.mid(message.start, message.headerEnd - message.start);
        // Inside a message the view breaks lines with line separators.
        header.replace(QStringLiteral("\r\n"), QString(QChar(QChar::LineSeparator)));
        header.chop(1);
        for (const QTextEdit::ExtraSelection& mark : threadView()->extraSelections()) {
            if (mark.format.boolProperty(QTextFormat::FullWidthSelection) &&
                mark.cursor.selectionStart() == view.documentStart(index) &&
                mark.cursor.selectedText() == header)
                return mark.format.background().color();
        }
        return std::nullopt;
    }
    bool grounded(int index) const { return ground(index).has_value(); }
    // How far below the view's top message index starts, and the line
    // before it ends.
    int topOf(int index) const
    {
        QTextCursor cursor(threadView()->document());
        cursor.setPosition(m_window->threadPane().documentStart(index));
        return threadView()->cursorRect(cursor).top();
    }
    int bottomBefore(int index) const
    {
        QTextCursor cursor(threadView()->document());
        cursor.setPosition(m_window->threadPane().documentStart(index) - 1);
        return threadView()->cursorRect(cursor).bottom();
    }
    QString currentText() const
    {
        const PaneSpan span = m_window->hitMarks().currentSpan();
        QTextCursor cursor(threadView()->document());
        cursor.setPosition(int(span.start));
        cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    }
    // The message of the thread the current hit lies in.
    qint32 currentMessage() const
    {
        const ThreadPane& view = m_window->threadPane();
        const int index = view.messageAtDocument(int(m_window->hitMarks().currentSpan().start));
        return index < 0 ? -1 : view.thread().messages[std::size_t(index)].row.number;
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<frmHMR> m_window;
};

} // namespace

TEST_F(frmHMRThreadTest, TheViewIsAMenuOfItsOwnKeptInASectionOfItsOwn)
{
    // After ツール, the bar's other menus as they were.
    QStringList menus;
    for (QAction* menu : m_window->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{u8("ファイル(&F)"), u8("検索(&S)"), u8("ノード(&N)"),
                                  u8("ツール(&T)"), u8("表示(&V)")}));
    QAction* item = m_window->wholeThreadItem();
    EXPECT_EQ(item->text(), u8("スレッド全体を表示"));
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(m_window->wholeThread());

    // Chosen: on and kept, outside the window's section.
    m_window->ShowMessage(QStringLiteral("pc"), 3);
    EXPECT_TRUE(pane().startsWith(u8("タイトル：Re: Re: 質問\n")));
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(m_window->wholeThread());
    // The pane's message is shown again, now with its thread.
    EXPECT_EQ(pane(), asPane(thread(3)));
    {
        QSettings stored(settingsPath(), QSettings::IniFormat);
        EXPECT_EQ(stored.value(QStringLiteral("Thread/WholeThread")).toString(), u8("True"));
        stored.beginGroup(QStringLiteral("frmHMR"));
        EXPECT_FALSE(stored.contains(QStringLiteral("WholeThread")));
    }
    // Off again: the single message, and off for the next run.
    m_window->mnuV_Click(0);
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(pane().startsWith(u8("タイトル：Re: Re: 質問\n")));
    EXPECT_EQ(pane().count(u8("タイトル：")), 1);
    QSettings stored(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Thread/WholeThread")).toString(), u8("False"));

    // A run that starts with it kept on.
    stored.setValue(QStringLiteral("Thread/WholeThread"), u8("True"));
    stored.sync();
    const std::unique_ptr<frmHMR> next = makeWindow();
    next->Load(false);
    EXPECT_TRUE(next->wholeThread());
    EXPECT_TRUE(next->wholeThreadItem()->isChecked());
}

TEST_F(frmHMRThreadTest, TheShownMessageIsMarkedAtTheTopAndMovedToWithoutTheStore)
{
    m_window->mnuV_Click(0);
    m_window->rtxLog()->resize(400, 160);
    m_window->ShowMessage(QStringLiteral("pc"), 3);
    const ThreadText three = thread(3);
    ASSERT_EQ(three.messages.size(), 5u);
    EXPECT_EQ(pane(), asPane(three));
    // 3 is the third message (1, 2, 3, 5, 4): marked, and at the top.
    ThreadPane& view = m_window->threadPane();
    EXPECT_EQ(view.shownIndex(), 2);
    EXPECT_EQ(ground(2), std::optional(ThreadPane::markGround(false)));
    EXPECT_FALSE(grounded(0));
    EXPECT_GT(view.view()->verticalScrollBar()->value(), 0);
    // Its first line at the top, at most the document's margin below it,
    // and the line before it above the view.
    EXPECT_GE(topOf(2), 0);
    EXPECT_LE(topOf(2), int(view.view()->document()->documentMargin()));
    EXPECT_LT(bottomBefore(2), 0);
    EXPECT_EQ(view.view()->textCursor().position(), view.documentStart(2));

    // With the store emptied, another message of the thread is still
    // reached: the thread is not read again.
    StoreDatabase->exec("DELETE FROM LOG");
    m_window->ShowMessage(QStringLiteral("pc"), 4);
    EXPECT_EQ(pane(), asPane(three));
    EXPECT_EQ(view.shownIndex(), 4);
    EXPECT_EQ(ground(4), std::optional(ThreadPane::markGround(false)));
    EXPECT_FALSE(grounded(2));
    // A message of another thread is read: gone now, the pane stays empty.
    m_window->ShowMessage(QStringLiteral("pc"), 6);
    EXPECT_TRUE(pane().isEmpty());
    EXPECT_TRUE(view.thread().empty());
}

TEST_F(frmHMRThreadTest, ALoopShowsEachMessageOnceAndAGoneFirstMessageNothing)
{
    m_window->mnuV_Click(0);
    m_window->ShowMessage(QStringLiteral("pc"), 8);
    EXPECT_EQ(pane(), asPane(thread(8)));
    EXPECT_EQ(pane().count(u8("タイトル：")), 2);
    m_window->ShowMessage(QStringLiteral("pc"), 11);
    EXPECT_TRUE(pane().isEmpty());
    m_window->ShowMessage(QStringLiteral("pc"), 99);
    EXPECT_TRUE(pane().isEmpty());
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(frmHMRThreadTest, AStoreErrorIsShownInItsBoxAndLeavesThePaneEmpty)
{
    m_window->mnuV_Click(0);
    StoreDatabase->exec("DROP TABLE LOG");
    m_window->ShowMessage(QStringLiteral("pc"), 8);
    EXPECT_TRUE(pane().isEmpty());
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(m_boxes.shown()[0].title, QString::number(EngineError::Error));
    EXPECT_TRUE(m_boxes.shown()[0].detail.contains(QStringLiteral("LOG")))
        << m_boxes.shown()[0].detail.toStdString();
}

TEST_F(frmHMRThreadTest, F3StepsThroughTheHitsOfEveryMessageOfTheThread)
{
    m_window->mnuV_Click(0);
    const ConditionPhrases phrases =
        StatementPhrases(BuildExtractionStatement(u8("アイテム"), ExtractionField::Content));
    m_window->showListedMessage(QStringLiteral("pc"), 3, phrases);
    // 1, 3 (twice) and 5 hold the phrase: all marked, 3's first current.
    EXPECT_EQ(m_window->hitMarks().count(), 4);
    // The hits' marks, over the mark of the message shown.
    EXPECT_EQ(threadView()->extraSelections().size(), 5);
    EXPECT_TRUE(grounded(2));
    EXPECT_EQ(currentMessage(), 3);
    EXPECT_EQ(currentText(), u8("アイテム"));

    m_window->findHit(1);
    EXPECT_EQ(currentMessage(), 3);
    EXPECT_EQ(m_window->hitMarks().current(), 2);
    m_window->findHit(1);
    EXPECT_EQ(currentMessage(), 5);
    // Past the thread's last hit with no list to go on to: it stays.
    m_window->findHit(1);
    EXPECT_EQ(currentMessage(), 5);
    // Back across 3 into 1, the thread's first message.
    for (int step = 0; step < 3; ++step)
        m_window->findHit(-1);
    EXPECT_EQ(currentMessage(), 1);
    EXPECT_EQ(m_window->hitMarks().current(), 0);

    // 4 has no hit: shown marked, the next step reaches 5's hit after it.
    m_window->showListedMessage(QStringLiteral("pc"), 4, phrases);
    EXPECT_EQ(m_window->threadPane().shownIndex(), 4);
    EXPECT_EQ(m_window->hitMarks().count(), 4);
    m_window->findHit(-1);
    EXPECT_EQ(currentMessage(), 3);

    // From the tree: no hits marked, only the message shown.
    m_window->ShowMessage(QStringLiteral("pc"), 2);
    EXPECT_FALSE(m_window->hitMarks().active());
    EXPECT_EQ(threadView()->extraSelections().size(), 1);
    EXPECT_TRUE(grounded(1));
}

TEST_F(frmHMRThreadTest, AClickOnAMessageSelectsItsNodeInTheTree)
{
    m_window->mnuV_Click(0);
    m_window->rtxLog()->resize(400, 600);
    m_window->ShowMessage(QStringLiteral("pc"), 1);
    ThreadPane& view = m_window->threadPane();
    // 5, the fourth message, a line below its start.
    QTextCursor cursor(view.view()->document());
    cursor.setPosition(view.documentStart(3));
    cursor.movePosition(QTextCursor::Down);
    const QPoint at = view.view()->cursorRect(cursor).center() + QPoint(40, 0);
    QTest::mouseClick(view.view()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(LogTreePane::nodeKey(m_window->logTree().selectedNode()), QStringLiteral("pc@5"));
    // The pane keeps its thread and mark.
    EXPECT_EQ(view.shownIndex(), 0);
}

TEST_F(frmHMRThreadTest, GreenModeColoursTheWholeThread)
{
    m_window = makeWindow({QStringLiteral("/DIG")});
    m_window->BuildCategoryNodes();
    m_window->show();
    m_window->mnuV_Click(0);
    m_window->ShowMessage(QStringLiteral("pc"), 2);
    QTextDocument* document = threadView()->document();
    for (int position : {1, document->characterCount() / 2, document->characterCount() - 2}) {
        QTextCursor cursor(document);
        cursor.setPosition(position);
        EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0x00, 0xFF, 0x00)) << position;
    }
    EXPECT_EQ(ground(1), std::optional(ThreadPane::markGround(true)));
}

TEST_F(frmHMRThreadTest, TheViewIsNotSwitchedWhileAnImportRuns)
{
    const QString file =
        m_store.writeFile(QStringLiteral("free_1.txt"),
                          hmr::test::toCp932(hmr::test::messageBlock(1, u8("題"), u8("本文"), 0)));
    bool tried = false;
    QTimer::singleShot(0, [&] {
        tried = true;
        m_window->mnuV_Click(0);
    });
    m_window->ImportLogFiles({file});
    ASSERT_TRUE(tried);
    EXPECT_EQ(m_boxes.texts(), (QStringList{u8("処理中です。実行できません"), u8("読込終了")}));
    EXPECT_FALSE(m_window->wholeThread());
    EXPECT_FALSE(m_window->wholeThreadItem()->isChecked());
}

TEST_F(frmHMRThreadTest, ABigThreadHandsTheViewOnlyTheMarksNearItAndMoreAsItScrolls)
{
    // 6 and 300 replies to it, each holding the phrase once.
    StoreDatabase->exec("WITH RECURSIVE seq(n) AS (SELECT 100 UNION ALL SELECT n + 1 FROM seq"
                        " WHERE n < 399) INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT)"
                        " SELECT 'pc', n, 6, 'Re: 別の話', 'アイテム' || char(13, 10) FROM seq");
    m_window->mnuV_Click(0);
    m_window->rtxLog()->resize(400, 200);
    const ConditionPhrases phrases =
        StatementPhrases(BuildExtractionStatement(u8("アイテム"), ExtractionField::Content));
    m_window->showListedMessage(QStringLiteral("pc"), 200, phrases);
    const ThreadPane& view = m_window->threadPane();
    ASSERT_EQ(view.thread().messages.size(), 301u);
    EXPECT_EQ(m_window->hitMarks().count(), 301);
    EXPECT_EQ(currentMessage(), 200);

    // The messages of the hits handed to the view, the underlay apart.
    const auto markedMessages = [&] {
        std::vector<qint32> numbers;
        for (const QTextEdit::ExtraSelection& mark : threadView()->extraSelections()) {
            if (mark.format.boolProperty(QTextFormat::FullWidthSelection))
                continue;
            const int index = view.messageAtDocument(mark.cursor.selectionStart());
            numbers.push_back(view.thread().messages[std::size_t(index)].row.number);
        }
        return numbers;
    };
    const auto holds = [](const std::vector<qint32>& numbers, qint32 number) {
        return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    };
    std::vector<qint32> marked = markedMessages();
    EXPECT_LT(marked.size(), 100u);
    EXPECT_TRUE(holds(marked, 200));
    EXPECT_FALSE(holds(marked, 6));
    EXPECT_FALSE(holds(marked, 399));

    // Scrolled to the end: once painted, the last message's hit is there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    QScrollBar* bar = threadView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    threadView()->viewport()->repaint();
    marked = markedMessages();
    EXPECT_TRUE(holds(marked, 399));
    EXPECT_FALSE(holds(marked, 200));
    // Shown again by F3 from there: the marks follow the view back.
    m_window->findHit(-1);
    EXPECT_EQ(currentMessage(), 199);
    marked = markedMessages();
    EXPECT_TRUE(holds(marked, 199));
    EXPECT_EQ(m_window->hitMarks().count(), 301);
}

TEST_F(frmHMRThreadTest, TheRuleLineStaysWholeInANarrowView)
{
    m_window->mnuV_Click(0);
    m_window->rtxLog()->resize(90, 300);
    m_window->ShowMessage(QStringLiteral("pc"), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    threadView()->viewport()->repaint();
    const QTextBlock block = threadView()->document()->findBlock(0);
    const QString rule(80, u'-');
    const int start = int(block.text().indexOf(rule));
    ASSERT_GT(start, 0);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(start);
    EXPECT_EQ(line.textStart(), start);
    EXPECT_GE(line.textLength(), rule.size());
    // Other lines break at the view's width, and the view scrolls sideways
    // to the rule's end.
    EXPECT_GT(layout->lineCount(), block.text().count(QChar::LineSeparator) + 1);
    EXPECT_GT(threadView()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(frmHMRThreadTest, TheViewsSelectionAndThreadAreThoseOfThePane)
{
    m_window->mnuV_Click(0);
    m_window->ShowMessage(QStringLiteral("pc"), 3);
    // A selection across lines reads with '\n' between them.
    const ThreadPane& view = m_window->threadPane();
    QTextCursor cursor(threadView()->document());
    cursor.setPosition(view.documentStart(1));
    cursor.setPosition(view.documentStart(2), QTextCursor::KeepAnchor);
    threadView()->setTextCursor(cursor);
    const QString selected = view.selectedText();
    EXPECT_EQ(selected,
              asPane(view.thread())
                  .mid(view.documentStart(1), view.documentStart(2) - view.documentStart(1)));
    EXPECT_TRUE(selected.startsWith(u8("    タイトル：Re: 質問\n    ホームページ：\n")));

    // The thread shown is the one File > export saves (cancelled here).
    menuItem(m_window, "mnuF", 5)->trigger();
    EXPECT_EQ(m_boxes.saveDialogCount, 1);
    EXPECT_EQ(m_boxes.lastSaveName, u8("pc_3.html"));
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}
