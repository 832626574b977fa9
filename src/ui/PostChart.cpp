#include "ui/PostChart.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace hmr {
namespace {

constexpr int Margin = 8;
constexpr int TickLength = 4;
constexpr int MaxCountTicks = 8;

int monthOf(CountPeriod kind, int period)
{
    return kind == CountPeriod::Month ? period % 100 : period / 100 % 100;
}

int yearOf(CountPeriod kind, int period)
{
    return kind == CountPeriod::Month ? period / 100 : period / 10000;
}

} // namespace

PostChart::PostChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picChart"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
}

QSize PostChart::sizeHint() const
{
    return {760, 420};
}

void PostChart::setCounts(PostCounts counts)
{
    m_counts = std::move(counts);
    m_largest = 0;
    for (const PeriodCount& entry : m_counts.periods)
        m_largest = std::max(m_largest, entry.count);
    m_hovered = -1;
    update();
}

QRect PostChart::plotArea() const
{
    const QFontMetrics metrics = fontMetrics();
    const CountAxis axis = CountAxisFor(m_largest, MaxCountTicks);
    const int left = Margin + metrics.horizontalAdvance(QString::number(axis.top)) + TickLength + 4;
    // Above: the caption and the axis's title; below: two lines of labels
    // and the axis's title beside them.
    const int top = Margin + 2 * metrics.height() + 12;
    const int bottom = Margin + 2 * metrics.height() + TickLength + 4;
    const int right = Margin + metrics.horizontalAdvance(QStringLiteral("年/月/日")) + 4;
    return QRect(left, top, std::max(width() - left - right, 1),
                 std::max(height() - top - bottom, 1));
}

BarLayout PostChart::barLayout() const
{
    const QRect plot = plotArea();
    return BarLayout(int(m_counts.periods.size()), plot.left(), plot.width());
}

int PostChart::barAt(const QPoint& point) const
{
    const QRect plot = plotArea();
    if (point.y() < plot.top() || point.y() > plot.bottom() + 1)
        return -1;
    return barLayout().barAt(point.x() + 0.5);
}

QString PostChart::barText(int bar) const
{
    if (bar < 0 || bar >= int(m_counts.periods.size()))
        return {};
    const PeriodCount& entry = m_counts.periods[std::size_t(bar)];
    return PeriodText(m_counts.period, entry.period) + QStringLiteral("　") +
           QString::number(entry.count) + QStringLiteral("件");
}

QString PostChart::captionText() const
{
    qint64 total = 0;
    for (const PeriodCount& entry : m_counts.periods)
        total += entry.count;
    QString text = m_counts.period == CountPeriod::Month ? QStringLiteral("月ごとの投稿数")
                                                         : QStringLiteral("日ごとの投稿数");
    text += QStringLiteral("　計") + QString::number(total) + QStringLiteral("件");
    if (m_counts.undated > 0) {
        text += QStringLiteral("（日付のない") + QString::number(m_counts.undated) +
                QStringLiteral("件は含みません）");
    }
    return text;
}

