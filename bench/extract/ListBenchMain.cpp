// hmr-bench-extract-list ARCHIVE_DIR STORE_DIR [--list-rows N] [--runs N]
//
// The extraction list over the store hmr-bench-extract reads (made from the
// archive with hmr-cli when it is missing). The rows are those of the case
// of ExtractCases with the most hits, at most N of them (default 100,000).
// Each run (default 5) adds them to lsvLog on an offscreen window until it
// has painted, then makes two header clicks (the title column ascending,
// then the number column descending), each until painted, on a new list;
// then Qt's own sortItems of the same rows, from the same order, on another
// new list. Reported by the median of each, with the ratios of the medians
// and whether Qt's order equals the list's in every run.

#include "BenchStore.h"
#include "BenchTiming.h"
#include "ExtractCases.h"
#include "browse/ExtractionList.h"
#include "dialogs/frmFilter.h"
#include "forms/ExtractionStatement.h"
#include "forms/MessageBoxes.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "ui/ExtractionListPane.h"
#include "ui/ImageLists.h"
#include "ui/PaneTreeView.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <cstdio>

namespace {

using hmr::bench::Clock;
using hmr::bench::median;
using hmr::bench::ms;
using hmr::bench::ratio;
using hmr::bench::takeOption;

class NoBoxes : public hmr::MessageBoxes
{
public:
    hmr::MessageAnswer show(const QString& text, const QString&, hmr::MessageIcon,
                            hmr::MessageButtons buttons) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return buttons == hmr::MessageButtons::YesNo ? hmr::MessageAnswer::No
                                                     : hmr::MessageAnswer::Ok;
    }
    QStringList chooseFiles(const QString&, const QString&) override { return {}; }
};

// The main window as the list needs it for addRows and ColumnClick.
class BenchHost : public hmr::ExtractionHost
{
public:
    BenchHost() : m_dialog(m_boxes) {}
    hmr::frmFilter& filterDialog() override { return m_dialog; }
    QWidget* ownerWindow() override { return nullptr; }
    QString messageSelection() const override { return {}; }
    hmr::MessageBoxes& messageBoxes() override { return m_boxes; }
    void repaintWindow() override {}
    void setButtonsEnabled(bool, bool, bool) override {}
    void setWaitPointer(bool) override {}
    void setFileCountText(const QString&) override {}
    void setInfoText(const QString&) override {}
    void setWaitPanelVisible(bool) override {}
    void yieldToEvents() override { QCoreApplication::processEvents(); }
    bool isBusy() const override { return false; }
    bool isSyncOn() const override { return false; }
    void showMessage(const QString&, qint32) override {}
    void revealInTree(const QString&, qint32) override {}
    void popupSearchMenu(const QPoint&) override {}

private:
    NoBoxes m_boxes;
    hmr::frmFilter m_dialog;
};

// Runs the event loop until the watched widget has painted once more.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QObject* watched) { watched->installEventFilter(this); }
    Clock::time_point waitForPaint()
    {
        m_painted = false;
        while (!m_painted)
            QCoreApplication::processEvents();
        return m_at;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            m_at = Clock::now();
        }
        return false;
    }

private:
    bool m_painted = false;
    Clock::time_point m_at;
};

// A list shown on the offscreen screen and painted once, empty.
class ShownList
{
public:
    ShownList()
    {
        list.resize(900, 600);
        list.show();
        paints.waitForPaint();
    }
    hmr::PaneTreeView list;
    PaintWatch paints{list.viewport()};
};

// A tree widget shown the same way, for Qt's own sort to compare with.
class ShownReference
{
public:
    ShownReference()
    {
        list.setColumnCount(hmr::ExtractionColumnCount);
        list.resize(900, 600);
        list.show();
        paints.waitForPaint();
    }
    void fill(const hmr::ExtractionRows& rows)
    {
        QList<QTreeWidgetItem*> items;
        for (const hmr::ExtractionRow& row : rows) {
            auto* item = new QTreeWidgetItem(QStringList(row.texts.begin(), row.texts.end()));
            item->setData(0, Qt::UserRole, row.key);
            items.append(item);
        }
        list.addTopLevelItems(items);
    }
    QTreeWidget list;
    PaintWatch paints{list.viewport()};
};

QStringList rowKeys(const QTreeWidget& list)
{
    QStringList keys;
    keys.reserve(list.topLevelItemCount());
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        keys << list.topLevelItem(row)->data(0, Qt::UserRole).toString();
    return keys;
}

QStringList rowKeys(const hmr::ExtractionListPane& pane)
{
    QStringList keys;
    keys.reserve(pane.rowCount());
    for (int row = 0; row < pane.rowCount(); ++row)
        keys << hmr::ExtractionListPane::itemKey(pane.item(row));
    return keys;
}

