#pragma once

#include "browse/PostingSpan.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hmr {

// What one bar or line of the counts stands for.
enum class CountPeriod
{
    Month,
    Day
};

// Lists whose dated messages span fewer days than this are counted per day
// when no period is asked for, longer ones per month.
constexpr int DailyCountsBelowDays = 90;

// One period and the messages posted in it. period is yyyymm for a month,
// yyyymmdd for a day.
struct PeriodCount
{
    int period = 0;
    qint64 count = 0;
    bool operator==(const PeriodCount&) const = default;
};

// Messages counted per month or per day: every period from the one of the
// first dated message to the one of the last, in date order, those without
// messages included with 0; and the messages without a valid date, which
// belong to no period.
struct PostCounts
{
    CountPeriod period = CountPeriod::Month;
    std::vector<PeriodCount> periods;
    qint64 undated = 0;
};

// Counts messages by the day of their dates, one at a time, in one pass.
class PostCounter
{
public:
    void add(std::string_view listDate) { addDay(PostingDay(listDate)); }
    // A day as PostingDay gives it (0: no valid date).
    void addDay(int postingDay);
    // Every row of present (indexes into rows).
    void addRows(const ExtractionRows& rows, const std::vector<quint32>& present);

    // The counts per period; without one, per day when the dated messages
    // span fewer than DailyCountsBelowDays days, else per month.
    PostCounts counts(std::optional<CountPeriod> period = std::nullopt) const;

private:
    std::unordered_map<int, qint64> m_days;
    qint64 m_undated = 0;
    int m_lastDay = 0;
    qint64* m_lastCount = nullptr;
};

// A period as the command line prints it and the chart names it:
// "2004/01" for a month, "2004/01/05" for a day.
QString PeriodText(CountPeriod kind, int period);
// The days of a period, as a span with both ends.
PostingSpan PeriodSpan(CountPeriod kind, int period);

} // namespace hmr
