// The list narrowed to a span of posting days, the span dialog and the chart
// of the list over time, driven as a user does.
#include "dialogs/frmFilter.h"
#include "dialogs/frmSpan.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/WindowControls.h"
#include "ui/ExtractionListModel.h"
#include "ui/ExtractionListPane.h"
#include "ui/PostChart.h"
#include "ui/PostChartDialog.h"
#include "ui/frmHMR.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::menuItem;
using hmr::test::named;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;

namespace {

const QDate Jan1(2004, 1, 1);
const QDate Jan31(2004, 1, 31);

QStringList numbersShown(const ExtractionListModel& model)
{
    QStringList numbers;
    for (int row = 0; row < model.rowCount(); ++row)
        numbers << model.index(row, NumberColumn).data().toString().trimmed();
    return numbers;
}

TEST(ExtractionListSpan, NarrowsWithoutRemovingSortsAlongAndEndsWithNewRows)
{
    ExtractionListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ExtractionRows rows;
    rows.append({"pc", 1, "c", "u", "2004/01/01 00:00", 0});
    rows.append({"pc", 2, "a", "u", "2004/02/01 00:00", 0});
    rows.append({"pc", 3, "b", "u", "2004/01/31 23:59", 0});
    rows.append({"pc", 4, "d", "u", "1899/12/30 00:00", 0});
    model.setRows(rows);

    model.setSpan({Jan1, Jan31});
    EXPECT_EQ(numbersShown(model), (QStringList{"1", "3"}));
    // Sorted while narrowed, and widened again: every row, in that order.
    model.sort(TitleColumn, Qt::AscendingOrder);
    EXPECT_EQ(numbersShown(model), (QStringList{"3", "1"}));
    model.setSpan({std::nullopt, Jan31});
    EXPECT_EQ(numbersShown(model), (QStringList{"3", "1", "4"}));
    model.setSpan({});
    EXPECT_EQ(numbersShown(model), (QStringList{"2", "3", "1", "4"}));

    // Rows appended under a span show when they lie in it; new rows end it.
    model.setSpan({Jan1, std::nullopt});
    ExtractionRows more;
    more.append({"pc", 5, "e", "u", "2004/03/01 00:00", 0});
    more.append({"pc", 6, "f", "u", "2003/03/01 00:00", 0});
    model.appendRows(more);
    EXPECT_EQ(numbersShown(model), (QStringList{"2", "3", "1", "5"}));
    model.setRows(rows);
    EXPECT_TRUE(model.span().isOpen());
    EXPECT_EQ(model.rowCount(), 4);
}

TEST(frmSpanTest, AnEndBeforeTheStartIsRefusedAndTheDialogStaysOpen)
{
    ScriptedMessageBoxes boxes;
    frmSpan dialog(boxes);
    bool stayedOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.chkSince()->setChecked(true);
        dialog.dtpSince()->setDate(Jan31);
        dialog.chkUntil()->setChecked(true);
        dialog.dtpUntil()->setDate(Jan1);
        dialog.cmdOK()->click();
        stayedOpen = dialog.isVisible();
        dialog.dtpUntil()->setDate(Jan31); // one day: both ends the same
        dialog.cmdOK()->click();
    });
    EXPECT_EQ(dialog.ShowEx(nullptr, {}), (PostingSpan{Jan31, Jan31}));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.texts().front(),
              QStringLiteral("終了日が開始日より前です。期間を指定し直して下さい"));
    EXPECT_EQ(boxes.shown().front().icon, MessageIcon::Exclamation);

    // Offered again: the span it holds; an unchecked end leaves it open, and
    // Cancel gives nothing.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.chkSince()->isChecked());
        EXPECT_FALSE(dialog.chkUntil()->isChecked());
        EXPECT_EQ(dialog.dtpUntil()->date(), QDate(2004, 3, 1)); // the suggestion
        EXPECT_EQ(dialog.span(), (PostingSpan{Jan1, std::nullopt}));
        dialog.cmdCancel()->click();
    });
    EXPECT_EQ(dialog.ShowEx(nullptr, {Jan1, std::nullopt}, {Jan1, QDate(2004, 3, 1)}),
              std::nullopt);
}

