#pragma once

#include "browse/ExtractionRows.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <vector>

namespace hmr {

// The extraction list's rows as an item model: six columns over compact rows
// (ExtractionRows), each text made when the view asks for it, and the rows
// shown in an order of their own that a header click sorts once.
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

    // Replaces every row; the rows show in their order.
    void setRows(ExtractionRows rows);
    // Appends rows after the present ones, in their order.
    void appendRows(const ExtractionRows& rows);
    void clear();

    const ExtractionRows& rows() const { return m_rows; }
    // The index into rows() of the row shown at position row.
    std::size_t rowAt(int row) const { return m_order[std::size_t(row)]; }

    // The rows' icon and the icons of the keyed headers.
    void setIcons(const QIcon& rowIcon, const std::array<QIcon, ExtractionColumnCount>& headers);

private:
    ExtractionRows m_rows;
    std::vector<quint32> m_order;
    QIcon m_rowIcon;
    std::array<QIcon, ExtractionColumnCount> m_headerIcons;
};

} // namespace hmr
