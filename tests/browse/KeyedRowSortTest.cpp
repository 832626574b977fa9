#include "browse/KeyedRowSort.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace hmr;

namespace {

// Items whose rows count up, so that a sort that moves equal keys out of
// their order shows.
std::vector<std::uint64_t> keyed(std::size_t count,
                                 const std::function<std::uint32_t(std::size_t)>& keyOf)
{
    std::vector<std::uint64_t> items(count);
    for (std::size_t i = 0; i < count; ++i)
        items[i] = KeyedRow(keyOf(i), std::uint32_t(i));
    return items;
}

// The rows of items as a stable sort by their keys orders them.
std::vector<std::uint32_t> stablySorted(std::vector<std::uint64_t> items, bool descending)
{
    std::stable_sort(items.begin(), items.end(), [descending](std::uint64_t a, std::uint64_t b) {
        return descending ? a >> 32 > b >> 32 : a >> 32 < b >> 32;
    });
    std::vector<std::uint32_t> rows;
    for (const std::uint64_t item : items)
        rows.push_back(std::uint32_t(item));
    return rows;
}

} // namespace

TEST(KeyedRowSort, SortsStablyInBothOrdersWhateverBitsTheKeysSpan)
{
    std::uint32_t seed = 2024;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const struct
    {
        const char* what;
        std::function<std::uint32_t(std::size_t)> keyOf;
    } shapes[] = {
        {"every key equal", [](std::size_t) { return 77u; }},
        {"all 32 bits", [&](std::size_t) { return next(); }},
        {"the top bit alone", [&](std::size_t) { return next() & 0x80000000u; }},
        {"a few keys, many ties", [&](std::size_t) { return next() % 5 * 1000u; }},
        // Two bits far apart: the digits between them are all the same.
        {"bits 3 and 30", [&](std::size_t) { return next() & 0x40000008u; }},
        {"a digit every key shares",
         [&](std::size_t) { return (next() & 0xFF0000FFu) | 0x00ABCD00u; }},
        {"already in order", [](std::size_t i) { return std::uint32_t(i / 3); }},
        {"in the reverse order", [](std::size_t i) { return std::uint32_t(1000000 - i / 3); }},
    };
    // Few items on one thread, many shared out among several.
    for (const std::size_t count :
         {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(1000), std::size_t(150001)}) {
        for (const auto& shape : shapes) {
            const std::vector<std::uint64_t> items = keyed(count, shape.keyOf);
            for (const bool descending : {false, true}) {
                auto given = std::make_unique<std::uint64_t[]>(count);
                std::copy(items.begin(), items.end(), given.get());
                EXPECT_EQ(SortKeyedRows(std::move(given), count, descending),
                          stablySorted(items, descending))
                    << shape.what << ", " << count << " items, descending " << descending;
            }
        }
    }
}
