// The extraction list narrowed to a span of posting days, and the chart of
// its messages over time.
#include "browse/PostCounts.h"
#include "dialogs/frmSpan.h"
#include "forms/MessageBoxes.h"
#include "ui/ExtractionListPane.h"
#include "ui/PostChart.h"
#include "ui/PostChartDialog.h"

namespace hmr {

QString ExtractionListPane::spanInfoText(const PostingSpan& span)
{
    if (span.isOpen())
        return QStringLiteral("期間の絞り込みを解除しました");
    return QStringLiteral("期間 ") + PostingSpanText(span) + QStringLiteral(" で絞り込みました");
}

PostCounts ExtractionListPane::shownCounts(std::optional<CountPeriod> period) const
{
    PostCounter counter;
    counter.addRows(m_model->rows(), m_model->shownRows());
    return counter.counts(period);
}

void ExtractionListPane::narrowBySpan()
{
    if (!m_spanDialog)
        m_spanDialog = new frmSpan(m_host.messageBoxes(), m_host.ownerWindow());
    // An end the span leaves open shows the first or the last day the list
    // holds.
    PostingSpan suggested;
    const PostCounts days = shownCounts(CountPeriod::Day);
    if (!days.periods.empty()) {
        suggested.since = PeriodSpan(CountPeriod::Day, days.periods.front().period).since;
        suggested.until = PeriodSpan(CountPeriod::Day, days.periods.back().period).until;
    }
    const std::optional<PostingSpan> span =
        m_spanDialog->ShowEx(m_host.ownerWindow(), m_model->span(), suggested);
    if (span)
        applySpan(*span);
}

void ExtractionListPane::applySpan(const PostingSpan& span)
{
    m_host.setWaitPointer(true);
    m_model->setSpan(span);
    m_host.setWaitPointer(false);
    m_host.setInfoText(spanInfoText(span));
    m_host.setFileCountText(QString::number(rowCount()) + QStringLiteral("件抽出"));
}

void ExtractionListPane::showPostChart()
{
    PostChartDialog dialog(m_host.ownerWindow());
    dialog.chart()->setCounts(shownCounts());
    // A bar narrows the list to its month or day; the chart then shows what
    // is left, per day once that spans fewer than the days of a month-wide
    // chart.
    connect(dialog.chart(), &PostChart::periodClicked, &dialog, [&](const PostingSpan& span) {
        applySpan(span);
        dialog.chart()->setCounts(shownCounts());
    });
    m_chartDialog = &dialog;
    dialog.exec();
    m_chartDialog = nullptr;
}

} // namespace hmr
