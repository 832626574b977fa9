#pragma once

#include "browse/ExtractionRows.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>
#include <vector>

namespace hmr {

// The day a message was posted, from the date text the list shows
// ("yyyy/mm/dd hh:nn"), as the number yyyymmdd; 0 when the message has no
// valid date: the zero date "1899/12/30 00:00" that a past-log file without
// a date gives, or a text not in that form.
int PostingDay(std::string_view listDate);
// The day of a calendar date as PostingDay numbers it.
int PostingDayOf(const QDate& date);

// A span of posting days, both ends included; either end may be missing.
// A message without a valid date lies before every day: outside every span
// that has a start, inside one that has only an end.
struct PostingSpan
{
    std::optional<QDate> since;
    std::optional<QDate> until;

    // No end: the span holds every message.
    bool isOpen() const { return !since && !until; }
    // An end before the start: the span holds nothing.
    bool isReversed() const { return since && until && *until < *since; }
    bool contains(int postingDay) const;
    bool contains(std::string_view listDate) const { return contains(PostingDay(listDate)); }

    bool operator==(const PostingSpan&) const = default;
};

// The span as the panels name it: "2004/01/01～2004/03/31", one end left
// empty when it is missing ("2004/01/01～", "～2004/03/31").
QString PostingSpanText(const PostingSpan& span);

// A date typed as YYYY/MM/DD (the month and day may have one digit);
// nothing when it is no such date of the calendar.
std::optional<QDate> ParseSpanDate(QStringView text);

// The rows of present (indexes into rows) whose dates lie in span, in their
// order.
std::vector<quint32> RowsInSpan(const ExtractionRows& rows, const std::vector<quint32>& present,
                                const PostingSpan& span);

} // namespace hmr
