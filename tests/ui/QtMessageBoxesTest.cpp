#include "ui/QtMessageBoxes.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "support/TempStore.h"
#include "ui/QtTranslations.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hmr;

namespace {

// Answers the next box that opens by pressing one of its buttons, after
// noting what it showed.
struct BoxAnswerer
{
    explicit BoxAnswerer(QMessageBox::StandardButton button) : press(button) {}

    QMessageBox::StandardButton press;
    QString text;
    QString title;
    QString detail;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget* parent = nullptr;
    QRect geometry;

    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            title = box->windowTitle();
            detail = box->detailedText();
            icon = box->icon();
            buttons = box->standardButtons();
            defaultButton = box->standardButton(box->defaultButton());
            parent = box->parentWidget();
            geometry = box->geometry();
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
    // In the YesNo row that presses No and in the OkCancel row, the pressed button differs from
    // the default one, so an answer taken from the default would fail there.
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
        // A new answerer for each case, so nothing noted from an earlier box can satisfy the
        // checks.
        BoxAnswerer answerer{c.press};
        answerer.arm();
        // Blocks until the armed timer has clicked, so the answerer's fields are filled when the
        // next line reads them.
        EXPECT_EQ(boxes.ask(QStringLiteral("処理中です。終了できません"), c.buttons, c.icon),
                  c.answer);
        EXPECT_EQ(answerer.text, QStringLiteral("処理中です。終了できません"));
        EXPECT_EQ(answerer.title, QStringLiteral("HMR"));
        EXPECT_EQ(answerer.icon, c.shownIcon);
        EXPECT_EQ(answerer.buttons, c.shownButtons);
        EXPECT_EQ(answerer.defaultButton, c.shownDefault);
    }

    // An engine error: the number as the title.
    BoxAnswerer answerer{QMessageBox::Ok};
    answerer.arm();
    boxes.error(26, QStringLiteral("ファイルはデータベースではありません"));
    EXPECT_EQ(answerer.title, QStringLiteral("26"));
    EXPECT_EQ(answerer.icon, QMessageBox::Critical);
}

// A store error shows the Japanese description; the engine's own English
// text is in the box's details, where it can be copied, and the title is
// the error number.
TEST(QtMessageBoxesTest, AStoreErrorKeepsTheEngineTextInTheDetails)
{
    hmr::test::TempStore store;
    store.open();
    StoreError error;
    try {
        // The second ORDER stands where SQL expects BY, so the statement fails while it is being
        // parsed and the engine's message names that word.
        StoreDatabase->exec("SELECT * FROM LOG ORDER ORDER");
    } catch (const StoreFailure& failure) {
        error = failure.error();
    }
    // Ends the test if no error number was caught, before the texts are compared and shown in a
    // box.
    ASSERT_NE(error.number, 0);
    EXPECT_EQ(error.description, QStringLiteral("データベースエラーが発生しました。"));
    EXPECT_EQ(error.detail, QStringLiteral("near \"ORDER\": syntax error"))
        << error.detail.toStdString();

    QtMessageBoxes boxes;
    BoxAnswerer answerer{QMessageBox::Ok};
    answerer.arm();
    boxes.error(error.number, error.description, error.detail);
    EXPECT_EQ(answerer.text, error.description);
    EXPECT_EQ(answerer.detail, error.detail);
    EXPECT_EQ(answerer.title, QString::number(error.number));

    // A box with no detail has no details to show.
    answerer.arm();
    // The answerer still holds the detail of the error box until this box overwrites it, so an
    // empty detail can only come from the notice.
    boxes.notice(QStringLiteral("読込終了"));
    EXPECT_TRUE(answerer.detail.isEmpty());
}

// The window frame shows the whole title: besides its text, the title bar
// holds the frame's icon and buttons (four squares of about a line each) and
// its margins, which a box only as wide as its short text leaves no room for.
TEST(QtMessageBoxesTest, ABoxIsWideEnoughForItsWholeTitle)
{
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    QtMessageBoxes boxes;
    const struct
    {
        QString text;
        QString title;
    } cases[] = {
        {QStringLiteral("読込終了"), QString()},
        {QStringLiteral("ファイルが見つかりません"), QStringLiteral("53")},
        {QStringLiteral("x"), QStringLiteral("データベースの最適化と再構築について")},
    };
    for (const auto& c : cases) {
        BoxAnswerer answerer{QMessageBox::Ok};
        answerer.arm();
        boxes.show(c.text, c.title, MessageIcon::Information, MessageButtons::Ok);
        ASSERT_EQ(answerer.text, c.text);
        EXPECT_GE(answerer.geometry.width(),
                  metrics.horizontalAdvance(answerer.title) + 6 * metrics.height())
            << answerer.title.toStdString();
    }
}

// At start-up the main window is shown but not yet active when the empty
// store's question comes: the box still belongs to it and comes up over it,
// not in the middle of the screen.
TEST(QtMessageBoxesTest, ABoxComesUpOverTheShownMainWindowBeforeItIsActive)
{
    QMainWindow window;
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setGeometry(40, 60, 640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The offscreen platform activates every window it shows at once.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(nullptr);
    QT_WARNING_POP
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QtMessageBoxes boxes;
    BoxAnswerer answerer{QMessageBox::No};
    answerer.arm();
    EXPECT_EQ(boxes.ask(QStringLiteral("データベースを構築しますか？"), MessageButtons::YesNo),
              MessageAnswer::No);
    EXPECT_EQ(answerer.parent, &window);
    const QPoint offset = answerer.geometry.center() - window.geometry().center();
    EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << ", " << offset.y();
}

// With Qt's Japanese translations installed, the standard buttons speak
// Japanese.
TEST(QtMessageBoxesTest, StandardButtonsAreJapaneseOnceQtsTranslationsAreIn)
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translations are not installed";
    // Comes before the box is made, so that its buttons get their texts with the translator
    // already in place.
    ASSERT_TRUE(InstallQtJapaneseTranslations(*QCoreApplication::instance()));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel |
                           QMessageBox::Open);
    // Only the start is compared, because a translated button text may end in a shortcut marker
    // such as (&Y).
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("はい")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("いいえ")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("キャンセル")));
    EXPECT_TRUE(box.button(QMessageBox::Open)->text().startsWith(QStringLiteral("開く")));
}

// The input alternates description and pattern, split by bars. Each pair becomes "description
// (patterns)", semicolons between patterns become spaces, and pairs are joined by two semicolons.
// A text without a bar passes through unchanged.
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

namespace {

// The file dialog opens in the folder of the files chosen last.
TEST(QtMessageBoxesTest, TheFileDialogOpensWhereTheLastFilesCameFrom)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("free_1.txt"));
    // Creates an empty file for the dialog to select; the temporary QFile closes it again at the
    // end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    QtMessageBoxes boxes;
    EXPECT_TRUE(boxes.lastFolder().isEmpty());
    QString openedIn;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        openedIn = dialog->directory().absolutePath();
        dialog->selectFile(file);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(boxes.chooseFiles(QStringLiteral("Hamaru過去ログ"), QStringLiteral("*.txt|*.txt")),
              QStringList{file});
    EXPECT_EQ(boxes.lastFolder(), QFileInfo(file).absolutePath());

    // The second dialog is cancelled: it only has to show which folder it opened in, and
    // cancelling must give an empty list.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        openedIn = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_TRUE(boxes.chooseFiles(QStringLiteral("Hamaru過去ログ"), QStringLiteral("*.txt|*.txt"))
                    .isEmpty());
    EXPECT_EQ(openedIn, QFileInfo(file).absolutePath());
}

} // namespace
