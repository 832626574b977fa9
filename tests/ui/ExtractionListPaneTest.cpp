#include "ui/ExtractionListPane.h"

#include "browse/LogTree.h"
#include "dialogs/frmFilter.h"
#include "forms/Twips.h"
#include "store/Statement.h"
#include "store/StoreHandles.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempStore.h"
#include "support/Text.h"
#include "ui/ImageLists.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

using namespace hmr;
using hmr::test::ScriptedMessageBoxes;
using hmr::test::TempStore;
using hmr::test::u8;

namespace {

// The main window as the list sees it: records what the list does to the
// window's state and offers a real condition dialog.
class FakeHost : public ExtractionHost
{
public:
    FakeHost() : dialog(boxes) {}

    frmFilter& filterDialog() override { return dialog; }
    QWidget* ownerWindow() override { return &owner; }
    QString messageSelection() const override { return selection; }
    MessageBoxes& messageBoxes() override
    {
        // Logged when the pane asks for the boxes, not when a box is shown. The dialog was given
        // boxes directly, so a box of its own would leave no entry here.
        log << u8("box");
        return boxes;
    }
    void repaintWindow() override { log << u8("repaint"); }
    void setButtonsEnabled(bool r, bool c, bool f) override
    {
        read = r;
        cancel = c;
        filter = f;
        // The digits stand for read, cancel and filter in that order, so "buttons 101" means that
        // only cancel is off.
        log << u8("buttons %1%2%3").arg(int(r)).arg(int(c)).arg(int(f));
    }
    void setWaitPointer(bool wait) override
    {
        waitPointer = wait;
        log << u8("pointer %1").arg(int(wait));
    }
    // This setter and the next two keep just the last value and log nothing, so a passing state
    // has to be looked at from onYield.
    void setFileCountText(const QString& text) override { fileCount = text; }
    void setInfoText(const QString& text) override { info = text; }
    void setWaitPanelVisible(bool visible) override { waitPanel = visible; }
    void yieldToEvents() override
    {
        // No events are run here. onYield lets a test look at the window's state at the moment the
        // pane gives way, and it may be left unset.
        log << u8("yield");
        if (onYield)
            onYield();
    }
    bool isBusy() const override { return busy; }
    bool isSyncOn() const override { return sync; }
    void showMessage(const QString& category, qint32 number) override
    {
        log << u8("show %1 %2").arg(category).arg(number);
    }
    void revealInTree(const QString& category, qint32 number) override
    {
        log << u8("reveal %1 %2").arg(category).arg(number);
    }
    void popupSearchMenu(const QPoint& globalPos) override { popups << globalPos; }

