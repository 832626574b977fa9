#include "browse/ExtractionRows.h"

#include "browse/MessageView.h"
#include "browse/NodeKey.h"

#include <algorithm>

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

void ExtractionRows::append(const Fields& fields)
{
    Row& row = m_rows.emplace_back();
    row.category = categoryOf(fields.category);
    row.number = fields.number;
    row.res = fields.res ? *fields.res : NoRes;
    row.text = m_text.size();
    row.titleSize = quint32(fields.title.size());
    row.userSize = quint32(fields.user.size());
    row.dateSize = quint32(fields.date.size());
    m_text.append(fields.title).append(fields.user).append(fields.date);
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
    const Row& from = other.m_rows[row];
    Row& to = m_rows.emplace_back(from);
    to.category = category;
    to.text = m_text.size();
    m_text.append(other.m_text, std::size_t(from.text),
                  std::size_t(from.titleSize) + from.userSize + from.dateSize);
}

void ExtractionRows::reserve(std::size_t rows, std::size_t bytes)
{
    // Room grows by half again at least: reserving exactly what one more
    // part needs, part after part, would copy every row held each time.
    const auto grow = [](auto& buffer, std::size_t wanted) {
        if (wanted > buffer.capacity())
            buffer.reserve(std::max(wanted, buffer.capacity() + buffer.capacity() / 2));
    };
    grow(m_rows, m_rows.size() + rows);
    grow(m_text, m_text.size() + bytes);
}

void ExtractionRows::truncate(std::size_t count)
{
    if (count >= m_rows.size())
        return;
    m_text.resize(count == 0 ? 0 : std::size_t(m_rows[count].text));
    m_rows.resize(count);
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
    const qint64 res = m_rows[row].res;
    if (res == NoRes)
        return std::nullopt;
    return res;
}

std::string_view ExtractionRows::title(std::size_t row) const
{
    const Row& r = m_rows[row];
    return std::string_view(m_text).substr(std::size_t(r.text), r.titleSize);
}

std::string_view ExtractionRows::user(std::size_t row) const
{
    const Row& r = m_rows[row];
    return std::string_view(m_text).substr(std::size_t(r.text) + r.titleSize, r.userSize);
}

std::string_view ExtractionRows::date(std::size_t row) const
{
    const Row& r = m_rows[row];
    return std::string_view(m_text).substr(std::size_t(r.text) + r.titleSize + r.userSize,
                                           r.dateSize);
}

QString ExtractionRows::key(std::size_t row) const
{
    return MessageKey(category(row), number(row));
}

std::string_view ExtractionRows::utf8(std::size_t row, int column) const
{
    switch (column) {
    case CategoryColumn:
        return m_categories[m_rows[row].category].textUtf8;
    case TitleColumn:
        return title(row);
    case UserColumn:
        return user(row);
    case DateColumn:
        return date(row);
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
        return m_categories[m_rows[row].category].text;
    case ColumnText::FixedNumber: {
        const std::optional<qint64> number = value(row, column);
        return number ? FixedWidthNumber(*number) : QString();
    }
    case ColumnText::Text:
        break;
    }
    return fromUtf8(utf8(row, column));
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
