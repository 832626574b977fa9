// View > スレッド全体を表示: the message pane showing a message's whole
// thread, kept across runs, with the hits of the list's condition in every
// message and a click on a message finding it in the tree.
#include "browse/ExtractionCondition.h"
#include "browse/ThreadView.h"
#include "forms/ExtractionStatement.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/Cp932.h"
#include "support/PastLogText.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"
#include "ui/LogTreePane.h"
#include "ui/MessageHitMarks.h"
#include "ui/ThreadPane.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace hmr;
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

    // The pane's text as the document gives it back, and the thread's text
    // as the pane would hold it.
    QString pane() const { return m_window->rtxLog()->toPlainText(); }
    static QString asPane(const ThreadText& thread)
    {
        QString text = thread.text;
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    ThreadText thread(qint32 number) const
    {
        return ComposeThreadText(*StoreDatabase, QStringLiteral("pc"), number);
    }

    // The ground under message index's header block, if the pane's mark
    // of the message shown lies there: across the pane's width, from the
    // message's start to the end of its rule line.
    std::optional<QColor> ground(int index) const
    {
        const ThreadPane& view = m_window->threadPane();
        const ThreadMessage& message = view.thread().messages[std::size_t(index)];
        QString header = view.thread().text.mid(message.start, message.headerEnd - message.start);
        header.replace(QStringLiteral("\r\n"), QString(QChar(0x2029)));
        header.chop(1);
        for (const QTextEdit::ExtraSelection& mark : m_window->rtxLog()->extraSelections()) {
            if (mark.format.boolProperty(QTextFormat::FullWidthSelection) &&
                mark.cursor.selectionStart() == view.documentStart(index) &&
                mark.cursor.selectedText() == header)
                return mark.format.background().color();
        }
        return std::nullopt;
    }
    bool grounded(int index) const { return ground(index).has_value(); }
    // How far below the pane's top message index starts.
    int topOf(int index) const
    {
        QTextCursor cursor(m_window->rtxLog()->document());
        cursor.setPosition(m_window->threadPane().documentStart(index));
        return m_window->rtxLog()->cursorRect(cursor).top();
    }
    QString currentText() const
    {
        const PaneSpan span = m_window->hitMarks().currentSpan();
        QTextCursor cursor(m_window->rtxLog()->document());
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
    EXPECT_GT(m_window->rtxLog()->verticalScrollBar()->value(), 0);
    // As the pane's first line lies at the top: below the document's margin.
    EXPECT_EQ(topOf(2), int(m_window->rtxLog()->document()->documentMargin()));
    EXPECT_EQ(m_window->rtxLog()->textCursor().position(), view.documentStart(2));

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

TEST_F(frmHMRThreadTest, F3StepsThroughTheHitsOfEveryMessageOfTheThread)
{
    m_window->mnuV_Click(0);
    const ConditionPhrases phrases =
        StatementPhrases(BuildExtractionStatement(u8("アイテム"), ExtractionField::Content));
    m_window->ShowListedMessage(QStringLiteral("pc"), 3, phrases);
    // 1, 3 (twice) and 5 hold the phrase: all marked, 3's first current.
    EXPECT_EQ(m_window->hitMarks().count(), 4);
    // The hits' marks, over the mark of the message shown.
    EXPECT_EQ(m_window->rtxLog()->extraSelections().size(), 5);
    EXPECT_TRUE(grounded(2));
    EXPECT_EQ(currentMessage(), 3);
    EXPECT_EQ(currentText(), u8("アイテム"));

    m_window->FindHit(1);
    EXPECT_EQ(currentMessage(), 3);
    EXPECT_EQ(m_window->hitMarks().current(), 2);
    m_window->FindHit(1);
    EXPECT_EQ(currentMessage(), 5);
    // Past the thread's last hit with no list to go on to: it stays.
    m_window->FindHit(1);
    EXPECT_EQ(currentMessage(), 5);
    // Back across 3 into 1, the thread's first message.
    for (int step = 0; step < 3; ++step)
        m_window->FindHit(-1);
    EXPECT_EQ(currentMessage(), 1);
    EXPECT_EQ(m_window->hitMarks().current(), 0);

    // 4 has no hit: shown marked, the next step reaches 5's hit after it.
    m_window->ShowListedMessage(QStringLiteral("pc"), 4, phrases);
    EXPECT_EQ(m_window->threadPane().shownIndex(), 4);
    EXPECT_EQ(m_window->hitMarks().count(), 4);
    m_window->FindHit(-1);
    EXPECT_EQ(currentMessage(), 3);

    // From the tree: no hits marked, only the message shown.
    m_window->ShowMessage(QStringLiteral("pc"), 2);
    EXPECT_FALSE(m_window->hitMarks().active());
    EXPECT_EQ(m_window->rtxLog()->extraSelections().size(), 1);
    EXPECT_TRUE(grounded(1));
}

TEST_F(frmHMRThreadTest, AClickOnAMessageSelectsItsNodeInTheTree)
{
    m_window->mnuV_Click(0);
    m_window->rtxLog()->resize(400, 600);
    m_window->ShowMessage(QStringLiteral("pc"), 1);
    ThreadPane& view = m_window->threadPane();
    // 5, the fourth message, a line below its start.
    QTextCursor cursor(m_window->rtxLog()->document());
    cursor.setPosition(view.documentStart(3));
    cursor.movePosition(QTextCursor::Down);
    const QPoint at = m_window->rtxLog()->cursorRect(cursor).center() + QPoint(40, 0);
    QTest::mouseClick(m_window->rtxLog()->viewport(), Qt::LeftButton, {}, at);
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
    QTextDocument* document = m_window->rtxLog()->document();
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
