#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hmr;

namespace {

// Answers the next box that opens by pressing one of its buttons, after
// noting what it showed.
struct BoxAnswerer
{
    QMessageBox::StandardButton press;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;

    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            defaultButton = box->standardButton(box->defaultButton());
            box->button(press)->click();
        });
    }
};

TEST(QtMessageBoxesTest, BoxesShowTextTitleIconAndButtonsAndReturnTheAnswer)
{
    QtMessageBoxes boxes;
    struct Case
    {
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButtons shownButtons;
        QMessageBox::StandardButton shownDefault;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageIcon::Exclamation, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Warning,
         QMessageBox::Ok, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageIcon::Information, MessageButtons::YesNo, QMessageBox::No, QMessageBox::Information,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MessageAnswer::No},
        {MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Yes, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MessageAnswer::Yes},
        {MessageIcon::Critical, MessageButtons::OkCancel, QMessageBox::Cancel,
         QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
         MessageAnswer::Cancel},
    };
    for (const Case& c : cases) {
        BoxAnswerer answerer{c.press, {}, {}, QMessageBox::NoIcon, {}, QMessageBox::NoButton};
        answerer.arm();
        EXPECT_EQ(boxes.ask(QStringLiteral("処理中です。終了できません"), c.buttons, c.icon),
                  c.answer);
        EXPECT_EQ(answerer.text, QStringLiteral("処理中です。終了できません"));
        EXPECT_EQ(answerer.title, QStringLiteral("HMR"));
        EXPECT_EQ(answerer.icon, c.shownIcon);
        EXPECT_EQ(answerer.buttons, c.shownButtons);
        EXPECT_EQ(answerer.defaultButton, c.shownDefault);
    }

    // An engine error: the number as the title.
    BoxAnswerer answerer{QMessageBox::Ok, {}, {}, QMessageBox::NoIcon, {}, QMessageBox::NoButton};
    answerer.arm();
    boxes.error(26, QStringLiteral("ファイルはデータベースではありません"));
    EXPECT_EQ(answerer.title, QStringLiteral("26"));
    EXPECT_EQ(answerer.icon, QMessageBox::Critical);
}

TEST(QtMessageBoxesTest, PairFiltersBecomeDialogFilters)
{
    EXPECT_EQ(QtMessageBoxes::dialogFilter(QStringLiteral("*.txt|*.txt")),
              QStringLiteral("*.txt (*.txt)"));
    EXPECT_EQ(QtMessageBoxes::dialogFilter(QStringLiteral("ログ|*.txt;*.log|すべて|*.*")),
              QStringLiteral("ログ (*.txt *.log);;すべて (*.*)"));
    EXPECT_EQ(QtMessageBoxes::dialogFilter(QStringLiteral("Text (*.txt)")),
              QStringLiteral("Text (*.txt)"));
}

} // namespace