    QWidget owner;
    ScriptedMessageBoxes boxes;
    // Declared after boxes because its constructor takes them, and members are built in the order
    // of their declaration.
    frmFilter dialog;
    QString selection;
    bool busy = false;
    bool sync = true;
    bool read = true, cancel = true, filter = true;
    bool waitPointer = false;
    bool waitPanel = false;
    QString fileCount = u8("before");
    QString info = u8("before");
    QStringList log;
    QList<QPoint> popups;
    std::function<void()> onYield;
};

class ExtractionListPaneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // add works on StoreDatabase, so the store has to be open before a test body runs. The
        // list is shown at a fixed size because the mouse clicks aim at coordinates taken from its
        // layout.
        store.open();
        list.resize(900, 400);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    void add(const QString& category, int number, int res, const QString& title)
    {
        StoreDatabase->cached("INSERT INTO LOG (CAT, LNO, RES, TITLE) VALUES (?1, ?2, ?3, ?4)")
            .bind(1, category)
            .bind(2, number)
            .bind(3, res)
            .bind(4, title)
            .run();
    }
    // Runs an extraction in which the dialog is confirmed with condition (or
    // cancelled for a null one); the dialog's text at opening is kept.
    void extract(const QString& condition)
    {
        // Set before ShowExtraction, which does not return until the dialog is closed; the timer
        // fires from the events handled meanwhile. It must fire before extract returns, since the
        // lambda holds condition by reference.
        QTimer::singleShot(0, &host.dialog, [&] {
            offered = host.dialog.txtFilter()->text();
            // Tests for null, not for empty: QString() cancels, while an empty but non-null
            // condition would be entered and confirmed.
            if (condition.isNull()) {
                host.dialog.cmdCancel()->click();
                return;
            }
            host.dialog.txtFilter()->setText(condition);
            host.dialog.cmdOK()->click();
        });
        pane.ShowExtraction();
        EXPECT_FALSE(host.dialog.isVisible());
    }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int row = 0; row < pane.rowCount(); ++row)
            texts << pane.text(row, c);
        return texts;
    }
    void clickHeader(int c)
    {
        QHeaderView* header = list.header();
        // Aims at the middle of the section, away from its edges, where a header takes a press as
        // the start of a resize. The position is relative to the viewport and so allows for
        // sideways scrolling.
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        // The rectangle is in viewport coordinates, so a row that is scrolled out of sight must be
        // scrolled into view before it can be clicked.
        QTest::mouseClick(list.viewport(), button, {}, list.visualRect(pane.item(row)).center());
    }

    // Rows as the store would give them: category x, the number, a title.
    static ExtractionRows rowsOf(const QList<std::pair<int, QString>>& rows)
    {
        ExtractionRows result;
        for (const auto& [number, title] : rows) {
            const std::string utf8 = title.toStdString();
            result.append({"x", number, utf8, {}, {}, 0});
        }
        return result;
    }

    // The order of these members matters. pane uses list and host, so it is built after them and
    // destroyed before them; store is destroyed last and releases the store handles once the
    // others are gone.
    TempStore store;
    PaneTreeView list;
    FakeHost host;
    ExtractionListPane pane{&list, host, IconSet::imlTrv()};
    QString offered;
};

TEST_F(ExtractionListPaneTest, ColumnsInReportForm)
{
    const char* texts[] = {"カテゴリ", "番号", "題名", "投稿者", "投稿日", "レス元"};
    const double widths[] = {1440, 1440, 2800, 1440, 1440, 1440};
    const bool keyed[] = {true, false, true, true, true, false};
    const bool right[] = {false, true, false, false, false, true};
    const QAbstractItemModel* model = list.model();
    ASSERT_EQ(model->columnCount(), 6);
    const double twipsPerPixel = TwipsPerPixel(list.logicalDpiX());
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), u8(texts[c]));
        // The design width is the least; a header wider in this font widens
        // its column. The title column also fills the room the others leave.
        const int fitted =
            std::max(TwipsToPixels(widths[c], twipsPerPixel), list.header()->sectionSizeHint(c));
        if (c != TitleColumn)
            EXPECT_EQ(list.columnWidth(c), fitted) << c;
        else
            EXPECT_GE(list.columnWidth(c), fitted);
        EXPECT_EQ(!model->headerData(c, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull(),
                  keyed[c])
            << c;
        EXPECT_EQ(bool(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                       Qt::AlignRight),
                  right[c])
            << c;
    }
    EXPECT_FALSE(list.isSortingEnabled());
    EXPECT_FALSE(list.rootIsDecorated());
}