TEST(PostChartTest, BarsAreFoundUnderThePointerAndAClickGivesTheirDays)
{
    PostChart chart;
    chart.resize(600, 400);
    PostCounts counts;
    counts.period = CountPeriod::Month;
    counts.periods = {{200311, 4}, {200312, 0}, {200401, 10}};
    counts.undated = 2;
    chart.setCounts(counts);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    const BarLayout layout = chart.barLayout();
    const QRect plot = chart.plotArea();
    const auto middleOf = [&](int bar) {
        return QPoint(int(layout.barLeft(bar) + layout.barWidth() / 2), plot.bottom() - 2);
    };
    EXPECT_EQ(chart.barAt(middleOf(0)), 0);
    EXPECT_EQ(chart.barAt(middleOf(2)), 2);
    EXPECT_EQ(chart.barAt(QPoint(plot.left() - 3, plot.bottom() - 2)), -1);
    EXPECT_EQ(chart.barText(2), QStringLiteral("2004/01　10件"));
    EXPECT_EQ(chart.captionText(),
              QStringLiteral("月ごとの投稿数　計14件（日付のない2件は含みません）"));

    QSignalSpy clicked(&chart, &PostChart::periodClicked);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, middleOf(1)); // no messages: nothing
    QTest::mouseClick(&chart, Qt::LeftButton, {}, middleOf(2));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.front().front().value<PostingSpan>(), (PostingSpan{Jan1, Jan31}));
}

class PostingSpanWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.open();
        StoreDatabase->exec("INSERT INTO LOG (CAT, LNO, RES, TITLE, DATE) VALUES"
                            " ('free', 1, 0, 'pc 1', '2004-01-01 00:00:00'),"
                            " ('free', 2, 1, 'pc 2', '2004-01-31 23:59:00'),"
                            " ('free', 3, 0, 'pc 3', '2004-02-01 00:00:00'),"
                            " ('free', 4, 0, 'pc 4', '2004-06-15 12:00:00'),"
                            " ('free', 5, 0, 'pc 5', '1899-12-30 00:00:00')");
        m_window = std::make_unique<frmHMR>(
            m_boxes, std::make_unique<QSettings>(m_settingsDir.filePath(QStringLiteral("h.ini")),
                                                 QSettings::IniFormat));
        m_window->BuildCategoryNodes();
        m_window->show();
    }

    void extract(const QString& condition)
    {
        QTimer::singleShot(0, [this, condition] {
            frmFilter& dialog = m_window->filterDialog();
            dialog.txtFilter()->setText(condition);
            dialog.cmdOK()->click();
        });
        m_window->mnuS_Click(0);
    }

    QString info() const { return named<QLabel>(m_window, "Info")->text(); }
    QString fileCount() const { return m_window->fileCountPanel()->text(); }
    ExtractionListPane& list() const { return m_window->extractionList(); }

    TempStore m_store;
    QTemporaryDir m_settingsDir;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<frmHMR> m_window;
};

TEST_F(PostingSpanWindowTest, TheSpanDialogNarrowsTheListAndANewExtractionEndsTheSpan)
{
    extract(QStringLiteral("pc"));
    ASSERT_EQ(list().rowCount(), 5);

    QTimer::singleShot(0, [this] {
        auto* dialog = qobject_cast<frmSpan*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The list's first and last days are offered for the open ends.
        EXPECT_EQ(dialog->dtpSince()->date(), Jan1);
        EXPECT_EQ(dialog->dtpUntil()->date(), QDate(2004, 6, 15));
        dialog->chkSince()->setChecked(true);
        dialog->chkUntil()->setChecked(true);
        dialog->dtpUntil()->setDate(Jan31);
        dialog->cmdOK()->click();
    });
    named<QAction>(m_window, "mnuSpan")->trigger();
    EXPECT_EQ(numbersShown(list().model()), (QStringList{"1", "2"}));
    EXPECT_EQ(info(), QStringLiteral("期間 2004/01/01～2004/01/31 で絞り込みました"));
    EXPECT_EQ(fileCount(), QStringLiteral("2件抽出"));
    EXPECT_FALSE(m_window->busy());

    extract(QStringLiteral("pc"));
    EXPECT_EQ(list().rowCount(), 5);
    EXPECT_TRUE(list().model().span().isOpen());
    EXPECT_EQ(info(), QStringLiteral("pcで抽出しました"));
}

