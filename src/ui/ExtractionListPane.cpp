#include "ui/ExtractionListPane.h"

#include "browse/NodeKey.h"
#include "browse/Pieces.h"
#include "dialogs/frmFilter.h"
#include "forms/ExtractionStatement.h"
#include "forms/MessageBoxes.h"
#include "forms/TextWidthEstimate.h"
#include "forms/Twips.h"
#include "store/StoreHandles.h"
#include "ui/ImageLists.h"
#include "ui/RightButtonFilter.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

namespace hmr {
namespace {

// How many of the rows that look widest in a column are measured.
constexpr int Measured = 8;

// The rows of a column whose texts look widest, widest first.
class Widest
{
public:
    void offer(int estimate, std::size_t row)
    {
        if (m_rows.size() == Measured && estimate <= m_rows.back().first)
            return;
        auto at = std::upper_bound(m_rows.begin(), m_rows.end(), estimate,
                                   [](int e, const auto& entry) { return e > entry.first; });
        m_rows.insert(at, {estimate, row});
        if (m_rows.size() > Measured)
            m_rows.pop_back();
    }
    const std::vector<std::pair<int, std::size_t>>& rows() const { return m_rows; }

private:
    std::vector<std::pair<int, std::size_t>> m_rows;
};

} // namespace

ExtractionListPane::ExtractionListPane(PaneTreeView* lsvLog, ExtractionHost& host,
                                       const ImageList& images, QObject* parent)
    : QObject(parent), m_list(lsvLog), m_model(new ExtractionListModel(this)), m_host(host)
{
    // Report form: one level of rows, each one line high, so that the view
    // lays out a large extraction without measuring every row.
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows stay in the order they were added until a header is clicked.
    m_list->setSortingEnabled(false);
    // The right button is handled here alone: the Search menu, wherever in
    // the list the press was, and never while a command runs.
    new RightButtonFilter(m_list, [this](const QPoint&, const QPoint& globalPos) {
        if (!m_host.isBusy())
            m_host.popupSearchMenu(globalPos);
    });

    QHeaderView* header = m_list->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    applyImages(images);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    connect(header, &QHeaderView::sectionClicked, this, &ExtractionListPane::ColumnClick);
    // A column the user makes narrower or wider moves the room the title
    // column fills.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != TitleColumn)
            fillWidth();
    });
    connect(m_list, &QTreeView::clicked, this, &ExtractionListPane::ItemClick);
    connect(m_list, &PaneTreeView::currentMovedByKey, this, &ExtractionListPane::ItemClick);
}

ExtractionListPane::~ExtractionListPane() = default;

QString ExtractionListPane::loadingText()
{
    return QStringLiteral("読込中・・・");
}

QString ExtractionListPane::itemKey(const QModelIndex& item)
{
    return item.siblingAtColumn(0).data(KeyRole).toString();
}

QString ExtractionListPane::text(int row, int column) const
{
    return m_model->unlistedIndex(row, column).data().toString();
}

bool ExtractionListPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::FontChange) {
        fitColumns();
    } else if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        fillWidth();
    } else if (watched == m_list && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_End) {
        // End goes to the last row shown, not the last the view knows of:
        // every row is listed before the view moves.
        m_model->reach(m_model->shownCount() - 1);
    }
    return QObject::eventFilter(watched, event);
}

void ExtractionListPane::ShowExtraction()
{
    frmFilter& dialog = m_host.filterDialog();
    // The text selected in the message pane is offered as the condition.
    const QString selection = m_host.messageSelection();
    if (!selection.isEmpty())
        dialog.setFilter(TrimConditionSpaces(selection));

    // Cancelled: the list, the panels and the buttons stay as they were.
    const QString statement = dialog.ShowEx(m_host.ownerWindow());
    if (statement.isEmpty())
        return;

    fill(statement, dialog.Filter(), dialog.Filter() + QStringLiteral("で抽出しました"));
}

QString ExtractionListPane::posterInfoText(const QString& poster)
{
    return QStringLiteral("投稿者「%1」で抽出しました").arg(poster);
}

void ExtractionListPane::showPosterExtraction(const QString& poster)
{
    const QString statement = BuildPosterStatement(poster);
    if (statement.isEmpty())
        return;
    fill(statement, QStringLiteral("投稿者「%1」").arg(poster), posterInfoText(poster));
}

QString ExtractionListPane::currentPoster() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? text(current.row(), UserColumn) : QString();
}

