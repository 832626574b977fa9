#include "browse/BarLayout.h"

#include <algorithm>
#include <cmath>

namespace hmr {

BarLayout::BarLayout(int count, double left, double width)
    : m_count(std::max(count, 0)), m_left(left),
      m_slot(m_count > 0 ? std::max(width, 0.0) / m_count : 0)
{}

double BarLayout::barWidth() const
{
    return m_slot < 3 ? m_slot : m_slot * 0.8;
}

double BarLayout::barLeft(int index) const
{
    return m_left + index * m_slot + (m_slot - barWidth()) / 2;
}

int BarLayout::barAt(double x) const
{
    if (m_count == 0 || m_slot <= 0 || x < m_left)
        return -1;
    const auto index = qint64(std::floor((x - m_left) / m_slot));
    return index < m_count ? int(index) : -1;
}

int BarLayout::labelStride(double labelWidth) const
{
    if (m_slot <= 0)
        return 1;
    constexpr double Gap = 6;
    for (int stride : {1, 2, 3, 6}) {
        if (stride * m_slot >= labelWidth + Gap)
            return stride;
    }
    int stride = 12;
    while (stride * m_slot < labelWidth + Gap && stride < m_count)
        stride *= 2;
    return stride;
}

CountAxis CountAxisFor(qint64 largest, int maxTicks)
{
    maxTicks = std::max(maxTicks, 1);
    largest = std::max<qint64>(largest, 1);
    for (qint64 power = 1;; power *= 10) {
        for (const qint64 unit : {1, 2, 5}) {
            const qint64 step = unit * power;
            const qint64 ticks = (largest + step - 1) / step;
            if (ticks <= maxTicks)
                return {ticks * step, step};
        }
    }
}

} // namespace hmr
