#include "ui/ExtractionListModel.h"

#include "browse/ExtractionList.h"
#include "browse/Pieces.h"
#include "browse/PostingSpan.h"

#include <algorithm>
#include <numeric>

namespace hmr {
namespace {

// The rows a view is told of at a time: many pages, and few enough that
// laying them out costs nothing to see.
constexpr int ListRange = 10000;
// Fewer rows are placed on the caller's thread alone.
constexpr std::size_t ParallelRows = 50000;

// Set while the views are told of a change.
struct Changing
{
    explicit Changing(bool& flag) : flag(flag) { flag = true; }
    ~Changing() { flag = false; }
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;
    bool& flag;
};

Qt::Alignment alignmentOf(int column)
{
    return ExtractionColumns[std::size_t(column)].rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                               : Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

ExtractionListModel::ExtractionListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ExtractionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_listed;
}

int ExtractionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ExtractionColumnCount;
}

QVariant ExtractionListModel::data(const QModelIndex& index, int role) const
{
    // Rows not yet listed answer too (unlistedIndex).
    if (!index.isValid() || index.model() != this || index.row() >= int(shown().size()) ||
        index.column() >= ExtractionColumnCount)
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

int ExtractionListModel::firstRange() const
{
    return std::min(int(shown().size()), ListRange);
}

void ExtractionListModel::listUpTo(int count)
{
    count = std::min(count, int(shown().size()));
    if (count <= m_listed)
        return;
    const Changing changing(m_changing);
    beginInsertRows({}, m_listed, count - 1);
    m_listed = count;
    endInsertRows();
}

bool ExtractionListModel::canFetchMore(const QModelIndex& parent) const
{
    // Not while the views are told of a change: one that asks for more
    // then would start a change inside it.
    return !m_changing && !parent.isValid() && m_listed < int(shown().size());
}

void ExtractionListModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        listUpTo(m_listed + ListRange);
}

QModelIndex ExtractionListModel::reach(int position, int column)
{
    if (position < 0 || position >= int(shown().size()))
        return {};
    listUpTo(position + 1);
    return index(position, column);
}

QModelIndex ExtractionListModel::unlistedIndex(int position, int column) const
{
    if (position < 0 || position >= int(shown().size()) || column < 0 ||
        column >= ExtractionColumnCount)
        return {};
    return createIndex(position, column);
}

void ExtractionListModel::sort(int column, Qt::SortOrder order)
{
    if (m_all.size() < 2 || column < 0 || column >= ExtractionColumnCount)
        return;
    // The rows outside the span are sorted along, so that a wider span
    // shows them in the same order; the sort is stable, so the rows shown
    // come in the order they would have sorted into alone.
    std::vector<quint32> all = SortedRows(m_rows, m_all, column, order);
    std::vector<quint32> inSpan =
        m_span.isOpen() ? std::vector<quint32>() : RowsInSpan(m_rows, all, m_span);
    const std::vector<quint32>& sorted = m_span.isOpen() ? all : inSpan;
    if (sorted == shown()) {
        m_all = std::move(all);
        return; // already in that order
    }

    const Changing changing(m_changing);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where each row goes, for the indexes the views keep (the current row,
    // the selection), on several threads for many rows: each row's place is
    // written once.
    const QModelIndexList before = persistentIndexList();
    std::vector<quint32> position;
    if (!before.isEmpty()) {
        position.resize(m_rows.size());
        RunInPieces(sorted.size(), sorted.size() < ParallelRows ? 1 : PieceWorkers(),
                    [&](std::size_t first, std::size_t last) {
                        for (std::size_t i = first; i < last; ++i)
                            position[sorted[i]] = quint32(i);
                    });
    }
    // A row the views keep that moves past the rows listed brings the
    // listed rows up to it.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int moved = int(position[shown()[std::size_t(index.row())]]);
        m_listed = std::max(m_listed, moved + 1);
        after.append(createIndex(moved, index.column()));
    }
    m_all = std::move(all);
    m_order = std::move(inSpan);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ExtractionListModel::setRows(ExtractionRows rows)
{
    const Changing changing(m_changing);
    beginResetModel();
    m_rows = std::move(rows);
    m_all.resize(m_rows.size());
    std::iota(m_all.begin(), m_all.end(), 0u);
    m_order.clear();
    m_span = {};
    m_listed = firstRange();
    endResetModel();
}

void ExtractionListModel::setSpan(const PostingSpan& span)
{
    const Changing changing(m_changing);
    beginResetModel();
    m_span = span;
    m_order = m_span.isOpen() ? std::vector<quint32>() : RowsInSpan(m_rows, m_all, m_span);
    m_listed = firstRange();
    endResetModel();
}

void ExtractionListModel::appendRows(const ExtractionRows& rows)
{
    if (rows.empty())
        return;
    // Rows shown after all the rows listed are listed too, up to a range;
    // after rows still to be fetched they wait their turn.
    std::size_t inSpan = 0;
    ExtractionRows::DateText date;
    for (std::size_t row = 0; row < rows.size(); ++row)
        inSpan += m_span.contains(rows.date(row, date)) ? 1 : 0;
    const int first = int(shown().size());
    const int listed = m_listed < first ? 0 : std::min(int(inSpan), ListRange);
    const Changing changing(m_changing);
    if (listed > 0)
        beginInsertRows({}, first, first + listed - 1);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!m_span.isOpen() && m_span.contains(rows.date(row, date)))
            m_order.push_back(quint32(m_rows.size()));
        m_all.push_back(quint32(m_rows.size()));
        m_rows.append(rows, row);
        m_rows.setCategoryText(m_rows.categoryIndex(m_rows.size() - 1),
                               rows.categoryText(rows.categoryIndex(row)));
    }
    if (listed > 0) {
        m_listed = first + listed;
        endInsertRows();
    }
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
    if (m_listed > 0)
        emit dataChanged(index(0, 0), index(m_listed - 1, 0), {Qt::DecorationRole});
}

} // namespace hmr
