#include "dialogs/frmFilter.h"

#include "support/ScriptedMessageBoxes.h"
#include "support/Text.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::u8;

namespace {

class frmFilterTest : public testing::Test
{
protected:
    // Shows the dialog and, once it is up and active, runs actions, which
    // leave it by one of its ways out. A dialog still open afterwards (a
    // failed expectation) is cancelled, so no test hangs.
    QString show(const std::function<void(frmFilter&)>& actions)
    {
        bool ran = false;
        QTimer::singleShot(0, &dialog, [&] {
            ran = true;
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            actions(dialog);
            if (dialog.isVisible())
                dialog.cmdCancel()->click();
        });
        const QString result = dialog.ShowEx(&owner);
        EXPECT_TRUE(ran);
        return result;
    }
    // Types a condition, picks the field and presses Enter.
    QString confirm(const QString& condition, int option)
    {
        return show([&](frmFilter& d) {
            d.optFilter(option)->setChecked(true);
            d.txtFilter()->setFocus();
            d.txtFilter()->clear();
            QTest::keyClicks(d.txtFilter(), condition);
            QTest::keyClick(d.txtFilter(), Qt::Key_Return);
        });
    }
    static bool wholeTextSelected(const QLineEdit* box)
    {
        return box->hasSelectedText() && box->selectionStart() == 0 &&
               box->selectedText() == box->text();
    }