TEST_F(ExtractionListPaneTest, ExtractionFillsTheListAndReportsOnThePanels)
{
    add(u8("a@b"), 12, 0, u8("abc one"));
    add(u8("a@b"), 3, 12, u8("abc two"));
    add(u8("x"), 7, 0, u8("abc three"));
    add(u8("x"), 8, 0, u8("other"));
    // While the events run, the list is empty and the panels say it is reading.
    int rowsAtYield = -1;
    host.onYield = [&] {
        rowsAtYield = pane.rowCount();
        EXPECT_EQ(host.info, u8("読込中・・・"));
        EXPECT_TRUE(host.fileCount.isEmpty());
        EXPECT_TRUE(host.waitPanel);
        EXPECT_TRUE(host.waitPointer);
        EXPECT_FALSE(host.read || host.cancel || host.filter);
    };
    pane.addRows(rowsOf({{1, u8("left over")}}));
    extract(u8("abc"));
    EXPECT_EQ(rowsAtYield, 0);
    EXPECT_EQ(host.log, (QStringList{u8("repaint"), u8("buttons 000"), u8("pointer 1"), u8("yield"),
                                     u8("pointer 0"), u8("buttons 101")}));

    EXPECT_EQ(host.info, u8("abcで抽出しました"));
    EXPECT_EQ(host.fileCount, u8("3件抽出"));
    EXPECT_FALSE(host.waitPanel);
    ASSERT_EQ(pane.rowCount(), 3);
    const QStringList keys{u8("a@@b@3"), u8("x@7"), u8("a@@b@12")};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(ExtractionListPane::itemKey(pane.item(row)), keys[row]);
        EXPECT_FALSE(pane.item(row).data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_TRUE(pane.item(row, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        EXPECT_TRUE(pane.item(row, 5).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        EXPECT_FALSE(pane.item(row, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    }
    EXPECT_EQ(column(1), (QStringList{u8("         3"), u8("         7"), u8("        12")}));
    EXPECT_EQ(column(2), (QStringList{u8("abc two"), u8("abc three"), u8("abc one")}));

    // Nothing found: the old rows go and the count is 0.
    extract(u8("zzz"));
    EXPECT_EQ(pane.rowCount(), 0);
    EXPECT_EQ(host.info, u8("zzzで抽出しました"));
    EXPECT_EQ(host.fileCount, u8("0件抽出"));
    EXPECT_TRUE(host.boxes.shown().isEmpty());
}

TEST_F(ExtractionListPaneTest, APostersExtractionFillsTheListWithoutTheDialog)
{
    const std::pair<int, const char*> rows[] = {{9, "ＡＢＣ"}, {2, "abc"}, {5, "abcd"}, {4, "ABC"}};
    for (const auto& [number, user] : rows)
        StoreDatabase
            ->cached("INSERT INTO LOG (CAT, LNO, RES, TITLE, USER) VALUES ('x', ?1, 0, 't', ?2)")
            .bind(1, number)
            .bind(2, u8(user))
            .run();
    host.dialog.setFilter(u8("kept"));
    pane.addRows(rowsOf({{1, u8("left over")}}));
    pane.showPosterExtraction(u8("ａｂｃ"));
    EXPECT_EQ(host.log, (QStringList{u8("repaint"), u8("buttons 000"), u8("pointer 1"), u8("yield"),
                                     u8("pointer 0"), u8("buttons 101")}));
    EXPECT_EQ(host.info, u8("投稿者「ａｂｃ」で抽出しました"));
    EXPECT_EQ(host.fileCount, u8("3件抽出"));
    EXPECT_EQ(column(1), (QStringList{u8("         2"), u8("         4"), u8("         9")}));
    EXPECT_EQ(column(3), (QStringList{u8("abc"), u8("ABC"), u8("ＡＢＣ")}));
    // No phrase to mark; the condition dialog keeps its text.
    EXPECT_TRUE(pane.phrases().isEmpty());
    EXPECT_EQ(pane.condition(), u8("投稿者「ａｂｃ」"));
    EXPECT_EQ(host.dialog.Filter(), u8("kept"));

    // The current row's poster is the list's item's target.
    EXPECT_TRUE(pane.currentPoster().isEmpty());
    list.setCurrentIndex(pane.item(2));
    EXPECT_EQ(pane.currentPoster(), u8("ＡＢＣ"));

    pane.showPosterExtraction(u8("a*c"));
    EXPECT_EQ(pane.rowCount(), 0);
    EXPECT_EQ(host.info, u8("投稿者「a*c」で抽出しました"));
    EXPECT_EQ(host.fileCount, u8("0件抽出"));
    EXPECT_TRUE(host.boxes.shown().isEmpty());
}

TEST_F(ExtractionListPaneTest, TheMessageSelectionIsOfferedTrimmed)
{
    // With no message selected, the dialog opens with the text it already had.
    host.dialog.setFilter(u8("earlier"));
    extract(QString());
    EXPECT_EQ(offered, u8("earlier"));
    host.selection = u8("  abc  ");
    extract(QString());
    EXPECT_EQ(offered, u8("abc"));
    host.selection.clear();
    extract(QString());
    // The text taken from the selection stays in the dialog after a cancel, so it is offered again
    // in place of "earlier".
    EXPECT_EQ(offered, u8("abc"));
}

TEST_F(ExtractionListPaneTest, CancellingChangesNothing)
{
    add(u8("x"), 1, 0, u8("abc"));
    extract(u8("abc"));
    host.log.clear();
    // The first extraction left cancel off. With all three on, a call that turns one off would
    // show here as well as in the log.
    host.read = host.cancel = host.filter = true;
    extract(QString());
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_TRUE(host.read && host.cancel && host.filter);
    EXPECT_EQ(pane.rowCount(), 1);
    EXPECT_EQ(host.fileCount, u8("1件抽出"));
}

TEST_F(ExtractionListPaneTest, ARejectedStatementIsShownAndThePanelsStillReport)
{
    add(u8("x"), 1, 0, u8("abc"));
    extract(u8("abc"));
    // Cleared so that positions in the log count from the failing run. Its first three entries are
    // the repaint, the buttons going off and the wait pointer, which is why the check below starts
    // at mid(3).
    host.log.clear();
    extract(u8("abc AND"));
    ASSERT_EQ(host.boxes.shown().size(), 1);
    const auto& box = host.boxes.shown()[0];
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_FALSE(box.text.isEmpty());
    bool numeric = false;
    // The title has to be a non-zero number. toInt also gives 0 for text that is no number, and
    // numeric tells the two cases apart.
    EXPECT_NE(box.title.toInt(&numeric), 0);
    EXPECT_TRUE(numeric);
    // The pointer is back before the box comes up.
    EXPECT_EQ(host.log.mid(3),
              (QStringList{u8("yield"), u8("pointer 0"), u8("box"), u8("buttons 101")}));
    // The row found by the first extraction is gone too: the list is emptied before the statement
    // is run, and a failure does not bring it back.
    EXPECT_EQ(pane.rowCount(), 0);
    EXPECT_EQ(host.info, u8("abc ANDで抽出しました"));
    EXPECT_EQ(host.fileCount, u8("0件抽出"));
    EXPECT_FALSE(host.waitPanel);
    EXPECT_EQ(host.dialog.Filter(), u8("abc AND"));
}

TEST_F(ExtractionListPaneTest, HeaderClicksFlipTheOrderAndANewExtractionComesInStoreOrder)
{
    // Added neither by number nor by title, and the two orders differ: by number the titles read
    // c, a, b. No check below can pass on the order of insertion.
    add(u8("x"), 100, 0, u8("abc b"));
    add(u8("x"), 9, 0, u8("abc c"));
    add(u8("x"), 12, 0, u8("abc a"));
    extract(u8("abc"));
    const QStringList byNumber{u8("         9"), u8("        12"), u8("       100")};
    EXPECT_EQ(column(1), byNumber);

    // The direction is a single toggle shared by the columns. Clicks on columns 1, 1, 2, 2 give
    // ascending, descending, ascending, descending.
    clickHeader(1);
    EXPECT_EQ(column(1), byNumber);
    clickHeader(1);
    EXPECT_EQ(column(1), (QStringList{byNumber[2], byNumber[1], byNumber[0]}));
    // Another column flips once more instead of restarting.
    clickHeader(2);
    EXPECT_EQ(column(2), (QStringList{u8("abc a"), u8("abc b"), u8("abc c")}));
    clickHeader(2);
    EXPECT_EQ(column(2), (QStringList{u8("abc c"), u8("abc b"), u8("abc a")}));
    EXPECT_EQ(pane.sortState().key(), 2);

    // The last sort was by title, descending. The new rows come by number again, so a fill must
    // not reapply the sort that was in force.
    extract(u8("abc"));
    EXPECT_EQ(column(1), byNumber);
    EXPECT_FALSE(list.isSortingEnabled());
}

TEST_F(ExtractionListPaneTest, TheNumberColumnSortsNumericallyAndTheNextClickReverses)
{
    // Lengths from one digit to ten, the last value being the largest 32-bit number, which fills
    // the padded width exactly. Compared as unpadded text, 99999 would rank above 2147483647.
    const int numbers[] = {1000000, 7, 100, 12, 99999, 9, 1, 2147483647};
    for (int number : numbers)
        add(u8("x"), number, number % 3, u8("abc"));
    extract(u8("abc"));
    // Brought out of the store's order first.
    clickHeader(5);
    ASSERT_EQ(pane.sortState().order(), Qt::AscendingOrder);
    EXPECT_NE(column(1)[0], FixedWidthNumber(1));

    // The click on column 5 was ascending, so this one is descending although it is the first on
    // column 1.
    clickHeader(1);
    EXPECT_EQ(pane.sortState().key(), 1);
    ASSERT_EQ(pane.sortState().order(), Qt::DescendingOrder);
    const QStringList descending{FixedWidthNumber(2147483647), FixedWidthNumber(1000000),
                                 FixedWidthNumber(99999),      FixedWidthNumber(100),
                                 FixedWidthNumber(12),         FixedWidthNumber(9),
                                 FixedWidthNumber(7),          FixedWidthNumber(1)};
    EXPECT_EQ(column(1), descending);
    // The view's own sorting is off, so the arrow in the header has to be kept in step with
    // sortState separately.
    EXPECT_EQ(list.header()->sortIndicatorSection(), 1);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(1);
    QStringList ascending = descending;
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(column(1), ascending);
    // The keys went with their rows.
    for (int row = 0; row < pane.rowCount(); ++row)
        EXPECT_EQ(ExtractionListPane::itemKey(pane.item(row)),
                  u8("x@%1").arg(NumberOfColumnText(column(1)[row]).value()));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_FALSE(list.isSortingEnabled());
}

TEST_F(ExtractionListPaneTest, SortingGivesTheOrderOfTheControlsOwnSort)
{
    // Texts that tell comparisons apart: case, width, kana and kanji, empty
    // texts and many ties, so that stability shows.
    const char* titles[] = {"abc",    "ABC", "ａｂｃ", "",  "abc",  "b",  "Abc", "日本",
                            "にほん", "ﾆﾎﾝ", "",       "b", "abc ", "ab", "Z",   "ｚ"};
    const char* users[] = {"u", "U", "v", "", "u"};
    // Characters beyond the basic plane come before U+E000 to U+FFFF in
    // UTF-16, after them in UTF-8.
    const char* supplementary[] = {"\xF0\x9F\x98\x80", "\xEF\xBD\x81", "\xEE\x80\x80", "a"};
    ExtractionRows rows;
    for (int i = 0; i < 64; ++i) {
        const std::string date =
            u8("2001/02/%1 10:00").arg(1 + i % 3, 2, 10, QChar(u'0')).toStdString();
        const std::string category = i % 2 ? "カテゴリ" : "かてごり";
        const std::string user =
            i % 8 == 7 ? supplementary[(i / 8) % 4] : users[i % std::size(users)];
        rows.append({category, (i * 37) % 64, titles[i % std::size(titles)], user, date,
                     i % 4 ? std::optional<qint64>(i % 5) : std::nullopt});
    }
    // The reference: a tree widget of the same texts, sorted by itself.
    QTreeWidget reference;
    reference.setColumnCount(ExtractionColumnCount);
    for (const ExtractionRow& row : rows) {
        auto* item =
            new QTreeWidgetItem(&reference, QStringList(row.texts.begin(), row.texts.end()));
        item->setData(0, Qt::UserRole, row.key);
    }
    pane.addRows(rows);
    const auto keysOf = [](const QTreeWidget& tree) {
        QStringList keys;
        for (int row = 0; row < tree.topLevelItemCount(); ++row)
            keys << tree.topLevelItem(row)->data(0, Qt::UserRole).toString();
        return keys;
    };
    const auto keysOfPane = [this] {
        QStringList keys;
        for (int row = 0; row < pane.rowCount(); ++row)
            keys << ExtractionListPane::itemKey(pane.item(row));
        return keys;
    };
    const int columns[] = {2, 2, 3, 0, 5, 4, 1, 2, 5, 3, 3, 0};
    for (int c : columns) {
        clickHeader(c);
        reference.sortItems(c, pane.sortState().order());
        ASSERT_EQ(keysOfPane(), keysOf(reference))
            << "column " << c << " order " << pane.sortState().order();
    }
}

TEST_F(ExtractionListPaneTest, TheCurrentAndSelectedRowStayThroughASort)
{
    // The remainder gives only seven different titles, so the sort by title has many ties.
    for (int number = 1; number <= 60; ++number)
        add(u8("x"), number, 0, u8("abc %1").arg(number % 7));
    extract(u8("abc"));
    // Row 50 holds number 51, titled "abc 2". Sorted by title it moves up to row 24: eight rows
    // with remainder 0, nine with 1 and the numbers 2 to 44 with remainder 2 come before it.
    const QString chosen = ExtractionListPane::itemKey(pane.item(50));
    list.setCurrentIndex(pane.item(50));
    list.scrollTo(pane.item(50));
    const int scroll = list.verticalScrollBar()->value();
    // At 0 the later check that the scroll position is unchanged would prove nothing.
    ASSERT_GT(scroll, 0);

    clickHeader(2);
    // Also once the view has laid the rows out again.
    QCoreApplication::processEvents();
    QTest::qWait(50);
    const QModelIndex current = list.currentIndex();
    EXPECT_EQ(ExtractionListPane::itemKey(current), chosen);
    const QModelIndexList selected = list.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), current.row());
    EXPECT_EQ(list.verticalScrollBar()->value(), scroll);
    EXPECT_EQ(pane.rowCount(), 60);
    // Still the row a click reaches.
    host.log.clear();
    // The scroll position did not follow the row, so the row is brought into view before it is
    // clicked. It is already current, so the message must come from the click itself and not from
    // a change of the current row.
    list.scrollTo(current);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(current).center());
    EXPECT_TRUE(host.log.contains(u8("show x 51")));
}

TEST_F(ExtractionListPaneTest, ARowClickShowsTheMessageAndRevealsItWhileSyncIsOn)
{
    add(u8("a@b"), 12, 0, u8("abc"));
    add(u8("x"), 30, 0, u8("abc"));
    extract(u8("abc"));
    ASSERT_EQ(pane.rowCount(), 2);

    host.sync = false;
    host.log.clear();
    // The host gets the category as it is stored, a@b, and not with the doubled @ of the row's
    // key.
    clickRow(0);
    EXPECT_EQ(host.log,
              (QStringList{u8("yield"), u8("pointer 1"), u8("show a@b 12"), u8("pointer 0")}));

    host.sync = true;
    host.log.clear();
    // The click also makes another row current, yet the exact log allows only one message, so the
    // two events must not both show it.
    clickRow(1);
    EXPECT_EQ(host.log, (QStringList{u8("yield"), u8("pointer 1"), u8("show x 30"),
                                     u8("reveal x 30"), u8("pointer 0")}));
}

TEST_F(ExtractionListPaneTest, TheContextMenuIsRefusedWhileBusy)
{
    add(u8("x"), 1, 0, u8("abc"));
    extract(u8("abc"));
    host.busy = true;
    clickRow(0, Qt::RightButton);
    // With a single row, y = 300 lies below the last one, so the refusal is tried both on a row
    // and on empty space.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(5, 300));
    EXPECT_TRUE(host.popups.isEmpty());

    host.busy = false;
    host.log.clear();
    const QPoint below(5, 300); // anywhere in the list, a row or not
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, below);
    ASSERT_EQ(host.popups.size(), 1);
    // The host gets a screen position, while the click was given in viewport coordinates.
    EXPECT_EQ(host.popups[0], list.viewport()->mapToGlobal(below));
    // The right button is no row click.
    clickRow(0, Qt::RightButton);
    EXPECT_FALSE(host.log.contains(u8("show x 1")));
}

TEST_F(ExtractionListPaneTest, LargeImagesReachTheHeadersAndEveryRow)
{
    add(u8("x"), 1, 0, u8("abc"));
    extract(u8("abc"));
    const auto sizesOf = [](const QIcon& icon) { return icon.availableSizes(); };
    pane.applyImages(IconSet::imlTrvL());
    EXPECT_EQ(list.iconSize(), QSize(32, 32));
    const auto rowIcon = [this] { return pane.item(0).data(Qt::DecorationRole).value<QIcon>(); };
    const auto headerIcon = [this](int c) {
        return list.model()->headerData(c, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
    };
    EXPECT_EQ(sizesOf(rowIcon()), QList<QSize>{QSize(32, 32)});
    EXPECT_EQ(sizesOf(headerIcon(0)), QList<QSize>{QSize(32, 32)});
    EXPECT_TRUE(headerIcon(1).isNull());
    // The rows are laid out again at the height of the large pictures.
    EXPECT_GE(list.visualRect(pane.item(0)).height(), 32);
    // Rows of a later extraction take them too.
    extract(u8("abc"));
    EXPECT_EQ(sizesOf(rowIcon()), QList<QSize>{QSize(32, 32)});
    pane.applyImages(IconSet::imlTrv());
    EXPECT_EQ(sizesOf(rowIcon()), QList<QSize>{QSize(16, 16)});
}

TEST_F(ExtractionListPaneTest, ColumnsFitTheirWidestTextsAndTheListScrollsSideways)
{
    const QString longTitle =
        u8("abc とても長い題名の書き込みがここにあります、まだ続きます") + QString(40, u'W');
    // The widest title is in row 216, far below what the view shows, so widths measured from the
    // visible rows alone would be too small.
    for (int number = 1; number <= 300; ++number)
        add(u8("x"), number, 0, number == 217 ? longTitle : u8("abc %1").arg(number));
    // add leaves these two columns out, so they are filled for all rows at once.
    StoreDatabase->exec("UPDATE LOG SET DATE = '2000-01-03 12:34:00', USER = '投稿者さん'");
    extract(u8("abc"));
    // In a font larger than the one the design widths were drawn for.
    QFont large = list.font();
    large.setPointSizeF(QFontInfo(large).pointSizeF() * 2);
    // The font changes after the rows are in, so the columns must be fitted again on the font
    // change and not just when rows arrive.
    list.setFont(large);

    for (const int c : {TitleColumn, DateColumn, UserColumn, NumberColumn}) {
        // The first row, the one with the long title and the last.
        for (const int row : {0, 216, 299}) {
            const QModelIndex index = pane.item(row, c);
            EXPECT_GE(list.columnWidth(c), list.sizeHintForIndex(index).width())
                << "column " << c << " row " << row;
        }
        EXPECT_GE(list.columnWidth(c), list.header()->sectionSizeHint(c)) << c;
    }
    // The stored date has dashes and seconds; the list shows slashes and stops at the minutes.
    EXPECT_EQ(pane.text(0, DateColumn), u8("2000/01/03 12:34"));
    EXPECT_GT(list.columnWidth(TitleColumn), list.fontMetrics().horizontalAdvance(longTitle));
    EXPECT_GT(list.header()->length(), list.viewport()->width());
    EXPECT_NE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Lets pending layout work run, so that the scroll bar's range is up to date before it is
    // read.
    QCoreApplication::processEvents();
    EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
}

// A list wider than its columns (a maximised window) has no empty band at
// its right: the title column takes the room, and gives it back when the
// list narrows, down to its fitted width, after which the list scrolls
// sideways.
TEST_F(ExtractionListPaneTest, TheTitleColumnFillsTheWidthTheOthersLeave)
{
    add(u8("x"), 1, 0, u8("abc"));
    extract(u8("abc"));
    QHeaderView* header = list.header();
    const auto widths = [header] {
        std::vector<int> sizes;
        for (int c = 0; c < ExtractionColumnCount; ++c)
            sizes.push_back(c == TitleColumn ? 0 : header->sectionSize(c));
        return sizes;
    };
    const int fitted = std::max(TwipsToPixels(2800, TwipsPerPixel(list.logicalDpiX())),
                                header->sectionSizeHint(TitleColumn));
    const std::vector<int> others = widths();
    const int othersWidth = std::accumulate(others.begin(), others.end(), 0);

    for (const int listWidth : {1600, 2400, 900}) {
        list.resize(listWidth, 400);
        QCoreApplication::processEvents();
        ASSERT_GT(list.viewport()->width(), othersWidth + fitted) << listWidth;
        EXPECT_EQ(header->length(), list.viewport()->width()) << listWidth;
        EXPECT_EQ(widths(), others) << listWidth;
        EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << listWidth;
    }
    // Narrower than the fitted columns: they keep their widths, the title
    // column too, and the list scrolls.
    list.resize(othersWidth / 2, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(TitleColumn), fitted);
    EXPECT_EQ(widths(), others);
    EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);

    // A column the user narrows leaves its room to the title column.
    list.resize(1600, 400);
    QCoreApplication::processEvents();
    header->resizeSection(UserColumn, header->sectionSize(UserColumn) - 50);
    EXPECT_EQ(header->length(), list.viewport()->width());
    // A font change fits the columns again and still fills.
    QFont large = list.font();
    large.setPointSizeF(QFontInfo(large).pointSizeF() * 1.5);
    list.setFont(large);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->length(), list.viewport()->width());
}

