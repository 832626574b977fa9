#pragma once

#include "browse/ExtractionColumns.h"
#include "browse/SharedTexts.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hmr {

// One row of the list as texts: the message key (the same text as the key of
// the message's tree node) and the texts of its six columns.
struct ExtractionRow
{
    QString key;
    std::array<QString, ExtractionColumnCount> texts;
};

// The rows of an extraction, kept compact: per row 24 bytes (the category as
// an index into a small table, the two numbers, where its title and its
// user are, the date packed into 32 bits), and the titles and users in two
// sets of shared texts, a text that repeats kept once where it is
// recognised. A date in the list's own form "yyyy/mm/dd hh:nn" (with a year
// from 1900 to 2411) is kept packed and its text made when asked for; any
// other date text goes among the titles. Every text a column shows is made when it is asked
// for. Neither the rows nor the texts are ever moved as more come, so that
// holding millions of rows never needs room for them twice.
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
    // Room for rows more rows and bytes more bytes of their texts (a hint:
    // the rows take their room as they come).
    void reserve(std::size_t rows, std::size_t bytes = 0);
    // The bytes the rows' texts take, a shared text once.
    std::size_t textBytes() const { return m_titles.bytes() + m_users.bytes(); }
    // Keeps the first count rows.
    void truncate(std::size_t count);

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // The categories the rows name, by index, and the display text each shows
    // in the category column (the category itself until setCategoryText).
    int categoryCount() const { return int(m_categories.size()); }
    QString categoryName(int index) const;
    QString categoryText(int index) const { return m_categories[std::size_t(index)].text; }
    void setCategoryText(int index, const QString& text);

    // One row's parts.
    int categoryIndex(std::size_t row) const { return int(rowAt(row).category); }
    QString category(std::size_t row) const { return categoryName(categoryIndex(row)); }
    qint32 number(std::size_t row) const { return rowAt(row).number; }
    std::optional<qint64> res(std::size_t row) const;
    std::string_view title(std::size_t row) const;
    std::string_view user(std::size_t row) const;
    // Room for a date made from its packed form.
    using DateText = std::array<char, 16>;
    // The date's text, made in buffer when it is kept packed.
    std::string_view date(std::size_t row, DateText& buffer) const;
    // Whether every row's date is kept packed, and a row's packed date: in
    // the order of the dates' texts.
    bool datesPacked() const { return m_textDates.empty(); }
    std::uint32_t packedDate(std::size_t row) const { return rowAt(row).date; }
    // For the title and user columns: how many texts the column's rows
    // share, each with its place in the order of the places, and a row's
    // place (rows of one place have one text; equal texts may have two).
    std::size_t sharedTextCount(int column) const { return sharedTexts(column).count(); }
    // Every such place is below this.
    std::uint64_t sharedTextPlaces(int column) const { return sharedTexts(column).placeEnd(); }
    template <class Each> void forEachSharedText(int column, const Each& each) const
    {
        sharedTexts(column).forEach(each);
    }
    std::uint64_t sharedTextPlace(std::size_t row, int column) const
    {
        return column == TitleColumn ? rowAt(row).title : rowAt(row).user;
    }
    QString key(std::size_t row) const;
    // The value of a number column (ColumnText::FixedNumber); nothing for a
    // Null field or another column.
    std::optional<qint64> value(std::size_t row, int column) const;
    // The text of a column as the list shows it.
    QString text(std::size_t row, int column) const;
    // The text of a column in UTF-8 (the category column's display text
    // included), without making a QString; a date is made in buffer.
    std::string_view utf8(std::size_t row, int column, DateText& buffer) const;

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
    // The packed date of a row whose date is kept as text.
    static constexpr std::uint32_t TextDate = 0xFFFFFFFF;

    struct Row
    {
        // The title's place among the titles.
        std::uint64_t title : 40;
        std::uint64_t category : 22;
        std::uint64_t hasRes : 1;
        std::uint64_t wideRes : 1; // RES beyond 32 bits, in m_wideRes
        qint32 number;
        qint32 res;
        // The user's place among the users.
        std::uint32_t user;
        // Year less 1900 (9 bits), month (4), day (5), hour (5), minute (6),
        // so that the numbers order as the texts do; or TextDate.
        std::uint32_t date;
    };
    static_assert(sizeof(Row) == 24, "a row in 24 bytes");
    struct Category
    {
        QString name;
        std::string nameUtf8;
        QString text;
        std::string textUtf8;
    };

    const SharedTexts& sharedTexts(int column) const
    {
        return column == TitleColumn ? m_titles : m_users;
    }
    quint32 categoryOf(std::string_view name);
    void appendRow(quint32 category, qint32 number, std::optional<qint64> res,
                   std::string_view title, std::string_view user, std::string_view date);

    // The rows in chunks of a fixed number, the first growing as rows come.
    static constexpr int ChunkBits = 16;
    static constexpr std::size_t ChunkRows = std::size_t(1) << ChunkBits;
    const Row& rowAt(std::size_t row) const
    {
        return m_chunks[row >> ChunkBits][row & (ChunkRows - 1)];
    }

    std::vector<std::vector<Row>> m_chunks;
    std::size_t m_count = 0;
    SharedTexts m_titles;
    SharedTexts m_users;
    std::unordered_map<std::size_t, qint64> m_wideRes;
    // The dates kept as text, by row: their places among the titles.
    std::unordered_map<std::size_t, std::uint64_t> m_textDates;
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