    QWidget owner;
    ScriptedMessageBoxes boxes;
    frmFilter dialog{boxes};
};

TEST_F(frmFilterTest, DesignOfTheDialog)
{
    EXPECT_EQ(dialog.objectName(), u8("frmFilter"));
    EXPECT_EQ(dialog.windowTitle(), u8("抽出条件入力"));
    EXPECT_EQ(dialog.fraFilter()->title(), u8("複数条件の抽出には[AND][OR]を使用します"));
    EXPECT_EQ(dialog.optFilter(0)->text(), u8("タイトルで抽出"));
    EXPECT_EQ(dialog.optFilter(1)->text(), u8("内容で抽出"));
    EXPECT_TRUE(dialog.optFilter(0)->isChecked());
    EXPECT_EQ(dialog.cmdAndOr(0)->text(), u8("&AND"));
    EXPECT_EQ(dialog.cmdAndOr(1)->text(), u8("&OR"));
    EXPECT_EQ(dialog.cmdOK()->text(), u8("OK"));
    EXPECT_TRUE(dialog.cmdOK()->isDefault());
    EXPECT_EQ(dialog.cmdCancel()->text(), u8("キャンセル"));
    for (const char* name : {"optFilter_0", "optFilter_1", "txtFilter", "cmdAndOr_0", "cmdAndOr_1",
                             "cmdOK", "cmdCancel"})
        EXPECT_NE(dialog.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(frmFilterTest, OptionCaptionsAreNotCutOffWhateverTheFont)
{
    // A font larger than the design's widens the options to their captions.
    for (const int points : {9, 14, 22}) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
        frmFilter sized{boxes};
        const QRect first = sized.optFilter(0)->geometry();
        const QRect second = sized.optFilter(1)->geometry();
        EXPECT_GE(first.width(), sized.optFilter(0)->sizeHint().width()) << points;
        EXPECT_GE(second.width(), sized.optFilter(1)->sizeHint().width()) << points;
        EXPECT_GT(second.left(), first.right()) << points;
        EXPECT_EQ(first.left(), 10); // 150 twips where the design puts it
    }
    QApplication::setFont(QFont());
}

TEST_F(frmFilterTest, WorkedExamplesGiveTheirStatements)
{
    EXPECT_EQ(confirm(u8("abc def"), 0),
              u8(" SELECT * FROM   LOG WHERE TITLE LIKE '*abc def*' ORDER BY LNO"));
    EXPECT_EQ(dialog.Filter(), u8("abc def"));
    EXPECT_FALSE(dialog.isVisible());

    EXPECT_EQ(confirm(u8("(foo OR bar) and baz"), 1),
              u8(" SELECT * FROM   LOG WHERE ( CONTENT LIKE '*foo*' OR CONTENT LIKE '*bar*' ) and"
                 " CONTENT LIKE '*baz*' ORDER BY LNO"));
    // Kept as typed, not as rewritten; the field searched carries over.
    EXPECT_EQ(dialog.Filter(), u8("(foo OR bar) and baz"));
    show([](frmFilter& d) {
        EXPECT_EQ(d.txtFilter()->text(), u8("(foo OR bar) and baz"));
        EXPECT_TRUE(d.optFilter(1)->isChecked());
        // The offered condition is selected whole as the dialog opens.
        EXPECT_TRUE(d.txtFilter()->hasFocus());
        EXPECT_TRUE(wholeTextSelected(d.txtFilter()));
    });
}

TEST_F(frmFilterTest, AndOrAppendAtTheEndAndKeepTheCaretThere)
{
    show([](frmFilter& d) {
        QLineEdit* box = d.txtFilter();
        box->setText(u8("abc def"));
        box->setSelection(1, 2); // caret and selection inside the text
        QTest::mouseClick(d.cmdAndOr(0), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), u8("abc def AND "));
        EXPECT_TRUE(box->hasFocus());
        EXPECT_FALSE(box->hasSelectedText());
        EXPECT_EQ(box->cursorPosition(), box->text().size());
        // Set again by the button's release, after the click's focus change.
        EXPECT_TRUE(d.keepCaret());

        box->setCursorPosition(0);
        // The access key of OR clicks it after a short animation.
        QTest::keyClick(&d, Qt::Key_O, Qt::AltModifier);
        for (int wait = 0; wait < 50 && !box->text().endsWith(u8("OR ")); ++wait)
            QTest::qWait(20);
        EXPECT_EQ(box->text(), u8("abc def AND  OR "));
        EXPECT_TRUE(box->hasFocus());
        EXPECT_FALSE(box->hasSelectedText());
        EXPECT_EQ(box->cursorPosition(), box->text().size());
        // No focus change came after the flag was set, so none is left
        // pending for the next one.
        EXPECT_FALSE(d.keepCaret());

        // Without the flag, tabbing into the box selects its whole text.
        d.cmdOK()->setFocus();
        QTest::keyClick(d.cmdOK(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(box->hasFocus());
        EXPECT_TRUE(wholeTextSelected(box));

        // The flag alone decides: set by the buttons, it spares the next
        // focus change from selecting.
        d.cmdOK()->setFocus();
        d.cmdAndOr_MouseUp(1);
        EXPECT_TRUE(box->hasFocus());
        EXPECT_FALSE(box->hasSelectedText());
        EXPECT_FALSE(d.keepCaret());
    });
}

TEST_F(frmFilterTest, AfterAMouseClickOnAndOrTheNextEntryKeepsTheCaret)
{
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        show([&](frmFilter& d) {
            QLineEdit* box = d.txtFilter();
            box->setText(u8("abc"));
            QTest::mouseClick(d.cmdAndOr(index), Qt::LeftButton);
            QCoreApplication::processEvents();
            ASSERT_TRUE(box->hasFocus());
            const int end = int(box->text().size());

            // Out to the buttons and back: the flag spares this entry, and
            // only this one, from selecting the whole text.
            QTest::keyClick(box, Qt::Key_Tab);
            ASSERT_FALSE(box->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_TRUE(box->hasFocus());
            EXPECT_FALSE(box->hasSelectedText());
            EXPECT_EQ(box->cursorPosition(), end);
            EXPECT_FALSE(d.keepCaret());

            QTest::keyClick(box, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_TRUE(box->hasFocus());
            EXPECT_TRUE(wholeTextSelected(box));
        });
    }
}

TEST_F(frmFilterTest, EnterPressesAFocusedAndOrButtonAndOkAnywhereElse)
{
    const QString result = show([](frmFilter& d) {
        QLineEdit* box = d.txtFilter();
        box->setText(u8("abc"));
        // Tab from the box reaches AND, then OR.
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_TRUE(d.cmdAndOr(0)->hasFocus());
        QTest::keyClick(d.cmdAndOr(0), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(box->text(), u8("abc AND "));
        EXPECT_TRUE(box->hasFocus());
        EXPECT_FALSE(box->hasSelectedText());

        QTest::keyClick(box, Qt::Key_Tab);
        QTest::keyClick(d.cmdAndOr(0), Qt::Key_Tab);
        ASSERT_TRUE(d.cmdAndOr(1)->hasFocus());
        QTest::keyClick(d.cmdAndOr(1), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(box->text(), u8("abc AND  OR "));
        EXPECT_TRUE(box->hasFocus());

        // With the focus on an option, Enter is OK's.
        box->setText(u8("abc OR def"));
        d.optFilter(1)->setFocus();
        QTest::keyClick(d.optFilter(1), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(result, u8(" SELECT * FROM   LOG WHERE TITLE LIKE '*abc*' OR TITLE LIKE '*def*'"
                         " ORDER BY LNO"));
}

TEST_F(frmFilterTest, AnEmptyConditionIsRefusedAndTheDialogStaysOpen)
{
    for (const char* condition : {"", "   ", "　 　"}) {
        boxes.clear();
        const QString result = show([&](frmFilter& d) {
            d.txtFilter()->setText(u8(condition));
            d.cmdOK()->click();
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].text, u8("条件入力して下さい"));
            EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Exclamation);
            EXPECT_EQ(boxes.shown()[0].buttons, MessageButtons::Ok);
            EXPECT_EQ(boxes.shown()[0].title, u8("HMR"));
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.txtFilter()->hasFocus());
            EXPECT_TRUE(d.txtFilter()->text().isEmpty() || wholeTextSelected(d.txtFilter()));
        });
        EXPECT_TRUE(result.isEmpty()) << condition;
        EXPECT_TRUE(dialog.Filter().isEmpty());
    }
}

TEST_F(frmFilterTest, CancelEscAndTheCloseBoxReturnNothingAndKeepFilter)
{
    dialog.setFilter(u8("kept"));
    const std::function<void(frmFilter&)> ways[] = {
        [](frmFilter& d) { d.cmdCancel()->click(); },
        [](frmFilter& d) { QTest::keyClick(d.txtFilter(), Qt::Key_Escape); },
        [](frmFilter& d) { d.close(); },
    };
    for (const auto& leave : ways) {
        const QString result = show([&](frmFilter& d) {
            // The caller's condition is offered.
            EXPECT_EQ(d.txtFilter()->text(), u8("kept"));
            d.txtFilter()->setText(u8("typed, then cancelled"));
            leave(d);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(dialog.Filter(), u8("kept"));
    }
    // After an OK, a later Cancel returns nothing again.
    EXPECT_FALSE(confirm(u8("abc"), 0).isEmpty());
    EXPECT_TRUE(show([](frmFilter& d) { d.cmdCancel()->click(); }).isEmpty());
    EXPECT_EQ(dialog.Filter(), u8("abc"));
}

TEST_F(frmFilterTest, OpensAtTheOwnersCorner)
{
    owner.setGeometry(200, 150, 400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    show([&](frmFilter& d) {
        EXPECT_EQ(d.frameGeometry().topLeft(), owner.frameGeometry().topLeft());
    });
}

} // namespace
