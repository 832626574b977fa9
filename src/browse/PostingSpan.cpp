#include "browse/PostingSpan.h"

#include <QRegularExpression>

namespace hmr {
namespace {

constexpr std::string_view ZeroDate = "1899/12/30 00:00";

int digits(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t n = at; n < at + count; ++n) {
        const char c = text[n];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

int PostingDay(std::string_view d)
{
    if (d.size() < 10 || d[4] != '/' || d[7] != '/' || d.substr(0, ZeroDate.size()) == ZeroDate)
        return 0;
    const int year = digits(d, 0, 4);
    const int month = digits(d, 5, 2);
    const int day = digits(d, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    return year * 10000 + month * 100 + day;
}

int PostingDayOf(const QDate& date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

bool PostingSpan::contains(int postingDay) const
{
    if (postingDay == 0)
        return !since;
    return (!since || postingDay >= PostingDayOf(*since)) &&
           (!until || postingDay <= PostingDayOf(*until));
}

QString PostingSpanText(const PostingSpan& span)
{
    const auto text = [](const std::optional<QDate>& date) {
        return date ? date->toString(QStringLiteral("yyyy/MM/dd")) : QString();
    };
    return text(span.since) + QStringLiteral("～") + text(span.until);
}

std::optional<QDate> ParseSpanDate(QStringView text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    const QRegularExpressionMatch match = form.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(),
                     match.capturedView(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::vector<quint32> RowsInSpan(const ExtractionRows& rows, const std::vector<quint32>& present,
                                const PostingSpan& span)
{
    if (span.isOpen())
        return present;
    std::vector<quint32> kept;
    kept.reserve(present.size());
    ExtractionRows::DateText date;
    for (const quint32 row : present) {
        if (span.contains(rows.date(row, date)))
            kept.push_back(row);
    }
    return kept;
}

} // namespace hmr
