#pragma once

// Wall-clock timing for the extraction benchmarks: each case runs several
// times and is reported by the median of its runs.

#include <algorithm>
#include <chrono>
#include <vector>

namespace hmr::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The middle value (the mean of the two middle ones for an even count); 0
// for no values.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

} // namespace hmr::bench
