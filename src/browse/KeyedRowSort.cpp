#include "browse/KeyedRowSort.h"

#include "browse/Pieces.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <vector>

namespace hmr {
namespace {

// Fewer items are sorted on the caller's thread alone.
constexpr std::size_t ParallelItems = 50000;
// The widest digit: 2,048 counters a thread stay in its first-level cache.
constexpr unsigned MostDigitBits = 11;

// Pieces of the items, one a thread, the same in every pass.
class ItemPieces
{
public:
    explicit ItemPieces(std::size_t count)
        : m_count(count < ParallelItems ? 1 : PieceWorkers()), m_bounds(m_count + 1)
    {
        for (std::size_t piece = 0; piece <= m_count; ++piece)
            m_bounds[piece] = count * piece / m_count;
    }
    std::size_t count() const { return m_count; }
    std::size_t begin(std::size_t piece) const { return m_bounds[piece]; }
    std::size_t end(std::size_t piece) const { return m_bounds[piece + 1]; }
    // Runs work(piece) for every piece, each on a thread of its own.
    template <class Work> void run(const Work& work) const
    {
        RunInPieces(m_count, m_count, [&work](std::size_t first, std::size_t last) {
            for (std::size_t piece = first; piece < last; ++piece)
                work(piece);
        });
    }

private:
    std::size_t m_count;
    std::vector<std::size_t> m_bounds;
};

// The key bits in which some item differs from the first.
std::uint32_t differingBits(const std::uint64_t* items, const ItemPieces& pieces)
{
    const std::uint32_t first = std::uint32_t(items[0] >> 32);
    std::atomic<std::uint32_t> differing = 0;
    pieces.run([&](std::size_t piece) {
        std::uint32_t bits = 0;
        for (std::size_t i = pieces.begin(piece); i < pieces.end(piece); ++i)
            bits |= std::uint32_t(items[i] >> 32) ^ first;
        differing.fetch_or(bits, std::memory_order_relaxed);
    });
    return differing.load();
}

// One counting sort of source by the digit of digitBits bits at shift in
// the keys (turned over when descending), each piece's items after those of
// the pieces before it in every bucket, so that the sort is stable: each
// item with its new place to write(place, item). False, and nothing
// written, when every item has the same digit.
template <class Write>
bool sortByDigit(const std::uint64_t* source, const ItemPieces& pieces, unsigned shift,
                 unsigned digitBits, bool descending, const Write& write)
{
    const std::size_t buckets = std::size_t(1) << digitBits;
    const std::uint64_t mask = buckets - 1;
    const std::uint64_t flip = descending ? mask : 0;
    const auto digitOf = [=](std::uint64_t item) {
        return std::size_t((item >> (32 + shift) & mask) ^ flip);
    };
    // Each piece's count in each bucket, then where its first item there goes.
    std::vector<std::size_t> next(pieces.count() * buckets, 0);
    pieces.run([&](std::size_t piece) {
        std::size_t* counts = &next[piece * buckets];
        for (std::size_t i = pieces.begin(piece); i < pieces.end(piece); ++i)
            ++counts[digitOf(source[i])];
    });
    const std::size_t total = pieces.end(pieces.count() - 1);
    std::size_t at = 0;
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        const std::size_t first = at;
        for (std::size_t piece = 0; piece < pieces.count(); ++piece) {
            const std::size_t count = next[piece * buckets + bucket];
            next[piece * buckets + bucket] = at;
            at += count;
        }
        if (at - first == total)
            return false;
    }
    pieces.run([&](std::size_t piece) {
        std::size_t* places = &next[piece * buckets];
        for (std::size_t i = pieces.begin(piece); i < pieces.end(piece); ++i)
            write(places[digitOf(source[i])]++, source[i]);
    });
    return true;
}

} // namespace

std::vector<std::uint32_t> SortKeyedRows(std::unique_ptr<std::uint64_t[]> items, std::size_t count,
                                         bool descending)
{
    const ItemPieces pieces(count);
    const std::uint32_t differing = count == 0 ? 0 : differingBits(items.get(), pieces);
    if (differing == 0) {
        // Every key equal: the order stays.
        std::vector<std::uint32_t> rows(count);
        pieces.run([&](std::size_t piece) {
            for (std::size_t i = pieces.begin(piece); i < pieces.end(piece); ++i)
                rows[i] = std::uint32_t(items[i]);
        });
        return rows;
    }
    // The bits from the lowest that differs to the highest, in digits of
    // about equal widths. The last digit holds the highest bit that
    // differs, so its pass is never passed over: it writes the rows.
    const unsigned low = unsigned(std::countr_zero(differing));
    const unsigned span = unsigned(std::bit_width(differing)) - low;
    const unsigned passes = (span + MostDigitBits - 1) / MostDigitBits;
    const unsigned digitBits = (span + passes - 1) / passes;
    // Not cleared: every pass writes each item before it is read.
    std::unique_ptr<std::uint64_t[]> other;
    if (passes > 1)
        other = std::make_unique_for_overwrite<std::uint64_t[]>(count);
    for (unsigned pass = 0; pass + 1 < passes; ++pass) {
        std::uint64_t* target = other.get();
        if (sortByDigit(items.get(), pieces, low + pass * digitBits, digitBits, descending,
                        [target](std::size_t place, std::uint64_t item) { target[place] = item; }))
            std::swap(items, other);
    }
    // The rows take the room of the items no pass reads any more.
    other.reset();
    std::vector<std::uint32_t> rows(count);
    sortByDigit(
        items.get(), pieces, low + (passes - 1) * digitBits, digitBits, descending,
        [&rows](std::size_t place, std::uint64_t item) { rows[place] = std::uint32_t(item); });
    return rows;
}

} // namespace hmr
