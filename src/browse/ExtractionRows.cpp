#include "browse/ExtractionRows.h"

#include "browse/MessageView.h"
#include "browse/NodeKey.h"

#include <algorithm>
#include <stdexcept>

namespace hmr {
namespace {

constexpr int NumberWidth = 10;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits [at, at + count) of text as a number; -1 when any is not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

constexpr int FirstYear = 1900;

// A date in the list's form "yyyy/mm/dd hh:nn" packed so that the numbers
// order as the texts do, when each part fits its bits; else nothing.
std::optional<std::uint32_t> packDate(std::string_view d)
{
    if (d.size() != 16 || d[4] != '/' || d[7] != '/' || d[10] != ' ' || d[13] != ':')
        return std::nullopt;
    const int year = digitsAt(d, 0, 4) - FirstYear;
    const int month = digitsAt(d, 5, 2);
    const int day = digitsAt(d, 8, 2);
    const int hour = digitsAt(d, 11, 2);
    const int minute = digitsAt(d, 14, 2);
    if (year < 0 || year >= 512 || month < 0 || month >= 16 || day < 0 || day >= 32 || hour < 0 ||
        hour >= 32 || minute < 0 || minute >= 64)
        return std::nullopt;
    return std::uint32_t(year) << 20 | std::uint32_t(month) << 16 | std::uint32_t(day) << 11 |
           std::uint32_t(hour) << 6 | std::uint32_t(minute);
}

void putDigits(char* at, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

std::string_view unpackDate(std::uint32_t packed, ExtractionRows::DateText& text)
{
    putDigits(text.data(), int(packed >> 20) + FirstYear, 4);
    text[4] = '/';
    putDigits(text.data() + 5, int(packed >> 16 & 15), 2);
    text[7] = '/';
    putDigits(text.data() + 8, int(packed >> 11 & 31), 2);
    text[10] = ' ';
    putDigits(text.data() + 11, int(packed >> 6 & 31), 2);
    text[13] = ':';
    putDigits(text.data() + 14, int(packed & 63), 2);
    return {text.data(), text.size()};
}

} // namespace

QString FixedWidthNumber(qint64 number)
{
    // 42 becomes eight spaces and "42"; rightJustified does not cut a text already longer than the
    // width.
    return QString::number(number).rightJustified(NumberWidth, u' ');
}

std::string ListDateText(std::string_view d)
{
    // 'YYYY-MM-DD HH:MM:SS': the store's form of every date it writes.
    bool stored = d.size() == 19 && d[4] == '-' && d[7] == '-' && d[10] == ' ' && d[13] == ':' &&
                  d[16] == ':';
    // These are the digit positions between the separators. Because && stops at a false left side,
    // d[at] is not read when the length check has failed. Only digits are checked, not ranges, so
    // a month of 99 passes.
    for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        stored = stored && isDigit(d[at]);
    if (!stored) {
        // Any other text goes the way the message pane shows it.
        return MessageDateText(fromUtf8(d)).toStdString();
    }
    std::string text;
    text.reserve(16);
    text.append(d.substr(0, 4)).append(1, '/').append(d.substr(5, 2)).append(1, '/');
    // substr(11, 5) takes hours and minutes and drops the seconds: "2004-05-06 07:08:09" gives
    // "2004/05/06 07:08".
    text.append(d.substr(8, 2)).append(1, ' ').append(d.substr(11, 5));
    return text;
}

quint32 ExtractionRows::categoryOf(std::string_view name)
{
    // A run of rows in one category skips the hash lookup. m_hasLast is needed because
    // m_lastCategory starts out empty and would otherwise match an empty name before any category
    // exists.
    if (m_hasLast && name == m_lastCategory)
        return m_lastIndex;
    const QByteArray bytes(name.data(), qsizetype(name.size()));
    auto found = m_categoryIndex.constFind(bytes);
    if (found == m_categoryIndex.constEnd()) {
        Category& category = m_categories.emplace_back();
        category.name = QString::fromUtf8(bytes);
        category.text = category.name;
        category.nameUtf8 = std::string(name);
        category.textUtf8 = category.nameUtf8;
        found = m_categoryIndex.insert(bytes, quint32(m_categories.size() - 1));
    }
    m_lastCategory.assign(name);
    m_lastIndex = *found;
    m_hasLast = true;
    return m_lastIndex;
}

void ExtractionRows::appendRow(quint32 category, qint32 number, std::optional<qint64> res,
                               std::string_view title, std::string_view user, std::string_view date)
{
    if (category >= (1u << 22))
        throw std::length_error("too many categories in one extraction");
    const std::size_t index = m_count;
    const std::uint64_t titleAt = m_titles.add(title, index);
    const std::uint64_t userAt = m_users.add(user, index);
    if ((titleAt >> 40) != 0)
        throw std::length_error("extraction titles beyond a terabyte");
    if ((userAt >> 32) != 0)
        throw std::length_error("extraction users beyond four gigabytes");
    const std::optional<std::uint32_t> packed = packDate(date);
    if (!packed)
        m_textDates.emplace(index, m_titles.add(date, index));

    if (m_chunks.empty() || m_chunks.back().size() == ChunkRows) {
        m_chunks.emplace_back();
        // Later chunks take their room at once; a small set stays small.
        if (m_chunks.size() > 1)
            m_chunks.back().reserve(ChunkRows);
    }
    Row& row = m_chunks.back().emplace_back();
    ++m_count;
    row.title = titleAt;
    row.user = std::uint32_t(userAt);
    row.category = category;
    row.number = number;
    row.hasRes = res.has_value();
    row.wideRes = res && (*res < INT32_MIN || *res > INT32_MAX);
    row.res = res && !row.wideRes ? qint32(*res) : 0;
    if (row.wideRes)
        m_wideRes.emplace(index, *res);
    row.date = packed ? *packed : TextDate;
}

void ExtractionRows::append(const Fields& fields)
{
    appendRow(categoryOf(fields.category), fields.number, fields.res, fields.title, fields.user,
              fields.date);
}

void ExtractionRows::append(const ExtractionRows& other, std::size_t row)
{
    append(other, row, adoptCategory(other, other.categoryIndex(row)));
}

quint32 ExtractionRows::adoptCategory(const ExtractionRows& other, int index)
{
    // Indexes differ between sets, so the name is the common key; a display text set in other is
    // not carried over.
    return categoryOf(other.m_categories[std::size_t(index)].nameUtf8);
}

void ExtractionRows::append(const ExtractionRows& other, std::size_t row, quint32 category)
{
    DateText date;
    appendRow(category, other.number(row), other.res(row), other.title(row), other.user(row),
              other.date(row, date));
}

void ExtractionRows::reserve(std::size_t, std::size_t) {}

void ExtractionRows::truncate(std::size_t count)
{
    if (count >= m_count)
        return;
    if (count == 0) {
        m_chunks.clear();
        m_count = 0;
        m_titles.clear();
        m_users.clear();
        m_wideRes.clear();
        m_textDates.clear();
        return;
    }
    std::erase_if(m_wideRes, [count](const auto& entry) { return entry.first >= count; });
    std::erase_if(m_textDates, [count](const auto& entry) { return entry.first >= count; });
    // A row's texts are its own or those of rows before it: the texts kept
    // end with the last one a row kept names.
    std::uint64_t lastTitle = 0;
    std::uint64_t lastUser = 0;
    for (std::size_t row = 0; row < count; ++row) {
        lastTitle = std::max<std::uint64_t>(lastTitle, rowAt(row).title);
        lastUser = std::max<std::uint64_t>(lastUser, rowAt(row).user);
    }
    for (const auto& [row, at] : m_textDates)
        lastTitle = std::max(lastTitle, at);
    m_titles.keepThrough(lastTitle);
    m_users.keepThrough(lastUser);
    m_chunks.resize((count + ChunkRows - 1) / ChunkRows);
    m_chunks.back().resize(count - (m_chunks.size() - 1) * ChunkRows);
    m_count = count;
}

QString ExtractionRows::categoryName(int index) const
{
    return m_categories[std::size_t(index)].name;
}

void ExtractionRows::setCategoryText(int index, const QString& text)
{
    // Every row of the category shows the new text at once. The name stays unchanged, since keys
    // and lookups by name depend on it.
    Category& category = m_categories[std::size_t(index)];
    category.text = text;
    category.textUtf8 = text.toStdString();
}

std::optional<qint64> ExtractionRows::res(std::size_t row) const
{
    const Row& r = rowAt(row);
    if (!r.hasRes)
        return std::nullopt;
    return r.wideRes ? m_wideRes.at(row) : qint64(r.res);
}

std::string_view ExtractionRows::title(std::size_t row) const
{
    return m_titles.at(rowAt(row).title);
}

std::string_view ExtractionRows::user(std::size_t row) const
{
    return m_users.at(rowAt(row).user);
}

std::string_view ExtractionRows::date(std::size_t row, DateText& buffer) const
{
    if (rowAt(row).date != TextDate)
        return unpackDate(rowAt(row).date, buffer);
    return m_titles.at(m_textDates.at(row));
}

QString ExtractionRows::key(std::size_t row) const
{
    // Built from the category's name, not its display text, so setCategoryText does not alter
    // keys.
    return MessageKey(category(row), number(row));
}

std::string_view ExtractionRows::utf8(std::size_t row, int column, DateText& buffer) const
{
    switch (column) {
    case CategoryColumn:
        return m_categories[std::size_t(rowAt(row).category)].textUtf8;
    case TitleColumn:
        return title(row);
    case UserColumn:
        return user(row);
    case DateColumn:
        return date(row, buffer);
    default:
        return {};
    }
}

std::optional<qint64> ExtractionRows::value(std::size_t row, int column) const
{
    switch (column) {
    case NumberColumn:
        return number(row);
    case ResColumn:
        return res(row);
    default:
        return std::nullopt;
    }
}

QString ExtractionRows::text(std::size_t row, int column) const
{
    switch (ExtractionColumns[std::size_t(column)].text) {
    case ColumnText::Category:
        return m_categories[std::size_t(rowAt(row).category)].text;
    case ColumnText::FixedNumber: {
        const std::optional<qint64> number = value(row, column);
        return number ? FixedWidthNumber(*number) : QString();
    }
    case ColumnText::Text:
        break;
    }
    DateText date;
    return fromUtf8(utf8(row, column, date));
}

ExtractionRow ExtractionRows::operator[](std::size_t row) const
{
    ExtractionRow result;
    result.key = key(row);
    for (int column = 0; column < ExtractionColumnCount; ++column)
        result.texts[std::size_t(column)] = text(row, column);
    return result;
}

} // namespace hmr