TEST_F(ExtractionListPaneTest, ManyRowsAreListedByRangesYetCountedReachedAndSortedWhole)
{
    constexpr int Rows = 25000;
    QList<std::pair<int, QString>> rows;
    for (int number = 1; number <= Rows; ++number)
        rows.append({number, u8("t%1").arg(number)});
    pane.setRows(rowsOf(rows));
    const int listed = pane.model().rowCount();
    EXPECT_GT(listed, 0);
    EXPECT_LT(listed, Rows);
    EXPECT_EQ(pane.rowCount(), Rows);
    EXPECT_EQ(pane.text(Rows - 1, TitleColumn), u8("t%1").arg(Rows));

    // Scrolled to the end of the rows listed, the view is told of more.
    list.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_GT(pane.model().rowCount(), listed);

    // A sort that moves the current row past the rows listed lists it.
    const QModelIndex chosen = pane.item(9999);
    list.setCurrentIndex(chosen);
    pane.sortRows(NumberColumn, Qt::DescendingOrder);
    EXPECT_EQ(list.currentIndex().row(), Rows - 10000);
    EXPECT_EQ(pane.text(list.currentIndex().row(), NumberColumn), FixedWidthNumber(10000));

    // End reaches the last row, not the last row listed.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.currentIndex().row(), Rows - 1);
    EXPECT_EQ(pane.text(Rows - 1, NumberColumn), FixedWidthNumber(1));
    EXPECT_EQ(pane.model().rowCount(), Rows);
}

TEST_F(ExtractionListPaneTest, MovingTheCurrentRowByKeyShowsItsMessage)
{
    for (int number = 1; number <= 3; ++number)
        add(u8("x"), number, 0, u8("abc"));
    extract(u8("abc"));
    clickRow(0);
    host.log.clear();
    list.setFocus();
    // Row 0 is current after the click, so Down reaches number 2. The host sees the same steps as
    // for a mouse click.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(host.log, (QStringList{u8("yield"), u8("pointer 1"), u8("show x 2"), u8("reveal x 2"),
                                     u8("pointer 0")}));
    host.sync = false;
    host.log.clear();
    // End goes to the last row, number 3, which leaves the next Down nowhere to go.
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(host.log,
              (QStringList{u8("yield"), u8("pointer 1"), u8("show x 3"), u8("pointer 0")}));
    // A key that does not move the current row shows nothing.
    host.log.clear();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_TRUE(host.log.isEmpty());
}

} // namespace