void ExtractionListPane::fill(const QString& statement, const QString& condition,
                              const QString& infoText)
{
    // The window painted, the buttons off, the hourglass and the wait panel
    // up, the list emptied; one turn of the event loop shows it all before
    // the query.
    m_host.repaintWindow();
    m_host.setButtonsEnabled(false, false, false);
    m_host.setWaitPointer(true);
    m_host.setFileCountText(QString());
    m_host.setWaitPanelVisible(true);
    m_host.setInfoText(loadingText());
    clear();
    m_phrases = StatementPhrases(statement);
    m_condition = condition;
    m_host.yieldToEvents();

    // The query, off the window's thread; the rows read before an error
    // stay in the list.
    std::optional<StoreError> error;
    if (StoreDatabase) {
        ExtractionResult result;
        Database& database = *StoreDatabase;
        m_host.runStoreWork([&] { result = RunExtraction(database, statement); });
        setRows(std::move(result.rows));
        error = std::move(result.error);
    }

    // The window back as it was, with the count of rows found, whether or
    // not the query failed. The pointer is given back before an error is
    // shown, so the box does not come up under the hourglass.
    m_host.setWaitPointer(false);
    if (error)
        m_host.messageBoxes().error(error->number, error->description, error->detail);
    m_host.setInfoText(infoText);
    m_host.setFileCountText(QString::number(rowCount()) + QStringLiteral("件抽出"));
    m_host.setButtonsEnabled(true, false, true);
    m_host.setWaitPanelVisible(false);
}

void ExtractionListPane::addRows(const ExtractionRows& rows)
{
    m_model->appendRows(rows);
    fitColumns();
}

void ExtractionListPane::setRows(ExtractionRows rows)
{
    m_model->setRows(std::move(rows));
    fitColumns();
}

void ExtractionListPane::clear()
{
    m_model->clear();
    fitColumns();
}

void ExtractionListPane::fitColumns()
{
    const ExtractionRows& rows = m_model->rows();

    // The rows to measure in each column: in a text column the few whose
    // texts look widest, in a number column those of the smallest and the
    // largest value, in the category column one row of each category. Many
    // rows are looked through in pieces on several threads, each piece's
    // choice then offered in the order of the pieces, which chooses the rows
    // a look through them all in order would.
    struct Choice
    {
        std::array<Widest, ExtractionColumnCount> widest;
        // The smallest and the largest value's rows, rows.size() for none.
        std::array<std::pair<std::size_t, std::size_t>, ExtractionColumnCount> extremes;
        std::vector<std::size_t> firstOfCategory;
    };
    const std::size_t none = rows.size();
    const auto valueLess = [&rows](int column, std::size_t a, std::size_t b) {
        return *rows.value(a, column) < *rows.value(b, column);
    };
    const auto offerExtremes = [&](int column, std::pair<std::size_t, std::size_t>& extremes,
                                   std::size_t row) {
        if (extremes.first == none || valueLess(column, row, extremes.first))
            extremes.first = row;
        if (extremes.second == none || valueLess(column, extremes.second, row))
            extremes.second = row;
    };
    const std::size_t pieces = rows.size() < 50000 ? 1 : PieceWorkers();
    // A piece that gets no rows chooses none.
    std::vector<Choice> choices(pieces);
    for (Choice& choice : choices) {
        choice.firstOfCategory.assign(std::size_t(rows.categoryCount()), none);
        choice.extremes.fill({none, none});
    }
    RunNumberedPieces(
        rows.size(), pieces, [&](std::size_t piece, std::size_t first, std::size_t last) {
            Choice& choice = choices[piece];
            ExtractionRows::DateText date;
            for (std::size_t row = first; row < last; ++row) {
                std::size_t& firstOfCategory =
                    choice.firstOfCategory[std::size_t(rows.categoryIndex(row))];
                if (firstOfCategory == none)
                    firstOfCategory = row;
                for (const ExtractionColumnInfo& info : ExtractionColumns) {
                    const int column = info.column;
                    if (info.text == ColumnText::Text) {
                        choice.widest[std::size_t(column)].offer(
                            EstimatedTextWidth(rows.utf8(row, column, date)), row);
                    } else if (info.text == ColumnText::FixedNumber && rows.value(row, column)) {
                        offerExtremes(column, choice.extremes[std::size_t(column)], row);
                    }
                }
            }
        });
    std::array<std::vector<std::size_t>, ExtractionColumnCount> measured;
    for (const ExtractionColumnInfo& info : ExtractionColumns) {
        const int column = info.column;
        std::vector<std::size_t>& chosen = measured[std::size_t(column)];
        switch (info.text) {
        case ColumnText::Category:
            chosen.assign(std::size_t(rows.categoryCount()), none);
            for (const Choice& choice : choices) {
                for (std::size_t index = 0; index < choice.firstOfCategory.size(); ++index)
                    chosen[index] = std::min(chosen[index], choice.firstOfCategory[index]);
            }
            break;
        case ColumnText::FixedNumber: {
            std::pair<std::size_t, std::size_t> extremes{none, none};
            for (const Choice& choice : choices) {
                for (const std::size_t row : {choice.extremes[std::size_t(column)].first,
                                              choice.extremes[std::size_t(column)].second}) {
                    if (row != none)
                        offerExtremes(column, extremes, row);
                }
            }
            if (extremes.first != none)
                chosen = {extremes.first, extremes.second};
            break;
        }
        case ColumnText::Text: {
            Widest widest;
            for (const Choice& choice : choices) {
                for (const auto& [estimate, row] : choice.widest[std::size_t(column)].rows())
                    widest.offer(estimate, row);
            }
            for (const auto& entry : widest.rows())
                chosen.push_back(entry.second);
            break;
        }
        }
    }

    // The view's rows by the model's: after a sort they differ.
    std::vector<int> shownAt;
    if (!rows.empty()) {
        shownAt.resize(rows.size());
        for (int position = 0; position < m_model->shownCount(); ++position)
            shownAt[m_model->rowAt(position)] = position;
    }
    const double twipsPerPixel = TwipsPerPixel(m_list->logicalDpiX());
    QHeaderView* header = m_list->header();
    for (int column = 0; column < ExtractionColumnCount; ++column) {
        int width = std::max(
            TwipsToPixels(ExtractionColumns[std::size_t(column)].widthTwips, twipsPerPixel),
            header->sectionSizeHint(column));
        for (const std::size_t row : measured[std::size_t(column)]) {
            // A category the rows no longer name (cut short) has none.
            if (row >= shownAt.size())
                continue;
            const QModelIndex index = m_model->unlistedIndex(shownAt[row], column);
            width = std::max(width, m_list->sizeHintForIndex(index).width());
        }
        if (column == TitleColumn)
            m_titleFitted = width;
        else
            header->resizeSection(column, width);
    }
    fillWidth();
}

