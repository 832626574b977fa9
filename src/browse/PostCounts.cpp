#include "browse/PostCounts.h"

#include <QDate>
#include <algorithm>

namespace hmr {
namespace {

QDate dateOfDay(int day)
{
    return QDate(day / 10000, day / 100 % 100, day % 100);
}

} // namespace

void PostCounter::addDay(int postingDay)
{
    if (postingDay == 0) {
        ++m_undated;
        return;
    }
    // Rows come mostly in the order of posting: a run of one day costs one
    // lookup.
    if (!m_lastCount || postingDay != m_lastDay) {
        m_lastDay = postingDay;
        m_lastCount = &m_days[postingDay];
    }
    ++*m_lastCount;
}

void PostCounter::addRows(const ExtractionRows& rows, const std::vector<quint32>& present)
{
    ExtractionRows::DateText date;
    for (const quint32 row : present)
        add(rows.date(row, date));
}

PostCounts PostCounter::counts(std::optional<CountPeriod> period) const
{
    PostCounts result;
    result.undated = m_undated;
    if (m_days.empty()) {
        result.period = period.value_or(CountPeriod::Month);
        return result;
    }
    std::vector<PeriodCount> days;
    days.reserve(m_days.size());
    for (const auto& [day, count] : m_days)
        days.push_back({day, count});
    std::sort(days.begin(), days.end(),
              [](const PeriodCount& a, const PeriodCount& b) { return a.period < b.period; });
    const QDate first = dateOfDay(days.front().period);
    const QDate last = dateOfDay(days.back().period);
    if (!period)
        period = first.daysTo(last) < DailyCountsBelowDays ? CountPeriod::Day : CountPeriod::Month;
    result.period = *period;

    // Every period from the first to the last, each given the days that fall
    // in it; days is in date order, so one walk along it does.
    const bool daily = *period == CountPeriod::Day;
    const auto periodOf = [daily](int day) { return daily ? day : day / 100; };
    auto next = days.cbegin();
    const int lastPeriod = periodOf(days.back().period);
    int at = periodOf(days.front().period);
    QDate date = daily ? first : QDate(first.year(), first.month(), 1);
    for (;;) {
        PeriodCount entry{at, 0};
        for (; next != days.cend() && periodOf(next->period) <= at; ++next)
            entry.count += next->count;
        result.periods.push_back(entry);
        if (at >= lastPeriod || !date.isValid())
            break;
        date = daily ? date.addDays(1) : date.addMonths(1);
        at = periodOf(PostingDayOf(date));
    }
    // Days the calendar does not know (a 31st of February) fall between the
    // periods walked; they are counted in the period after them.
    for (; next != days.cend(); ++next)
        result.periods.back().count += next->count;
    return result;
}

QString PeriodText(CountPeriod kind, int period)
{
    const auto two = [](int n) { return QString::number(n).rightJustified(2, u'0'); };
    if (kind == CountPeriod::Month)
        return QString::number(period / 100).rightJustified(4, u'0') + u'/' + two(period % 100);
    return QString::number(period / 10000).rightJustified(4, u'0') + u'/' +
           two(period / 100 % 100) + u'/' + two(period % 100);
}

PostingSpan PeriodSpan(CountPeriod kind, int period)
{
    if (kind == CountPeriod::Day) {
        const QDate day = dateOfDay(period);
        return {day, day};
    }
    const QDate first(period / 100, period % 100, 1);
    return {first, first.addMonths(1).addDays(-1)};
}

} // namespace hmr
