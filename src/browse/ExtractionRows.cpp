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
    return QString::number(number).rightJustified(NumberWidth, u' ');
}

std::string ListDateText(std::string_view d)
{
    // 'YYYY-MM-DD HH:MM:SS': the store's form of every date it writes.
    bool stored = d.size() == 19 && d[4] == '-' && d[7] == '-' && d[10] == ' ' && d[13] == ':' &&
                  d[16] == ':';
    for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        stored = stored && isDigit(d[at]);
    if (!stored) {
        // Any other text goes the way the message pane shows it.
        return MessageDateText(fromUtf8(d)).toStdString();
    }
    std::string text;
    text.reserve(16);
    text.append(d.substr(0, 4)).append(1, '/').append(d.substr(5, 2)).append(1, '/');
    text.append(d.substr(8, 2)).append(1, ' ').append(d.substr(11, 5));
    return text;
}

quint32 ExtractionRows::categoryOf(std::string_view name)
{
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
    const std::optional<std::uint32_t> packed = packDate(date);
    // A packed date takes no room in the blocks.
    if (packed)
        date = {};
    const std::size_t bytes = title.size() + user.size() + date.size();
    // The texts go on in the last block if they fit, else in a new one.
    std::size_t block = m_blocks.empty() ? 0 : m_blocks.size() - 1;
    if (m_blocks.empty() || m_blocks.back().size() + bytes > BlockBytes) {
        // Block numbers spanned by the last block, a long one taking more.
        if (!m_blocks.empty())
            block +=
                std::max<std::size_t>(1, (m_blocks.back().size() + BlockBytes - 1) / BlockBytes);
        m_blocks.resize(block + 1);
        // A later block takes its whole room at once: growing by doubling
        // would leave it room for two. A small set stays small.
        if (block > 0)
            m_blocks.back().reserve(std::max(BlockBytes, bytes));
    }
    std::string& text = m_blocks[block];
    const std::uint64_t start = (std::uint64_t(block) << BlockBits) + text.size();
    if ((start >> 40) != 0)
        throw std::length_error("extraction texts beyond a terabyte");
    text.append(title).append(user).append(date);
    m_textBytes += bytes;

    if (m_chunks.empty() || m_chunks.back().size() == ChunkRows) {
        m_chunks.emplace_back();
        // Later chunks take their room at once; a small set stays small.
        if (m_chunks.size() > 1)
            m_chunks.back().reserve(ChunkRows);
    }
    Row& row = m_chunks.back().emplace_back();
    ++m_count;
    row.text = start;
    row.category = category;
    row.number = number;
    row.hasRes = res.has_value();
    row.wideRes = res && (*res < INT32_MIN || *res > INT32_MAX);
    row.res = res && !row.wideRes ? qint32(*res) : 0;
    if (row.wideRes)
        m_wideRes.emplace(index, *res);
    row.date = packed ? *packed : TextDate;
    m_textDates += packed ? 0 : 1;
    const bool longSizes = title.size() >= LongSize || user.size() >= LongSize || !packed;
    row.titleSize = longSizes ? LongSize : quint16(title.size());
    row.userSize = longSizes ? LongSize : quint16(user.size());
    if (longSizes)
        m_longSizes.emplace(index, Sizes{title.size(), user.size(), date.size()});
}

ExtractionRows::Sizes ExtractionRows::sizesOf(std::size_t row) const
{
    const Row& r = rowAt(row);
    if (r.titleSize == LongSize)
        return m_longSizes.at(row);
    return {r.titleSize, r.userSize, 0};
}

const char* ExtractionRows::textOf(const Row& row) const
{
    const std::uint64_t start = row.text;
    return m_blocks[std::size_t(start >> BlockBits)].data() + (start & (BlockBytes - 1));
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
        m_blocks.clear();
        m_textBytes = 0;
        m_wideRes.clear();
        m_longSizes.clear();
        m_textDates = 0;
        return;
    }
    // The texts end where those of the last row kept end.
    const Row& last = rowAt(count - 1);
    const Sizes sizes = sizesOf(count - 1);
    const std::size_t block = std::size_t(last.text >> BlockBits);
    const std::size_t end =
        std::size_t(last.text & (BlockBytes - 1)) + sizes.title + sizes.user + sizes.date;
    for (std::size_t later = block + 1; later < m_blocks.size(); ++later)
        m_textBytes -= m_blocks[later].size();
    m_textBytes -= m_blocks[block].size() - end;
    m_blocks[block].resize(end);
    m_blocks.resize(block + 1);
    m_chunks.resize((count + ChunkRows - 1) / ChunkRows);
    m_chunks.back().resize(count - (m_chunks.size() - 1) * ChunkRows);
    m_count = count;
    std::erase_if(m_wideRes, [count](const auto& entry) { return entry.first >= count; });
    std::erase_if(m_longSizes, [count](const auto& entry) { return entry.first >= count; });
    m_textDates = 0;
    for (std::size_t row = 0; row < count; ++row)
        m_textDates += rowAt(row).date == TextDate ? 1 : 0;
}

QString ExtractionRows::categoryName(int index) const
{
    return m_categories[std::size_t(index)].name;
}

void ExtractionRows::setCategoryText(int index, const QString& text)
{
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
    const Row& r = rowAt(row);
    const std::size_t size = r.titleSize == LongSize ? m_longSizes.at(row).title : r.titleSize;
    return {textOf(r), size};
}

std::string_view ExtractionRows::user(std::size_t row) const
{
    const Sizes sizes = sizesOf(row);
    return {textOf(rowAt(row)) + sizes.title, sizes.user};
}

std::string_view ExtractionRows::date(std::size_t row, DateText& buffer) const
{
    if (rowAt(row).date != TextDate)
        return unpackDate(rowAt(row).date, buffer);
    const Sizes sizes = sizesOf(row);
    return {textOf(rowAt(row)) + sizes.title + sizes.user, sizes.date};
}

QString ExtractionRows::key(std::size_t row) const
{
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
