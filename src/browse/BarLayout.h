#pragma once

#include <QtGlobal>
#include <vector>

namespace hmr {

// Where the bars of a chart stand along its horizontal axis: count bars of
// equal width side by side over a plot area from left, width pixels wide,
// each leaving a gap of a fifth of its slot (none once a slot is narrower
// than three pixels, so that thin bars stay visible).
class BarLayout
{
public:
    BarLayout(int count, double left, double width);

    int count() const { return m_count; }
    double slotWidth() const { return m_slot; }
    // The left edge and the width of bar index.
    double barLeft(int index) const;
    double barWidth() const;
    // The bar under a horizontal position; -1 outside every slot.
    int barAt(double x) const;
    // Labels every this many bars, so that labels labelWidth pixels wide
    // (and a gap) do not overlap: the least of 1, 2, 3, 6, 12, 24, ... that
    // gives room (steps that suit months and days alike).
    int labelStride(double labelWidth) const;

private:
    int m_count;
    double m_left;
    double m_slot;
};

// The vertical axis of a count: a top at or above the largest count, and
// ticks every step from 0 to the top, step a 1, 2 or 5 times a power of ten
// with at most maxTicks steps.
struct CountAxis
{
    qint64 top = 1;
    qint64 step = 1;
};
CountAxis CountAxisFor(qint64 largest, int maxTicks);

} // namespace hmr
