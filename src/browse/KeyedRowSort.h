#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace hmr {

// A row with its key for a sort: the key in the upper 32 bits, the row in
// the lower.
inline std::uint64_t KeyedRow(std::uint32_t key, std::uint32_t row)
{
    return std::uint64_t(key) << 32 | row;
}

// The rows of count items (KeyedRow) sorted stably by their keys,
// ascending or descending, so that rows of equal keys keep their order
// either way: a counting sort on each digit of the keys, the lowest first,
// each shared out among several threads for many items, the last one
// writing the rows. Only the bits in which the keys differ are passed over,
// and a digit every key shares costs no pass. A sort of more than one pass
// takes room for the items once more while it runs, and gives it back
// before the rows take theirs.
std::vector<std::uint32_t> SortKeyedRows(std::unique_ptr<std::uint64_t[]> items, std::size_t count,
                                         bool descending);

} // namespace hmr
