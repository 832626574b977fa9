#pragma once

#include <cstddef>
#include <vector>

namespace hmr {

// Sorts items stably by key(item), an unsigned number below 2 to the power
// of bits: a counting sort on each 11 bits of the key, the lowest first,
// so that the time grows with the items alone.
template <class T, class Key>
void StableRadixSort(std::vector<T>& items, unsigned bits, const Key& key)
{
    constexpr unsigned PassBits = 11;
    constexpr std::size_t Buckets = std::size_t(1) << PassBits;
    std::vector<T> sorted(items.size());
    for (unsigned shift = 0; shift < bits; shift += PassBits) {
        const auto bucketOf = [&](const T& item) {
            return std::size_t(key(item) >> shift & (Buckets - 1));
        };
        std::vector<std::size_t> start(Buckets + 1, 0);
        for (const T& item : items)
            ++start[bucketOf(item) + 1];
        for (std::size_t b = 1; b <= Buckets; ++b)
            start[b] += start[b - 1];
        for (const T& item : items)
            sorted[start[bucketOf(item)]++] = item;
        items.swap(sorted);
    }
}

} // namespace hmr
