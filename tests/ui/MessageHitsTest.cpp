// Hits of an extraction marked in the message pane and stepped through with
// F3 and Shift+F3, across the rows of the list.
#include "dialogs/frmFilter.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "ui/ExtractionListPane.h"
#include "ui/LogTreePane.h"
#include "ui/MessageHitMarks.h"
#include "ui/frmHMR.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;

namespace {

class MessageHitsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.open();
        StoreDatabase->exec(
            "INSERT INTO LOG (CAT, LNO, RES, TITLE, CONTENT) VALUES"
            " ('pc', 1, 0, 'ﾊﾟｿｺﾝの話', 'パソコン' || char(13, 10) || '改行' || char(13, 10) ||"
            "   'ＰＣとpc' || char(13, 10)),"
            " ('pc', 2, 0, 'その二', 'なし ﾊﾟｿｺﾝ' || char(13, 10)),"
            " ('pc', 3, 0, 'パソコン三', 'x' || char(13, 10))");
        m_window = std::make_unique<frmHMR>(
            m_boxes, std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("h.ini")),
                                                 QSettings::IniFormat));
        m_window->BuildCategoryNodes();
        m_window->show();
    }

    void extract(const QString& condition, bool content)
    {
        QTimer::singleShot(0, [&] {
            frmFilter& dialog = m_window->filterDialog();
            dialog.optFilter(content ? 1 : 0)->setChecked(true);
            dialog.txtFilter()->setText(condition);
            dialog.cmdOK()->click();
        });
        m_window->mnuS_Click(0);
        // The window active again after the dialog, the list with the focus
        // as after a click, so that the shortcut keys reach the window.
        m_window->activateWindow();
        m_active = QTest::qWaitForWindowActive(m_window.get());
        m_window->extractionList().lsvLog()->setFocus();
    }

    // The texts the marks cover, and the current one's.
    QStringList markedTexts() const
    {
        QStringList texts;
        for (const QTextEdit::ExtraSelection& mark : m_window->rtxLog()->extraSelections())
            texts << mark.cursor.selectedText();
        return texts;
    }
    QString currentText() const
    {
        const PaneSpan span = m_window->hitMarks().currentSpan();
        QTextCursor cursor(m_window->rtxLog()->document());
        cursor.setPosition(int(span.start));
        cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    }
    // F3 or Shift+F3 pressed in the list, which has the focus after a click.
    void key(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_TRUE(m_active);
        QTest::keyClick(m_window->extractionList().lsvLog(), Qt::Key_F3, modifiers);
    }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<frmHMR> m_window;
    bool m_active = false;
};

} // namespace

TEST_F(MessageHitsTest, AContentExtractionMarksTheBodyAndF3StepsAcrossRows)
{
    extract(QStringLiteral("パソコン OR pc"), true);
    ExtractionListPane& list = m_window->extractionList();
    ASSERT_EQ(list.rowCount(), 2);

    m_window->ShowMessage(QStringLiteral("pc"), 1);
    const QString plain = m_window->rtxLog()->toPlainText();
    list.lsvLog()->setCurrentIndex(list.item(0));
    list.ItemClick(list.item(0));
    // The text is the same; the marks lie over it, the title's ﾊﾟｿｺﾝ unmarked.
    EXPECT_EQ(m_window->rtxLog()->toPlainText(), plain);
    EXPECT_EQ(markedTexts(), QStringList({QStringLiteral("パソコン"), QStringLiteral("ＰＣ"),
                                          QStringLiteral("pc")}));
    EXPECT_EQ(currentText(), QStringLiteral("パソコン"));
    EXPECT_EQ(m_window->rtxLog()->textCursor().position(),
              int(m_window->hitMarks().currentSpan().start));

    key();
    EXPECT_EQ(currentText(), QStringLiteral("ＰＣ"));
    key();
    EXPECT_EQ(currentText(), QStringLiteral("pc"));
    // Past the last hit: the next row, shown and revealed, at its first hit.
    key();
    EXPECT_EQ(list.lsvLog()->currentIndex().row(), 1);
    EXPECT_TRUE(m_window->rtxLog()->toPlainText().startsWith(QStringLiteral("タイトル：その二")));
    EXPECT_EQ(currentText(), QStringLiteral("ﾊﾟｿｺﾝ"));
    EXPECT_EQ(LogTreePane::nodeKey(m_window->logTree().selectedNode()), QStringLiteral("pc@2"));
    // Past the last row nothing moves.
    key();
    EXPECT_EQ(list.lsvLog()->currentIndex().row(), 1);
    EXPECT_EQ(currentText(), QStringLiteral("ﾊﾟｿｺﾝ"));

    // And back again, into the row before at its last hit.
    key(Qt::ShiftModifier);
    EXPECT_EQ(list.lsvLog()->currentIndex().row(), 0);
    EXPECT_EQ(currentText(), QStringLiteral("pc"));
    m_window->findPreviousItem()->trigger();
    EXPECT_EQ(currentText(), QStringLiteral("ＰＣ"));

    // A message shown from the tree has no marks, and F3 leaves it.
    m_window->ShowMessage(QStringLiteral("pc"), 3);
    EXPECT_FALSE(m_window->hitMarks().active());
    EXPECT_TRUE(m_window->rtxLog()->extraSelections().isEmpty());
    key();
    EXPECT_TRUE(
        m_window->rtxLog()->toPlainText().startsWith(QStringLiteral("タイトル：パソコン三")));
}

TEST_F(MessageHitsTest, ATitleExtractionMarksTheTitleAlone)
{
    extract(QStringLiteral("パソコン"), false);
    ExtractionListPane& list = m_window->extractionList();
    ASSERT_EQ(list.rowCount(), 2);
    list.lsvLog()->setCurrentIndex(list.item(0));
    list.ItemClick(list.item(0));
    EXPECT_EQ(markedTexts(), QStringList{QStringLiteral("ﾊﾟｿｺﾝ")});
    m_window->findNextItem()->trigger();
    EXPECT_TRUE(
        m_window->rtxLog()->toPlainText().startsWith(QStringLiteral("タイトル：パソコン三")));
    EXPECT_EQ(markedTexts(), QStringList{QStringLiteral("パソコン")});
}

TEST(MessageHitMarks, DocumentSpansCountEachCrLfAsOneBreak)
{
    const QString text = QStringLiteral("ab\r\ncd\ne\r\r\nf");
    const std::vector<PaneSpan> spans =
        MessageHitMarks::documentSpans(text, {{0, 2}, {4, 2}, {7, 1}, {11, 1}});
    EXPECT_EQ(spans, (std::vector<PaneSpan>{{0, 2}, {3, 2}, {6, 1}, {9, 1}}));
}