TEST_F(PostingSpanWindowTest, AClickOnABarOfTheChartNarrowsTheList)
{
    extract(QStringLiteral("pc"));
    QStringList captions;
    QTimer::singleShot(0, [&] {
        PostChartDialog* dialog = list().chartDialog();
        ASSERT_NE(dialog, nullptr);
        PostChart* chart = dialog->chart();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        captions << chart->captionText();
        const BarLayout layout = chart->barLayout();
        // January, the first of six months.
        ASSERT_EQ(layout.count(), 6);
        QTest::mouseClick(chart, Qt::LeftButton, {},
                          QPoint(int(layout.barLeft(0) + 2), chart->plotArea().bottom() - 1));
        // The chart now shows what is left: January, day by day.
        captions << chart->captionText();
        EXPECT_EQ(chart->counts().period, CountPeriod::Day);
        EXPECT_EQ(chart->counts().periods.size(), 31u);
        dialog->cmdClose()->click();
    });
    named<QAction>(m_window, "mnuPostChart")->trigger();
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("月ごとの投稿数　計4件（日付のない1件は含みません）"),
                           QStringLiteral("日ごとの投稿数　計2件")}));
    EXPECT_EQ(numbersShown(list().model()), (QStringList{"1", "2"}));
    EXPECT_EQ(info(), QStringLiteral("期間 2004/01/01～2004/01/31 で絞り込みました"));
    EXPECT_EQ(fileCount(), QStringLiteral("2件抽出"));
    EXPECT_EQ(list().chartDialog(), nullptr);
}

// While an import or an extraction holds the buttons, the menu offers
// neither command and a shortcut or a call from code runs neither.
TEST_F(PostingSpanWindowTest, TheCommandsAreRefusedWhileTheButtonsAreHeld)
{
    extract(QStringLiteral("pc"));
    named<QAction>(m_window, "Filter")->setEnabled(false);
    EXPECT_FALSE(named<QAction>(m_window, "mnuSpan")->isEnabled());
    EXPECT_FALSE(named<QAction>(m_window, "mnuPostChart")->isEnabled());
    int dialogsShown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++dialogsShown;
            modal->close();
        }
    });
    watch.start(0);
    m_window->spanCommand();
    m_window->postChartCommand();
    QTest::qWait(20);
    watch.stop();
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(list().rowCount(), 5);

    named<QAction>(m_window, "Filter")->setEnabled(true);
    EXPECT_TRUE(named<QAction>(m_window, "mnuSpan")->isEnabled());
    EXPECT_TRUE(named<QAction>(m_window, "mnuPostChart")->isEnabled());
    // After the menu's other items, which keep their places.
    QStringList names;
    for (const QAction* item : named<QMenu>(m_window, "mnuSerach")->actions())
        names << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
    EXPECT_EQ(names.mid(0, 3), (QStringList{"mnuS_0", "-", "mnuS_2"}));
    EXPECT_EQ(names.mid(names.indexOf(QStringLiteral("mnuSpan")) - 1, 3),
              (QStringList{"-", "mnuSpan", "mnuPostChart"}));
    EXPECT_EQ(named<QAction>(m_window, "mnuSpan")->text(), QStringLiteral("期間で絞り込み…"));
    EXPECT_EQ(named<QAction>(m_window, "mnuPostChart")->text(), QStringLiteral("投稿数の推移"));
}

} // namespace
