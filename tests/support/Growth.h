#pragma once

#include <algorithm>
#include <chrono>

namespace hmr::test {

// How many times longer work(large) takes than work(small), each timed as
// the best of a few runs. Work that grows linearly gives about large/small
// (less where fixed costs weigh), work that grows with the square about
// its square: a check on the ratio tells the two apart on a fast machine, a
// slow one and a busy one alike, where a bound in seconds does not.
template <typename Work> double growthOf(Work work, int small, int large, int runs = 3)
{
    const auto best = [&](int size) {
        auto fastest = std::chrono::steady_clock::duration::max();
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            work(size);
            fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
        }
        return std::chrono::duration<double>(fastest).count();
    };
    const double smallTime = best(small);
    return best(large) / std::max(smallTime, 1e-6);
}

} // namespace hmr::test
