#include "dialogs/frmSetting.h"

#include "forms/PaneLayout.h"
#include "forms/SettingStoreFixture.h"
#include "store/CategoryRegistry.h"
#include "store/StoreError.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

using namespace hmr;

namespace {

const QString DeletionQuestion = QStringLiteral("削除ログファイルが選択されています。\r\n"
                                                "削除はすぐに実行されます。\r\n"
                                                "宜しいですか？");

class frmSettingTest : public test::SettingStoreFixture
{
protected:
    void SetUp() override
    {
        SettingStoreFixture::SetUp();
        addSample();
        dialog = std::make_unique<frmSetting>(boxes);
    }

    // Shows the dialog with layout as its Layout and, once it is up, runs
    // actions, which leave it by one of its buttons. A dialog still open
    // afterwards (a failed expectation) is cancelled, so no test hangs.
    bool show(qint32 layout, const std::function<void(frmSetting&)>& actions)
    {
        dialog->setLayout(layout);
        bool ran = false;
        QTimer::singleShot(0, dialog.get(), [&] {
            ran = true;
            EXPECT_TRUE(dialog->isVisible());
            actions(*dialog);
            if (dialog->isVisible())
                dialog->cmdCancel()->click();
        });
        const bool result = dialog->ShowEx(&owner);
        EXPECT_TRUE(ran);
        return result;
    }

