#pragma once

#include "browse/ExtractionColumns.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// One row of the list as texts: the message key (the same text as the key of
// the message's tree node) and the texts of its six columns.
struct ExtractionRow
{
    QString key;
    std::array<QString, ExtractionColumnCount> texts;
};

// The rows of an extraction, kept compact: per row the category as an index
// into a small table, the two numbers, and the title, user and date texts as
// UTF-8 back to back in one buffer. Every text a column shows is made when it
// is asked for, so a million rows cost about a hundred bytes each.
class ExtractionRows
{
public:
    // The fields of one row as the store gives them; the texts in UTF-8, the
    // date already in the list's form.
    struct Fields
    {
        std::string_view category;
        qint32 number = 0;
        std::string_view title;
        std::string_view user;
        std::string_view date;
        std::optional<qint64> res;
    };

    void append(const Fields& fields);
    // Appends row of other, with its category's name (not its display text).
    void append(const ExtractionRows& other, std::size_t row);
    // A row of one of several sets of rows.
    struct Source
    {
        quint32 set;
        quint32 row;
    };

    // For appending many rows of other: the index here of other's category
    // index (by name; added when missing, as append adds it), and a row
    // appended with the index here of its category.
    quint32 adoptCategory(const ExtractionRows& other, int index);
    void append(const ExtractionRows& other, std::size_t row, quint32 category);
    // Room for rows more rows and bytes more bytes of their texts.
    void reserve(std::size_t rows, std::size_t bytes = 0);
    // The bytes of the rows' texts.
    std::size_t textBytes() const { return m_text.size(); }
    // Keeps the first count rows.
    void truncate(std::size_t count);

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }

    // The categories the rows name, by index, and the display text each shows
    // in the category column (the category itself until setCategoryText).
    int categoryCount() const { return int(m_categories.size()); }
    QString categoryName(int index) const;
    QString categoryText(int index) const { return m_categories[std::size_t(index)].text; }
    void setCategoryText(int index, const QString& text);

    // One row's parts.
    int categoryIndex(std::size_t row) const { return int(m_rows[row].category); }
    QString category(std::size_t row) const { return categoryName(categoryIndex(row)); }
    qint32 number(std::size_t row) const { return m_rows[row].number; }
    std::optional<qint64> res(std::size_t row) const;
    std::string_view title(std::size_t row) const;
    std::string_view user(std::size_t row) const;
    std::string_view date(std::size_t row) const;
    QString key(std::size_t row) const;
    // The value of a number column (ColumnText::FixedNumber); nothing for a
    // Null field or another column.
    std::optional<qint64> value(std::size_t row, int column) const;
    // The text of a column as the list shows it.
    QString text(std::size_t row, int column) const;
    // The text of a column in UTF-8 (the category column's display text
    // included), without making a QString.
    std::string_view utf8(std::size_t row, int column) const;

    // The row as texts.
    ExtractionRow operator[](std::size_t row) const;

    class const_iterator
    {
    public:
        const_iterator(const ExtractionRows* rows, std::size_t row) : m_rows(rows), m_row(row) {}
        ExtractionRow operator*() const { return (*m_rows)[m_row]; }
        const_iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_row != other.m_row; }

    private:
        const ExtractionRows* m_rows;
        std::size_t m_row;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    static constexpr qint64 NoRes = INT64_MIN;

    struct Row
    {
        qint64 res = NoRes;
        std::uint64_t text = 0; // where its title starts in m_text
        qint32 number = 0;
        quint32 category = 0;
        quint32 titleSize = 0;
        quint32 userSize = 0;
        quint32 dateSize = 0;
    };
    struct Category
    {
        QString name;
        std::string nameUtf8;
        QString text;
        std::string textUtf8;
    };

    quint32 categoryOf(std::string_view name);

    std::vector<Row> m_rows;
    std::string m_text;
    std::vector<Category> m_categories;
    QHash<QByteArray, quint32> m_categoryIndex;
    // The category of the row added last, which the next one most often
    // shares.
    std::string m_lastCategory;
    quint32 m_lastIndex = 0;
    bool m_hasLast = false;
};

// A number as the list shows it in the number columns: its decimal text
// filled up on the left with spaces to ten characters, so that the columns
// sort in numeric order by text; a longer text is kept whole.
QString FixedWidthNumber(qint64 number);

// The date as the list shows it, from the store's UTF-8 text: "yyyy/mm/dd
// hh:nn" from the store's own form, any other text as it is.
std::string ListDateText(std::string_view stored);

} // namespace hmr
