#pragma once

#include "browse/ExtractionRows.h"
#include "browse/PostingSpan.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <vector>

namespace hmr {

// The extraction list's rows as an item model: six columns over compact rows
// (ExtractionRows), each text made when the view asks for it, and the rows
// shown in an order of their own that a header click sorts once. A span of
// posting days narrows the rows shown without removing any: a wider span
// shows them again, and new rows end the span.
//
// The views are told of the rows shown a range at a time: the first range
// at once, the next when a view scrolls to the end of those it knows
// (fetchMore), so that a view lays out only what has been scrolled to,
// however many rows there are. reach tells them of the rows up to one.
class ExtractionListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role
    {
        KeyRole = Qt::UserRole, // the message key, QString
    };

    explicit ExtractionListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Sorts the rows once by the texts of a column (SortedRows); the views'
    // current and selected rows follow their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The rows shown, the views told of them or not.
    int shownCount() const { return int(shown().size()); }
    // The index of a row shown at position, the views told of the rows up
    // to it first; invalid past the rows shown.
    QModelIndex reach(int position, int column = 0);
    // The index of a row shown at position for reading its data, without
    // telling the views of it (for measuring a row not yet scrolled to).
    QModelIndex unlistedIndex(int position, int column) const;

    // Replaces every row; the rows show in their order, the span ended.
    void setRows(ExtractionRows rows);
    // Appends rows after the present ones, in their order (those of them in
    // the span shown).
    void appendRows(const ExtractionRows& rows);
    void clear();

    // Shows only the rows whose dates lie in span (an open span: every row),
    // in the present order; the dates come from the rows held.
    void setSpan(const PostingSpan& span);
    const PostingSpan& span() const { return m_span; }
    // The rows shown, as indexes into rows(), in their order.
    const std::vector<quint32>& shownRows() const { return shown(); }

    const ExtractionRows& rows() const { return m_rows; }
    // The index into rows() of the row shown at position row.
    std::size_t rowAt(int row) const { return shown()[std::size_t(row)]; }

    // The rows' icon and the icons of the keyed headers.
    void setIcons(const QIcon& rowIcon, const std::array<QIcon, ExtractionColumnCount>& headers);

private:
    // Tells the views of the rows shown up to count.
    void listUpTo(int count);
    // After a reset: the first range.
    int firstRange() const;

    ExtractionRows m_rows;
    // Every row in the list's order, and those of them shown (in the span):
    // with the span open, every row, and m_order stays empty.
    std::vector<quint32> m_all;
    std::vector<quint32> m_order;
    const std::vector<quint32>& shown() const { return m_span.isOpen() ? m_all : m_order; }
    // How many of m_order the views have been told of.
    int m_listed = 0;
    bool m_changing = false; // the views are being told of a change
    PostingSpan m_span;
    QIcon m_rowIcon;
    std::array<QIcon, ExtractionColumnCount> m_headerIcons;
};

} // namespace hmr
