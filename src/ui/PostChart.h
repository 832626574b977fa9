#pragma once

#include "browse/BarLayout.h"
#include "browse/PostCounts.h"

#include <QString>
#include <QWidget>

namespace hmr {

// Messages per month or per day as a bar chart, painted by the widget
// itself: one bar a period from the first dated message to the last, the
// count on the vertical axis, the months (or days) and years below. Over a
// bar the tool tip gives its period and count; a click on a bar with
// messages reports that period's days.
class PostChart : public QWidget
{
    Q_OBJECT
public:
    explicit PostChart(QWidget* parent = nullptr);

    void setCounts(PostCounts counts);
    const PostCounts& counts() const { return m_counts; }

    // Where the bars stand, in the widget's present size.
    QRect plotArea() const;
    BarLayout barLayout() const;
    // The bar under a point; -1 for none.
    int barAt(const QPoint& point) const;
    // The tool tip of a bar: its period and its count.
    QString barText(int bar) const;
    // The line above the chart: what a bar counts, the total, and the
    // messages left out for want of a date.
    QString captionText() const;

    QSize sizeHint() const override;

signals:
    // A bar with messages was clicked: the days of its period.
    void periodClicked(const PostingSpan& span);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintAxes(QPainter& painter, const QRect& plot, const CountAxis& axis) const;
    void paintPeriodLabels(QPainter& painter, const QRect& plot, const BarLayout& layout) const;

    PostCounts m_counts;
    qint64 m_largest = 0;
    int m_hovered = -1;
};

} // namespace hmr