// The rows of the case with the most hits.
bool largestResult(hmr::Database& db, hmr::ExtractionRows& rows)
{
    for (const hmr::bench::ExtractCase& c : hmr::bench::ExtractCases) {
        hmr::ExtractionResult result = hmr::RunExtraction(
            db, hmr::BuildExtractionStatement(QString::fromUtf8(c.condition), c.field));
        if (result.error) {
            std::fprintf(stderr, "%s: %s\n", c.label, qPrintable(result.error->description));
            return false;
        }
        if (result.rows.size() > rows.size())
            rows = std::move(result.rows);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const qint64 listRows = takeOption(args, QStringLiteral("--list-rows"), 100000);
    const qint64 runs = takeOption(args, QStringLiteral("--runs"), 5);
    if (args.size() != 2 || runs < 1 || listRows < 0) {
        std::fprintf(stderr, "usage: hmr-bench-extract-list ARCHIVE_DIR STORE_DIR [--list-rows N] "
                             "[--runs N]\n");
        return 2;
    }
    const QString storePath =
        hmr::bench::benchStore(QDir(args[0]).absolutePath(), QDir(args[1]).absolutePath());
    if (storePath.isEmpty())
        return 1;

    hmr::ExtractionRows rows;
    try {
        const std::unique_ptr<hmr::Database> db = hmr::Database::open(storePath);
        if (!largestResult(*db, rows))
            return 1;
    } catch (const hmr::StoreFailure& failure) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(storePath),
                     qPrintable(failure.error().description));
        return 1;
    }
    rows.truncate(std::size_t(listRows));
    std::printf("extraction list, %zu rows, medians of %lld runs:\n", rows.size(),
                static_cast<long long>(runs));

    BenchHost host;
    std::vector<double> added, painted, paneTitle, paneNumber, qtTitle, qtNumber;
    bool sameTitle = true, sameNumber = true;
    QString firstNumber, lastNumber;
    for (qint64 run = 0; run < runs; ++run) {
        // A new list and pane each run: a header click flips the pane's order.
        QStringList paneTitleOrder, paneNumberOrder;
        {
            ShownList shown;
            hmr::ExtractionListPane pane(&shown.list, host, hmr::IconSet::imlTrv());
            auto start = Clock::now();
            pane.addRows(rows);
            added.push_back(ms(start, Clock::now()));
            painted.push_back(ms(start, shown.paints.waitForPaint()));

            start = Clock::now();
            pane.ColumnClick(hmr::TitleColumn);
            paneTitle.push_back(ms(start, shown.paints.waitForPaint()));
            paneTitleOrder = rowKeys(pane);
            start = Clock::now();
            pane.ColumnClick(hmr::NumberColumn);
            paneNumber.push_back(ms(start, shown.paints.waitForPaint()));
            paneNumberOrder = rowKeys(pane);
        }
        // Qt's own sort of the same rows, from the same order.
        ShownReference shown;
        shown.fill(rows);
        shown.paints.waitForPaint();
        auto start = Clock::now();
        shown.list.sortItems(hmr::TitleColumn, Qt::AscendingOrder);
        qtTitle.push_back(ms(start, shown.paints.waitForPaint()));
        sameTitle = sameTitle && rowKeys(shown.list) == paneTitleOrder;
        start = Clock::now();
        shown.list.sortItems(hmr::NumberColumn, Qt::DescendingOrder);
        qtNumber.push_back(ms(start, shown.paints.waitForPaint()));
        sameNumber = sameNumber && rowKeys(shown.list) == paneNumberOrder;
        if (shown.list.topLevelItemCount() > 0) {
            firstNumber = shown.list.topLevelItem(0)->text(hmr::NumberColumn);
            lastNumber = shown.list.topLevelItem(shown.list.topLevelItemCount() - 1)
                             ->text(hmr::NumberColumn);
        }
    }

    std::printf("  addRows %.0f ms, until painted %.0f ms\n", median(added), median(painted));
    std::printf("  header click, title ascending:   %7.0f ms (Qt sortItems %7.0f ms, ratio "
                "%.3f, same order: %s)\n",
                median(paneTitle), median(qtTitle), ratio(median(paneTitle), median(qtTitle)),
                sameTitle ? "yes" : "NO");
    std::printf("  header click, number descending: %7.0f ms (Qt sortItems %7.0f ms, ratio "
                "%.3f, same order: %s)\n",
                median(paneNumber), median(qtNumber), ratio(median(paneNumber), median(qtNumber)),
                sameNumber ? "yes" : "NO");
    if (!firstNumber.isEmpty())
        std::printf("  number column after the clicks: first \"%s\", last \"%s\"\n",
                    qPrintable(firstNumber), qPrintable(lastNumber));
    return sameTitle && sameNumber ? 0 : 1;
}
