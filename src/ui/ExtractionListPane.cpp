#include "ui/ExtractionListPane.h"

#include "browse/NodeKey.h"
#include "core/MessageBoxes.h"
#include "dialogs/ExtractionStatement.h"
#include "dialogs/frmFilter.h"
#include "store/StoreHandles.h"
#include "ui/ImageLists.h"
#include "ui/RightButtonFilter.h"
#include "ui/Twips.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

namespace hmr {
namespace {

constexpr Qt::Alignment RightAligned = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

ExtractionListPane::ExtractionListPane(QTreeWidget* lsvLog, ExtractionHost& host,
                                       const ImageList& images, QObject* parent)
    : QObject(parent), m_list(lsvLog), m_host(host)
{
    // Report form: one level of rows, each one line high, so that the view
    // lays out a large extraction without measuring every row.
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows stay in the order they were added until a header is clicked.
    m_list->setSortingEnabled(false);
    // The right button is handled here alone: the Search menu, wherever in
    // the list the press was, and never while a command runs.
    new RightButtonFilter(m_list, [this](const QPoint&, const QPoint& globalPos) {
        if (!m_host.isBusy())
            m_host.popupSearchMenu(globalPos);
    });

    const auto& headers = ExtractionHeaders();
    m_list->setColumnCount(ExtractionColumnCount);
    QTreeWidgetItem* headerItem = m_list->headerItem();
    QHeaderView* header = m_list->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    const double twipsPerPixel = TwipsPerPixel(m_list->logicalDpiX());
    for (int column = 0; column < ExtractionColumnCount; ++column) {
        const ExtractionHeader& h = headers[std::size_t(column)];
        headerItem->setText(column, h.text);
        headerItem->setTextAlignment(column, h.rightAligned ? RightAligned
                                                            : Qt::AlignLeft | Qt::AlignVCenter);
        m_list->setColumnWidth(column, TwipsToPixels(h.widthTwips, twipsPerPixel));
    }
    ApplyImages(images);

    connect(header, &QHeaderView::sectionClicked, this, &ExtractionListPane::ColumnClick);
    connect(m_list, &QTreeWidget::itemClicked, this, &ExtractionListPane::ItemClick);
}

ExtractionListPane::~ExtractionListPane() = default;

QString ExtractionListPane::LoadingText()
{
    return QStringLiteral("読込中・・・");
}

QString ExtractionListPane::itemKey(const QTreeWidgetItem* item)
{
    return item->data(0, KeyRole).toString();
}

void ExtractionListPane::ShowExtraction()
{
    frmFilter& dialog = m_host.filterDialog();
    // 1: the selected text is offered as the condition.
    const QString selection = m_host.messageSelection();
    if (!selection.isEmpty())
        dialog.setFilter(trimConditionSpaces(selection));

    // 2: cancelled, nothing changes.
    const QString statement = dialog.ShowEx(m_host.ownerWindow());
    if (statement.isEmpty())
        return;

    // 3, 4
    m_host.repaintWindow();
    m_host.setButtonsEnabled(false, false, false);
    m_host.setWaitPointer(true);
    m_host.setFileCountText(QString());
    m_host.setWaitPanelVisible(true);
    m_host.setInfoText(LoadingText());
    m_list->clear();
    m_host.yieldToEvents();

    // 5: the rows read before an error stay in the list.
    std::optional<StoreError> error;
    if (StoreDatabase) {
        ExtractionResult result = RunExtraction(*StoreDatabase, statement);
        AddRows(result.rows);
        error = std::move(result.error);
    }

    // 6, in every case. The pointer is given back before an error is shown,
    // so the box does not come up under the hourglass.
    m_host.setWaitPointer(false);
    if (error)
        m_host.messageBoxes().error(error->number, error->description);
    m_host.setInfoText(dialog.Filter() + QStringLiteral("で抽出しました"));
    m_host.setFileCountText(QString::number(m_list->topLevelItemCount()) +
                            QStringLiteral("件抽出"));
    m_host.setButtonsEnabled(true, false, true);
    m_host.setWaitPanelVisible(false);
}

void ExtractionListPane::AddRows(const std::vector<ExtractionRow>& rows)
{
    // The items are made apart from the list and added in one step; the
    // list is not redrawn in between.
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const ExtractionRow& row : rows) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < ExtractionColumnCount; ++column)
            item->setText(column, row.texts[std::size_t(column)]);
        item->setData(0, KeyRole, row.key);
        item->setIcon(0, m_rowIcon);
        item->setTextAlignment(NumberColumn, RightAligned);
        item->setTextAlignment(ResColumn, RightAligned);
        items.append(item);
    }
    const bool updates = m_list->updatesEnabled();
    m_list->setUpdatesEnabled(false);
    m_list->addTopLevelItems(items);
    m_list->setUpdatesEnabled(updates);
}

