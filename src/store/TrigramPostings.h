#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hmr {

// The stored form of the phrase index's lists: for each three-character
// sequence of the folded contents (its key), the positions of the messages
// that hold it, as offsets from the first rowid of a run of messages.
//
// A block is a run of entries in rising key order, each:
//   the key's distance from the one before (the block's first: from the
//     block's own first key), a varint;
//   the number of positions times sixteen, plus the grain: a position
//     counts groups of 2^grain rowids (0: single rowids), a varint;
//   the first position, a varint;
//   with more than one position: the Rice parameter k (one byte), the
//   length in bytes of what follows (a varint), and the gaps after the
//   first position less one, Rice-coded, low bits first: the gap shifted
//   right by k in unary (ones ended by a zero), then its k low bits; a
//   quotient of 32 or more is written as 32 ones and the whole gap in 64
//   bits.
// Rice codes take close to the entropy of gaps that are spread evenly,
// about half of what bytewise varints take for the common sequences.

// The coarsest grain. A sequence held by few messages of a run is kept at a
// coarser grain: its list costs fewer bits, and an extraction reads the few
// groups it names whole.
constexpr unsigned MaxGrain = 15;

// The key of a sequence of three characters (each below 2^21).
constexpr std::uint64_t TrigramKey(char32_t a, char32_t b, char32_t c)
{
    return std::uint64_t(a) << 42 | std::uint64_t(b) << 21 | std::uint64_t(c);
}

// Builds a block entry by entry, keys rising.
class TrigramBlockWriter
{
public:
    // Starts a block whose first entry will have firstKey.
    void start(std::uint64_t firstKey);
    // positions strictly rising.
    void add(std::uint64_t key, const std::uint64_t* positions, std::size_t count,
             unsigned grain = 0);
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::uint64_t firstKey() const { return m_firstKey; }
    // The key of the last entry added (while not empty).
    std::uint64_t lastKey() const { return m_lastKey; }
    // The bytes so far; the writer is empty afterwards.
    std::string take();

private:
    // Room for bytes more after the ones written, which it points at.
    char* room(std::size_t bytes);

    std::string m_bytes; // m_size bytes written, the rest room
    std::size_t m_size = 0;
    std::uint64_t m_firstKey = 0;
    std::uint64_t m_lastKey = 0;
};

// Reads a block entry by entry. Every read is bounded by the block's size:
// a damaged block ends the reading with failed() set, never reads past it.
class TrigramBlockReader
{
public:
    TrigramBlockReader() = default;
    TrigramBlockReader(const unsigned char* data, std::size_t size, std::uint64_t firstKey);

    // To the next entry; false at the end of the block or when it is damaged.
    bool next();
    std::uint64_t key() const { return m_key; }
    std::size_t count() const { return m_count; }
    unsigned grain() const { return m_grain; }
    // Appends base plus each position of the current entry to out; false
    // when the entry is damaged.
    bool positions(std::vector<std::uint64_t>& out, std::uint64_t base = 0) const;
    bool failed() const { return m_failed; }

private:
    const unsigned char* m_at = nullptr;
    const unsigned char* m_end = nullptr;
    std::uint64_t m_key = 0;
    bool m_started = false;
    bool m_failed = false;
    std::size_t m_count = 0;
    unsigned m_grain = 0;
    std::uint64_t m_first = 0;
    unsigned m_k = 0;
    const unsigned char* m_bits = nullptr;
    std::size_t m_bitBytes = 0;
};

} // namespace hmr
