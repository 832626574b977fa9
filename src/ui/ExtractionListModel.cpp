#include "ui/ExtractionListModel.h"

#include "browse/ExtractionList.h"
#include "browse/PostingSpan.h"

#include <numeric>

namespace hmr {
namespace {

Qt::Alignment alignmentOf(int column)
{
    return ExtractionColumns[std::size_t(column)].rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                               : Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

ExtractionListModel::ExtractionListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ExtractionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int ExtractionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ExtractionColumnCount;
}

QVariant ExtractionListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::size_t row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_rows.text(row, index.column());
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(m_rowIcon) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(index.column()));
    case KeyRole:
        return index.column() == 0 ? QVariant(m_rows.key(row)) : QVariant();
    default:
        return {};
    }
}

QVariant ExtractionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ExtractionColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QStringView(ExtractionColumns[std::size_t(section)].header).toString();
    case Qt::DecorationRole:
        return m_headerIcons[std::size_t(section)].isNull()
                   ? QVariant()
                   : QVariant(m_headerIcons[std::size_t(section)]);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(section));
    default:
        return {};
    }
}

void ExtractionListModel::sort(int column, Qt::SortOrder order)
{
    if (m_all.size() < 2 || column < 0 || column >= ExtractionColumnCount)
        return;
    // The rows outside the span are sorted along, so that a wider span
    // shows them in the same order; the sort is stable, so the rows shown
    // come in the order they would have sorted into alone.
    std::vector<quint32> all = SortedRows(m_rows, m_all, column, order);
    std::vector<quint32> sorted = RowsInSpan(m_rows, all, m_span);
    m_all = std::move(all);
    if (sorted == m_order)
        return; // already in that order

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where each row goes, for the indexes the views keep (the current row,
    // the selection).
    std::vector<quint32> position(m_rows.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        position[sorted[i]] = quint32(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(int(position[m_order[std::size_t(index.row())]]), index.column()));
    m_order = std::move(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ExtractionListModel::setRows(ExtractionRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_all.resize(m_rows.size());
    std::iota(m_all.begin(), m_all.end(), 0u);
    m_order = m_all;
    m_span = {};
    endResetModel();
}

void ExtractionListModel::setSpan(const PostingSpan& span)
{
    beginResetModel();
    m_span = span;
    m_order = RowsInSpan(m_rows, m_all, m_span);
    endResetModel();
}

void ExtractionListModel::appendRows(const ExtractionRows& rows)
{
    if (rows.empty())
        return;
    std::size_t shown = 0;
    for (std::size_t row = 0; row < rows.size(); ++row)
        shown += m_span.contains(rows.date(row)) ? 1 : 0;
    const int first = int(m_order.size());
    if (shown > 0)
        beginInsertRows({}, first, first + int(shown) - 1);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (m_span.contains(rows.date(row)))
            m_order.push_back(quint32(m_rows.size()));
        m_all.push_back(quint32(m_rows.size()));
        m_rows.append(rows, row);
        m_rows.setCategoryText(m_rows.categoryIndex(m_rows.size() - 1),
                               rows.categoryText(rows.categoryIndex(row)));
    }
    if (shown > 0)
        endInsertRows();
}

void ExtractionListModel::clear()
{
    setRows(ExtractionRows());
}

void ExtractionListModel::setIcons(const QIcon& rowIcon,
                                   const std::array<QIcon, ExtractionColumnCount>& headers)
{
    m_rowIcon = rowIcon;
    m_headerIcons = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ExtractionColumnCount - 1);
    if (!m_order.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

} // namespace hmr