void ExtractionListPane::ApplyImages(const ImageList& images)
{
    m_rowIcon = images.icon(QStringLiteral("Log1"));
    m_list->setIconSize(QSize(images.size(), images.size()));
    const auto& headers = ExtractionHeaders();
    QTreeWidgetItem* headerItem = m_list->headerItem();
    for (int column = 0; column < ExtractionColumnCount; ++column) {
        const QString& key = headers[std::size_t(column)].iconKey;
        if (!key.isEmpty())
            headerItem->setIcon(column, images.icon(key));
    }
    const int count = m_list->topLevelItemCount();
    if (count == 0)
        return;
    // Told one by one, the view would look up each item's row; after a sort
    // that is a search through the list per item. The model stays silent
    // while every row takes the picture, and the view lays the rows out
    // again once, at the new row height.
    QAbstractItemModel* model = m_list->model();
    const bool blocked = model->blockSignals(true);
    for (int row = 0; row < count; ++row)
        m_list->topLevelItem(row)->setIcon(0, m_rowIcon);
    model->blockSignals(blocked);
    m_list->doItemsLayout();
    m_list->viewport()->update();
}

void ExtractionListPane::ColumnClick(int column)
{
    m_sort.clickColumn(column);
    // Sorted once; automatic sorting stays off, so the next extraction's
    // rows come in the store's order.
    SortRows(m_sort.key(), m_sort.order());
}

void ExtractionListPane::SortRows(int column, Qt::SortOrder order)
{
    // The header keeps the sort column and order, as the control's own sort
    // leaves them.
    m_list->header()->setSortIndicator(column, order);
    const int count = m_list->topLevelItemCount();
    if (count < 2 || column < 0 || column >= m_list->columnCount())
        return;

    // The control's own sort compares two items through their data for
    // every pair it looks at. Each row's text is read once instead, the
    // order found on those texts, and the rows put back in that order in one
    // step.
    QTreeWidgetItem* root = m_list->invisibleRootItem();
    std::vector<std::optional<QString>> texts;
    texts.reserve(std::size_t(count));
    for (int row = 0; row < count; ++row) {
        const QVariant text = root->child(row)->data(column, Qt::DisplayRole);
        if (text.isValid())
            texts.emplace_back(text.toString());
        else
            texts.emplace_back();
    }
    const std::vector<int> sorted = SortedRowOrder(texts, order);
    if (std::is_sorted(sorted.begin(), sorted.end()))
        return; // already in that order

    // The current and selected rows and the scroll position stay as they
    // were, as they do when the control sorts in place.
    QTreeWidgetItem* current = m_list->currentItem();
    const int currentColumn = m_list->currentColumn();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    const int vertical = m_list->verticalScrollBar()->value();
    const int horizontal = m_list->horizontalScrollBar()->value();

    const bool updates = m_list->updatesEnabled();
    m_list->setUpdatesEnabled(false);
    const QList<QTreeWidgetItem*> items = root->takeChildren();
    QList<QTreeWidgetItem*> reordered;
    reordered.reserve(items.size());
    for (const int row : sorted)
        reordered.append(items[row]);
    root->addChildren(reordered);
    if (current)
        m_list->setCurrentItem(current, currentColumn, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    m_list->verticalScrollBar()->setValue(vertical);
    m_list->horizontalScrollBar()->setValue(horizontal);
    m_list->setUpdatesEnabled(updates);
}

void ExtractionListPane::ItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Read before the events run: one of them may empty the list.
    const QString category = CategoryOfKey(itemKey(item));
    const qint32 number = NumberOfColumnText(item->text(NumberColumn)).value_or(0);
    m_host.yieldToEvents();
    m_host.setWaitPointer(true);
    m_host.showMessage(category, number);
    if (m_host.isSyncOn())
        m_host.revealInTree(category, number);
    m_host.setWaitPointer(false);
}

void RevealInTree(QTreeWidget* tree,
                  const std::function<QTreeWidgetItem*(const QString&)>& nodeOfKey,
                  Database* database, const QString& category, qint32 number)
{
    QTreeWidgetItem* current = nodeOfKey(MessageKey(category, number));
    if (!current && database) {
        // Expanding a node fills it, so the next level down can be found.
        for (const QString& key : RevealKeys(*database, category, number)) {
            if (QTreeWidgetItem* node = nodeOfKey(key)) {
                node->setExpanded(true);
                current = node;
            }
        }
    }
    if (!current)
        return;
    tree->setCurrentItem(current);
    tree->scrollToItem(current);
}

} // namespace hmr