void ExtractionListPane::fillWidth()
{
    if (m_filling)
        return;
    QHeaderView* header = m_list->header();
    int others = 0;
    for (int column = 0; column < ExtractionColumnCount; ++column) {
        if (column != TitleColumn)
            others += header->sectionSize(column);
    }
    const int width = std::max(m_titleFitted, m_list->viewport()->width() - others);
    if (header->sectionSize(TitleColumn) == width)
        return;
    m_filling = true;
    header->resizeSection(TitleColumn, width);
    m_filling = false;
}

void ExtractionListPane::applyImages(const ImageList& images)
{
    m_list->setIconSize(QSize(images.size(), images.size()));
    std::array<QIcon, ExtractionColumnCount> headerIcons;
    for (const ExtractionColumnInfo& info : ExtractionColumns) {
        if (!info.iconKey.empty())
            headerIcons[std::size_t(info.column)] =
                images.icon(QStringView(info.iconKey).toString());
    }
    m_model->setIcons(images.icon(QStringLiteral("Log1")), headerIcons);
    fitColumns();
}

void ExtractionListPane::ColumnClick(int column)
{
    m_sort.clickColumn(column);
    // Sorted once; automatic sorting stays off, so the next extraction's
    // rows come in the store's order.
    sortRows(m_sort.key(), m_sort.order());
}

void ExtractionListPane::sortRows(int column, Qt::SortOrder order)
{
    // The header keeps the sort column and order, as the control's own sort
    // leaves them.
    m_list->header()->setSortIndicator(column, order);
    // The current and selected rows follow their rows; the scroll position
    // stays where it was.
    const int vertical = m_list->verticalScrollBar()->value();
    const int horizontal = m_list->horizontalScrollBar()->value();
    m_model->sort(column, order);
    m_list->verticalScrollBar()->setValue(vertical);
    m_list->horizontalScrollBar()->setValue(horizontal);
}

void ExtractionListPane::ItemClick(const QModelIndex& item)
{
    if (!item.isValid())
        return;
    // Read before the events run: one of them may empty the list.
    const QString category = CategoryOfKey(itemKey(item));
    const qint32 number =
        NumberOfColumnText(item.siblingAtColumn(NumberColumn).data().toString()).value_or(0);
    m_host.yieldToEvents();
    m_host.setWaitPointer(true);
    m_host.showListedMessage(category, number, m_phrases);
    if (m_host.isSyncOn())
        m_host.revealInTree(category, number);
    m_host.setWaitPointer(false);
}

bool ExtractionListPane::stepRow(int delta)
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return false;
    const int row = current.row() + delta;
    if (row < 0 || row >= rowCount())
        return false;
    const QModelIndex next = item(row);
    m_list->setCurrentIndex(next);
    m_list->scrollTo(next);
    ItemClick(next);
    return true;
}

} // namespace hmr