bool PostChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int bar = barAt(help->pos());
        if (bar >= 0)
            QToolTip::showText(help->globalPos(), barText(bar), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PostChart::mouseMoveEvent(QMouseEvent* event)
{
    const int bar = barAt(event->position().toPoint());
    if (bar != m_hovered) {
        m_hovered = bar;
        setCursor(bar >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void PostChart::leaveEvent(QEvent* event)
{
    if (m_hovered >= 0) {
        m_hovered = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void PostChart::mouseReleaseEvent(QMouseEvent* event)
{
    const int bar = barAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && bar >= 0 &&
        m_counts.periods[std::size_t(bar)].count > 0) {
        emit periodClicked(PeriodSpan(m_counts.period, m_counts.periods[std::size_t(bar)].period));
    }
    QWidget::mouseReleaseEvent(event);
}

void PostChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().text().color());
    painter.drawText(QRect(Margin, Margin, width() - 2 * Margin, fontMetrics().height()),
                     Qt::AlignLeft | Qt::AlignVCenter, captionText());

    const QRect plot = plotArea();
    const CountAxis axis = CountAxisFor(m_largest, MaxCountTicks);
    paintAxes(painter, plot, axis);
    if (m_counts.periods.empty()) {
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("日付のあるメッセージがありません"));
        return;
    }

    const BarLayout layout = barLayout();
    const QColor bar = palette().highlight().color();
    const QColor hovered = bar.darker(150);
    const double scale = double(plot.height()) / double(axis.top);
    const double width = std::max(layout.barWidth(), 1.0);
    for (int n = 0; n < layout.count(); ++n) {
        const qint64 count = m_counts.periods[std::size_t(n)].count;
        if (count == 0)
            continue;
        const double height = std::max(count * scale, 1.0);
        painter.fillRect(QRectF(layout.barLeft(n), plot.bottom() + 1 - height, width, height),
                         n == m_hovered ? hovered : bar);
    }
    paintPeriodLabels(painter, plot, layout);
}

void PostChart::paintAxes(QPainter& painter, const QRect& plot, const CountAxis& axis) const
{
    const QFontMetrics metrics = fontMetrics();
    const QColor grid = palette().mid().color();
    painter.drawText(
        QRect(Margin, plot.top() - metrics.height() - 4, plot.width(), metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("投稿数（件）"));
    const double scale = double(plot.height()) / double(axis.top);
    for (qint64 value = 0; value <= axis.top; value += axis.step) {
        const int y = plot.bottom() + 1 - int(value * scale + 0.5);
        if (value > 0) {
            painter.setPen(grid);
            painter.drawLine(plot.left(), y, plot.right(), y);
        }
        painter.setPen(palette().text().color());
        painter.drawLine(plot.left() - TickLength, y, plot.left(), y);
        const QString label = QString::number(value);
        painter.drawText(
            QRect(0, y - metrics.height() / 2, plot.left() - TickLength - 2, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom() + 1);
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    const QString title = m_counts.period == CountPeriod::Month ? QStringLiteral("年/月")
                                                                : QStringLiteral("年/月/日");
    painter.drawText(
        QRect(plot.right() + 6, plot.bottom() + TickLength + 2, width(), metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, title);
}

void PostChart::paintPeriodLabels(QPainter& painter, const QRect& plot,
                                  const BarLayout& layout) const
{
    // Line one: the months (or the days), as often as they fit; line two:
    // the year (with the month, for days) where it begins and at the first
    // bar, unless the label before is too near.
    const QFontMetrics metrics = fontMetrics();
    const bool daily = m_counts.period == CountPeriod::Day;
    const int top = plot.bottom() + 1 + TickLength + 2;
    const int stride = layout.labelStride(metrics.horizontalAdvance(QStringLiteral("12月")));
    const auto center = [&](int n) { return layout.barLeft(n) + layout.barWidth() / 2; };
    double lastSecond = -1e9;
    for (int n = 0; n < layout.count(); ++n) {
        const int period = m_counts.periods[std::size_t(n)].period;
        const int month = monthOf(m_counts.period, period);
        const int unit = daily ? period % 100 : month;
        const int x = int(center(n));
        // Months and days are counted from 1; a stride of 12 or more leaves
        // the months to the years below.
        if (stride < 12 && (unit - 1) % stride == 0) {
            const QString text =
                QString::number(unit) + (daily ? QStringLiteral("日") : QStringLiteral("月"));
            painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 1 + TickLength);
            const int w = metrics.horizontalAdvance(text);
            painter.drawText(QRect(x - w, top, 2 * w, metrics.height()), Qt::AlignCenter, text);
        }
        const bool begins = daily ? (unit == 1 || n == 0) : (month == 1 || n == 0);
        if (!begins)
            continue;
        const QString text =
            daily ? QString::number(yearOf(m_counts.period, period)) + QStringLiteral("年") +
                        QString::number(month) + QStringLiteral("月")
                  : QString::number(yearOf(m_counts.period, period)) + QStringLiteral("年");
        const int w = metrics.horizontalAdvance(text);
        const int left = std::max(x - w / 2, plot.left() - w / 2);
        if (left < lastSecond + 6)
            continue;
        if (stride >= 12)
            painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 1 + TickLength);
        painter.drawText(QRect(left, top + metrics.height(), w, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        lastSecond = left + w;
    }
}

} // namespace hmr
