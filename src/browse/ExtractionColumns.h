#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace hmr {

// The extraction list's six columns, first to last.
enum ExtractionColumn
{
    CategoryColumn, // the category's display text
    NumberColumn,   // LNO, fixed width
    TitleColumn,    // TITLE
    UserColumn,     // USER
    DateColumn,     // DATE, "yyyy/mm/dd hh:nn"
    ResColumn,      // RES, fixed width
    ExtractionColumnCount
};

// How a column's text is made from the field it shows.
enum class ColumnText
{
    Category,    // the category's display text (its alias)
    FixedNumber, // the number filled up on the left to ten characters; Null: empty
    Text,        // the field's text (a date in the list's form)
};

// One column of the list: the field of LOG it shows, its header, its least
// width and how its text is made. Everything that handles the columns (the
// rows, the statement's fields, the headers, the pane's widths, hmr-cli's
// lines) goes through this table; a new column is an entry here and the
// field the rows keep for it.
struct ExtractionColumnInfo
{
    ExtractionColumn column;
    std::string_view field;      // the field's name in LOG
    std::u16string_view header;  // the header's text
    std::u16string_view iconKey; // the key of the header's icon, empty for none
    double widthTwips;           // the column is never narrower
    bool rightAligned;
    ColumnText text;
};

inline constexpr std::array<ExtractionColumnInfo, ExtractionColumnCount> ExtractionColumns{{
    {CategoryColumn, "CAT", u"カテゴリ", u"Cat", 1440, false, ColumnText::Category},
    {NumberColumn, "LNO", u"番号", u"", 1440, true, ColumnText::FixedNumber},
    {TitleColumn, "TITLE", u"題名", u"Log1", 2800, false, ColumnText::Text},
    {UserColumn, "USER", u"投稿者", u"User", 1440, false, ColumnText::Text},
    {DateColumn, "DATE", u"投稿日", u"Date", 1440, false, ColumnText::Text},
    {ResColumn, "RES", u"レス元", u"", 1440, true, ColumnText::FixedNumber},
}};

namespace detail {
// Each entry stands at its column's index and names a field: an entry left
// out would leave a value-initialised one behind, which fails here.
constexpr bool columnsInPlace()
{
    for (std::size_t i = 0; i < ExtractionColumns.size(); ++i) {
        if (std::size_t(ExtractionColumns[i].column) != i || ExtractionColumns[i].field.empty() ||
            ExtractionColumns[i].header.empty())
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::columnsInPlace(), "one entry per extraction column, in column order");

} // namespace hmr