    static void tick(frmSetting& d, const QString& file)
    {
        const QList<QListWidgetItem*> found = d.lstLogFile()->findItems(file, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << file.toStdString();
        found.first()->setCheckState(Qt::Checked);
    }
    // Picks a category with a click, as the user does.
    static void pick(frmSetting& d, const QString& name)
    {
        const QList<QTreeWidgetItem*> found = d.lsvCat()->findItems(name, Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        d.tbsSeting()->setCurrentIndex(2);
        QTreeWidget* list = d.lsvCat();
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
        ASSERT_EQ(d.lblCat()->text(), name);
    }
    static void setAlias(frmSetting& d, const QString& name, const QString& alias)
    {
        pick(d, name);
        d.txtAlias()->setText(alias);
        d.cmdSet()->click();
    }
    static int checkedOption(const frmSetting& d)
    {
        int checked = -1;
        for (int n = 0; n < 6; ++n) {
            if (d.optLayout(n)->isChecked()) {
                EXPECT_EQ(checked, -1) << "two options selected";
                checked = n;
            }
        }
        return checked;
    }

    QWidget owner;
    std::unique_ptr<frmSetting> dialog;
};

TEST_F(frmSettingTest, OpensOnTheCurrentLayoutWithFreshListsAndEmptyEditing)
{
    // A damaged stored layout opens on the first option, and OK hands that
    // back.
    const struct
    {
        qint32 layout;
        int selected;
    } cases[] = {{3, 3}, {5, 5}, {0, 0}, {9, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_FALSE(show(c.layout, [&](frmSetting& d) {
            EXPECT_EQ(checkedOption(d), c.selected) << c.layout;
            EXPECT_TRUE(d.lblCat()->text().isEmpty());
            EXPECT_TRUE(d.txtAlias()->text().isEmpty());
            // Ticks and edits of an earlier showing do not carry over.
            ASSERT_EQ(d.lstLogFile()->count(), 3);
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(d.lstLogFile()->item(row)->checkState(), Qt::Unchecked);
            EXPECT_EQ(d.lstLogFile()->item(0)->text(), QStringLiteral("a1.txt"));
            ASSERT_EQ(d.lsvCat()->topLevelItemCount(), 2);
            EXPECT_EQ(d.lsvCat()->topLevelItem(0)->text(1), QStringLiteral("エービーシー"));
            d.lstLogFile()->item(0)->setCheckState(Qt::Checked);
            pick(d, QStringLiteral("abc"));
            d.txtAlias()->setText(QStringLiteral("left over"));
            d.cmdCancel()->click();
        }));
        EXPECT_EQ(dialog->Layout(), c.layout);
    }
    EXPECT_TRUE(show(9, [](frmSetting& d) { d.cmdOK()->click(); }));
    EXPECT_EQ(dialog->Layout(), 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(frmSettingTest, OkWithoutTicksAsksNothingAndHandsBackTheChosenLayout)
{
    EXPECT_TRUE(show(1, [](frmSetting& d) {
        d.optLayout(4)->click();
        d.cmdOK()->click();
    }));
    EXPECT_EQ(dialog->Layout(), 4);
    EXPECT_FALSE(dialog->ReLoad());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(messageKeys().size(), 4);
}

TEST_F(frmSettingTest, NoToTheDeletionQuestionKeepsTheDialogAsItWasAndYesDeletes)
{
    const bool result = show(2, [this](frmSetting& d) {
        tick(d, QStringLiteral("it's.txt"));
        d.optLayout(5)->click();
        setAlias(d, QStringLiteral("abc"), QStringLiteral("新"));
        boxes.queueAnswer(MessageAnswer::No);
        d.cmdOK()->click();
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(checkedOption(d), 5);
        EXPECT_EQ(d.lstLogFile()
                      ->findItems(QStringLiteral("it's.txt"), Qt::MatchExactly)
                      .first()
                      ->checkState(),
                  Qt::Checked);
        EXPECT_EQ(d.lsvCat()->topLevelItem(0)->text(1), QStringLiteral("新"));
        ASSERT_EQ(boxes.shown().size(), 1);
        const auto& box = boxes.shown().first();
        EXPECT_EQ(box.text, DeletionQuestion);
        EXPECT_EQ(box.title, QStringLiteral("HMR"));
        EXPECT_EQ(box.icon, MessageIcon::Information);
        EXPECT_EQ(box.buttons, MessageButtons::YesNo);
        // Nothing is written while the dialog is up.
        EXPECT_EQ(messageKeys().size(), 4);
        boxes.queueAnswer(MessageAnswer::Yes);
        d.cmdOK()->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(dialog->Layout(), 5);
    EXPECT_TRUE(dialog->ReLoad());
    EXPECT_EQ(messageKeys(), (QStringList{QStringLiteral("abc@1"), QStringLiteral("abc@2"),
                                          QStringLiteral("abc@3")}));
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("新"));
    // Its file gone, the category keeps its row and is still listed.
    EXPECT_EQ(catRows().size(), 2);
    EXPECT_TRUE(show(0, [](frmSetting& d) {
        EXPECT_EQ(d.lstLogFile()->count(), 2);
        EXPECT_EQ(d.lsvCat()->topLevelItemCount(), 2);
        d.cmdOK()->click();
    }));
    EXPECT_FALSE(dialog->ReLoad());
}

TEST_F(frmSettingTest, CancelAndEscWriteNothing)
{
    for (bool esc : {false, true}) {
        EXPECT_FALSE(show(0, [this, esc](frmSetting& d) {
            tick(d, QStringLiteral("a1.txt"));
            setAlias(d, QStringLiteral("it's"), QStringLiteral("別名"));
            d.optLayout(3)->click();
            if (esc)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.cmdCancel()->click();
        })) << esc;
        EXPECT_EQ(dialog->Layout(), 0);
    }
    EXPECT_EQ(messageKeys().size(), 4);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("it's")), QStringLiteral("it's"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(frmSettingTest, SetAliasNeedsAPickedCategoryAndKeepsTheLastText)
{
    EXPECT_TRUE(show(0, [this](frmSetting& d) {
        d.txtAlias()->setText(QStringLiteral("x"));
        d.cmdSet()->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().text, QStringLiteral("カテゴリを選択して下さい"));
        EXPECT_EQ(boxes.shown().first().icon, MessageIcon::Exclamation);
        EXPECT_EQ(boxes.shown().first().title, QStringLiteral("HMR"));
        EXPECT_EQ(d.lsvCat()->topLevelItem(0)->text(1), QStringLiteral("エービーシー"));
        EXPECT_FALSE(d.ReLoad());

        setAlias(d, QStringLiteral("it's"), QStringLiteral("一"));
        setAlias(d, QStringLiteral("it's"), QStringLiteral("二"));
        // Picking shows the working copy, not the store.
        pick(d, QStringLiteral("it's"));
        EXPECT_EQ(d.txtAlias()->text(), QStringLiteral("二"));
        // An empty alias is an alias too.
        setAlias(d, QStringLiteral("abc"), QString());
        d.cmdOK()->click();
    }));
    EXPECT_TRUE(dialog->ReLoad());
    EXPECT_EQ(catRows(), (QList<CatRow>{{QStringLiteral("abc"), QString()},
                                        {QStringLiteral("it's"), QStringLiteral("二")}}));
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("abc"));

    // The same text set again still counts as a change.
    boxes.clear();
    EXPECT_TRUE(show(0, [](frmSetting& d) {
        pick(d, QStringLiteral("it's"));
        d.cmdSet()->click();
        d.cmdOK()->click();
    }));
    EXPECT_TRUE(dialog->ReLoad());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Keys that move the selection pick the category they land on, as a click
// does, so that 設定 then sets its alias.
TEST_F(frmSettingTest, ACategoryChosenWithTheKeyboardIsPickedAsAClickPicksIt)
{
    EXPECT_TRUE(show(0, [this](frmSetting& d) {
        d.tbsSeting()->setCurrentIndex(2);
        QTreeWidget* list = d.lsvCat();
        list->setFocus();
        const struct
        {
            Qt::Key key;
            const char* picked;
            const char* alias;
        } moves[] = {// The first key lands on the first item.
                     {Qt::Key_Down, "abc", "エービーシー"},
                     {Qt::Key_End, "it's", ""},
                     {Qt::Key_Up, "abc", "エービーシー"},
                     {Qt::Key_Down, "it's", ""}};
        for (const auto& move : moves) {
            QTest::keyClick(list, move.key);
            EXPECT_EQ(d.lblCat()->text(), QString::fromUtf8(move.picked)) << move.picked;
            EXPECT_EQ(d.txtAlias()->text(), QString::fromUtf8(move.alias)) << move.picked;
        }
        d.txtAlias()->setText(QStringLiteral("鍵"));
        d.cmdSet()->click();
        EXPECT_TRUE(boxes.shown().isEmpty());
        d.cmdOK()->click();
    }));
    EXPECT_TRUE(dialog->ReLoad());
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("it's")), QStringLiteral("鍵"));
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("エービーシー"));
}

TEST_F(frmSettingTest, StoreErrorRollsEverythingBackShowsTheBoxAndStillReturnsTrue)
{
    EXPECT_TRUE(show(0, [this](frmSetting& d) {
        tick(d, QStringLiteral("a1.txt"));
        setAlias(d, QStringLiteral("abc"), QStringLiteral("新"));
        setAlias(d, QStringLiteral("it's"), QString(256, u'長'));
        d.optLayout(2)->click();
        d.cmdOK()->click();
    }));
    EXPECT_EQ(dialog->Layout(), 2);
    EXPECT_TRUE(dialog->ReLoad());
    EXPECT_EQ(messageKeys().size(), 4);
    EXPECT_EQ(GetCategoryAlias(db(), QStringLiteral("abc")), QStringLiteral("エービーシー"));
    ASSERT_EQ(boxes.shown().size(), 2); // the question, then the error
    EXPECT_EQ(boxes.shown()[1].title, QString::number(EngineError::ConstraintCheck));
    EXPECT_EQ(boxes.shown()[1].icon, MessageIcon::Critical);
    EXPECT_FALSE(workspace().inTransaction());
}

TEST_F(frmSettingTest, ReadErrorIsShownAndTheDialogStillOpens)
{
    db().exec("DROP TABLE CAT");
    EXPECT_FALSE(show(0, [this](frmSetting& d) {
        EXPECT_EQ(d.lstLogFile()->count(), 3);
        EXPECT_EQ(d.lsvCat()->topLevelItemCount(), 0);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().title, QString::number(EngineError::Error));
        d.cmdCancel()->click();
    }));
}

TEST_F(frmSettingTest, TabStaysAcrossHidingAndTheCloseBoxUnloads)
{
    EXPECT_FALSE(show(0, [](frmSetting& d) {
        EXPECT_TRUE(d.fraSetting(0)->isVisible());
        d.tbsSeting()->setCurrentIndex(1);
        EXPECT_FALSE(d.fraSetting(0)->isVisible());
        EXPECT_TRUE(d.fraSetting(1)->isVisible());
        EXPECT_FALSE(d.fraSetting(2)->isVisible());
        d.cmdCancel()->click();
    }));
    EXPECT_FALSE(show(0, [](frmSetting& d) {
        EXPECT_EQ(d.tbsSeting()->currentIndex(), 1);
        EXPECT_TRUE(d.fraSetting(1)->isVisible());
        tick(d, QStringLiteral("a1.txt"));
        d.close();
    }));
    EXPECT_EQ(messageKeys().size(), 4);
    EXPECT_TRUE(show(0, [](frmSetting& d) {
        EXPECT_EQ(d.tbsSeting()->currentIndex(), 0);
        EXPECT_TRUE(d.fraSetting(0)->isVisible());
        d.cmdOK()->click();
    }));
}

TEST_F(frmSettingTest, DialogSitsAtTheOwnersCornerWithTheDesignTexts)
{
    owner.move(200, 150);
    owner.show();
    EXPECT_TRUE(show(0, [this](frmSetting& d) {
        EXPECT_EQ(d.frameGeometry().topLeft(), owner.frameGeometry().topLeft());
        EXPECT_EQ(d.objectName(), QStringLiteral("frmSetting"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("設定"));
        EXPECT_EQ(d.tbsSeting()->tabText(0), QStringLiteral("レイアウト(&L)"));
        EXPECT_EQ(d.tbsSeting()->tabText(1), QStringLiteral("ログ削除(&D)"));
        EXPECT_EQ(d.tbsSeting()->tabText(2), QStringLiteral("カテゴリ(&C)"));
        EXPECT_EQ(d.lsvCat()->headerItem()->text(0), QStringLiteral("カテゴリ"));
        EXPECT_EQ(d.lsvCat()->headerItem()->text(1), QStringLiteral("別名"));
        EXPECT_EQ(d.cmdSet()->text(), QStringLiteral("設定(&S)"));
        EXPECT_EQ(d.cmdCancel()->text(), QStringLiteral("キャンセル"));
        EXPECT_TRUE(d.cmdOK()->isDefault());
        // Both columns are half the list less 30 twips wide.
        const int column = TwipsToPixels(2265, TwipsPerPixel(d.logicalDpiX()));
        EXPECT_EQ(d.lsvCat()->columnWidth(0), column);
        EXPECT_EQ(d.lsvCat()->columnWidth(1), column);
        d.cmdOK()->click();
    }));
}

TEST(layoutSketch, OutlinesThePanesOfEachLayoutOnATransparentGround)
{
    for (qint32 layout = 0; layout <= 5; ++layout) {
        const QImage sketch =
            frmSetting::layoutSketch(layout).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(sketch.size(), QSize(45, 45));
        const auto rects = PaneLayoutIn(layout, 0, 44, 44, 44);
        ASSERT_TRUE(rects);
        for (const TwipsRect& pane : {rects->tree, rects->message, rects->list}) {
            const int right = int(pane.left + pane.width);
            const int bottom = int(pane.top + pane.height);
            for (const QPoint corner :
                 {QPoint(int(pane.left), int(pane.top)), QPoint(right, bottom)})
                EXPECT_EQ(sketch.pixel(corner), qRgb(0, 0, 0)) << layout;
            // Inside a pane: opaque white.
            EXPECT_EQ(sketch.pixel(int(pane.left) + 2, int(pane.top) + 2), qRgb(255, 255, 255))
                << layout;
        }
    }
    // In layout 0 the truncated upper panes stop short of the right edge:
    // the pixels beside them show through.
    const QImage first =
        frmSetting::layoutSketch(0).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(first.pixel(44, 10)), 0);
    EXPECT_EQ(qAlpha(first.pixel(44, 40)), 255);
}

} // namespace
