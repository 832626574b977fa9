#include "store/TrigramPostings.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace hmr {
namespace {

// A quotient at least this large is written whole after as many ones: one
// far gap in a dense list would otherwise cost its length in bits.
constexpr unsigned EscapeOnes = 32;
// The largest Rice parameter: the bits a gap's low part takes go through
// BitWriter::put, which takes at most 56.
constexpr unsigned MaxK = 56;
// Gaps sampled for their median.
constexpr std::size_t SampledGaps = 63;
constexpr std::size_t ShortList = 8;

// Varints and bits are written straight into room made beforehand
// (TrigramBlockWriter::room): one check of the room a list instead of one
// a byte (most lists are a few bytes).
constexpr std::size_t VarintBytes = 10;

void putVarint(char*& at, std::uint64_t value)
{
    while (value >= 0x80) {
        *at++ = char((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *at++ = char(value);
}

bool getVarint(const unsigned char*& at, const unsigned char* end, std::uint64_t& value)
{
    value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (at == end)
            return false;
        const unsigned char byte = *at++;
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Bits appended low bits first, eight bytes stored at once: the room
// written into holds eight bytes more than the bits take.
class BitWriter
{
public:
    explicit BitWriter(char*& at) : m_at(at) {}
    // Up to 56 bits at once.
    void put(std::uint64_t value, unsigned bits)
    {
        m_buffer |= value << m_used;
        m_used += bits;
        if (m_used < 8)
            return;
        std::memcpy(m_at, &m_buffer, sizeof m_buffer);
        const unsigned whole = m_used / 8;
        m_at += whole;
        m_buffer = whole == 8 ? 0 : m_buffer >> (whole * 8);
        m_used -= whole * 8;
    }
    void put64(std::uint64_t value)
    {
        put(value & 0xFFFFFFFF, 32);
        put(value >> 32, 32);
    }
    void flush()
    {
        if (m_used > 0)
            *m_at++ = char(m_buffer & 0xFF);
        m_buffer = 0;
        m_used = 0;
    }

private:
    char*& m_at;
    std::uint64_t m_buffer = 0;
    unsigned m_used = 0;
};

class BitReader
{
public:
    BitReader(const unsigned char* at, std::size_t size) : m_at(at), m_end(at + size) {}
    // The number of ones before the next zero, which is read too; at most
    // limit ones, and then no zero is read.
    unsigned ones(unsigned limit)
    {
        unsigned count = 0;
        while (count < limit) {
            if (m_used == 0 && !refill())
                return count;
            const std::uint64_t valid =
                m_used == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << m_used) - 1;
            const unsigned run =
                std::min(unsigned(std::countr_one(m_buffer & valid)), limit - count);
            count += run;
            drop(run);
            if (count == limit)
                return count;
            if (m_used > 0) {
                drop(1); // the zero that ends the ones
                return count;
            }
        }
        return count;
    }
    std::uint64_t bits(unsigned count)
    {
        std::uint64_t value = 0;
        for (unsigned done = 0; done < count;) {
            if (m_used == 0 && !refill())
                return value;
            const unsigned take = std::min(count - done, m_used);
            const std::uint64_t mask =
                take == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << take) - 1;
            value |= (m_buffer & mask) << done;
            drop(take);
            done += take;
        }
        return value;
    }
    bool failed() const { return m_failed; }

private:
    void drop(unsigned count)
    {
        m_buffer = count >= 64 ? 0 : m_buffer >> count;
        m_used -= count;
    }
    // Eight bytes at once where there are so many left.
    bool refill()
    {
        if (m_at == m_end) {
            m_failed = true;
            return false;
        }
        if (m_end - m_at >= 8) {
            m_buffer = 0;
            for (int i = 7; i >= 0; --i)
                m_buffer = m_buffer << 8 | m_at[i];
            m_at += 8;
            m_used = 64;
            return true;
        }
        m_buffer = *m_at++;
        m_used = 8;
        return true;
    }

    const unsigned char* m_at;
    const unsigned char* m_end;
    std::uint64_t m_buffer = 0;
    unsigned m_used = 0;
    bool m_failed = false;
};

// The bits the gaps take with each of the parameters ks, in one pass over
// the gaps.
template <std::size_t N>
void riceBits(const std::uint64_t* positions, std::size_t count, const unsigned (&ks)[N],
              std::size_t used, std::uint64_t (&bits)[N])
{
    for (std::size_t j = 0; j < used; ++j)
        bits[j] = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint64_t gap = positions[i] - positions[i - 1] - 1;
        for (std::size_t j = 0; j < used; ++j) {
            const std::uint64_t quotient = gap >> ks[j];
            bits[j] += quotient >= EscapeOnes ? EscapeOnes + 64 : quotient + 1 + ks[j];
        }
    }
}

} // namespace

void TrigramBlockWriter::start(std::uint64_t firstKey)
{
    m_size = 0;
    m_firstKey = firstKey;
    m_lastKey = firstKey;
}

char* TrigramBlockWriter::room(std::size_t bytes)
{
    if (m_bytes.size() < m_size + bytes)
        m_bytes.resize(std::max(m_bytes.size() * 2, m_size + bytes));
    return m_bytes.data() + m_size;
}

void TrigramBlockWriter::add(std::uint64_t key, const std::uint64_t* positions, std::size_t count,
                             unsigned grain)
{
    if (m_size == 0)
        m_lastKey = m_firstKey;
    char* at = room(3 * VarintBytes);
    putVarint(at, key - m_lastKey);
    m_lastKey = key;
    putVarint(at, std::uint64_t(count) << 4 | std::min(grain, MaxGrain));
    putVarint(at, positions[0]);
    m_size = std::size_t(at - m_bytes.data());
    if (count < 2)
        return;
    // The parameter near log2 of the mean gap, or of the median gap of a
    // sample (a few far gaps raise the mean of a list that is dense
    // elsewhere), and their neighbours: the one that takes the fewest bits.
    const auto log2Of = [](std::uint64_t gap) {
        return gap > 0 ? std::min(unsigned(std::bit_width(gap)) - 1, MaxK) : 0u;
    };
    const std::uint64_t spread = positions[count - 1] - positions[0] - (count - 1);
    unsigned ks[6] = {log2Of(spread / (count - 1))};
    std::size_t tried = 1;
    // A short list is written as the mean says: trying others costs more
    // than the few bits they could save.
    if (count > ShortList) {
        std::uint64_t sample[SampledGaps];
        const std::size_t sampled = std::min<std::size_t>(SampledGaps, count - 1);
        for (std::size_t i = 0; i < sampled; ++i) {
            const std::size_t at = 1 + i * (count - 1) / sampled;
            sample[i] = positions[at] - positions[at - 1] - 1;
        }
        std::nth_element(sample, sample + sampled / 2, sample + sampled);
        for (const unsigned guess : {ks[0], log2Of(sample[sampled / 2])}) {
            for (const unsigned other :
                 {guess > 0 ? guess - 1 : guess, guess, std::min(guess + 1, MaxK)}) {
                if (std::find(ks, ks + tried, other) == ks + tried)
                    ks[tried++] = other;
            }
        }
    }
    std::uint64_t sizes[6];
    riceBits(positions, count, ks, tried, sizes);
    // The first of the fewest: the mean's parameter wins a tie.
    const std::size_t chosen = std::size_t(std::min_element(sizes, sizes + tried) - sizes);
    const unsigned k = ks[chosen];
    const std::uint64_t best = sizes[chosen];
    const std::uint64_t bitBytes = (best + 7) / 8;
    at = room(1 + VarintBytes + std::size_t(bitBytes) + sizeof(std::uint64_t));
    *at++ = char(k);
    putVarint(at, bitBytes);
    BitWriter bits(at);
    const std::uint64_t low = k == 0 ? 0 : (std::uint64_t(1) << k) - 1;
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint64_t gap = positions[i] - positions[i - 1] - 1;
        const std::uint64_t quotient = gap >> k;
        if (quotient >= EscapeOnes) {
            bits.put((std::uint64_t(1) << EscapeOnes) - 1, EscapeOnes);
            bits.put64(gap);
            continue;
        }
        bits.put((std::uint64_t(1) << quotient) - 1, unsigned(quotient) + 1);
        if (k > 0)
            bits.put(gap & low, k);
    }
    bits.flush();
    m_size = std::size_t(at - m_bytes.data());
}

std::string TrigramBlockWriter::take()
{
    // A copy of the bytes alone: the room made as the block grew may be
    // nearly as large again, and stays for the next block.
    std::string bytes(m_bytes.data(), m_size);
    m_size = 0;
    return bytes;
}

TrigramBlockReader::TrigramBlockReader(const unsigned char* data, std::size_t size,
                                       std::uint64_t firstKey)
    : m_at(data), m_end(data + size), m_key(firstKey)
{}

bool TrigramBlockReader::next()
{
    if (m_failed || m_at == m_end)
        return false;
    std::uint64_t delta = 0;
    std::uint64_t header = 0;
    if (!getVarint(m_at, m_end, delta) || !getVarint(m_at, m_end, header) ||
        !getVarint(m_at, m_end, m_first) || (m_started && delta == 0) ||
        delta > ~std::uint64_t(0) - m_key || (header >> 4) == 0) {
        m_failed = true;
        return false;
    }
    m_started = true;
    m_key += delta;
    m_count = std::size_t(header >> 4);
    m_grain = unsigned(header & 15);
    m_bits = nullptr;
    m_bitBytes = 0;
    m_k = 0;
    if (m_count >= 2) {
        std::uint64_t length = 0;
        if (m_at == m_end) {
            m_failed = true;
            return false;
        }
        m_k = *m_at++;
        if (m_k > MaxK || !getVarint(m_at, m_end, length) || length > std::uint64_t(m_end - m_at)) {
            m_failed = true;
            return false;
        }
        m_bits = m_at;
        m_bitBytes = std::size_t(length);
        m_at += length;
    }
    return true;
}

bool TrigramBlockReader::positions(std::vector<std::uint64_t>& out, std::uint64_t base) const
{
    std::uint64_t position = m_first;
    out.push_back(base + position);
    if (m_count < 2)
        return true;
    // Each gap takes at least one bit: a count the bytes cannot hold is
    // damage, and is not reserved for.
    if (m_count - 1 > m_bitBytes * 8)
        return false;
    out.reserve(out.size() + m_count - 1);
    BitReader bits(m_bits, m_bitBytes);
    for (std::size_t i = 1; i < m_count; ++i) {
        const unsigned quotient = bits.ones(EscapeOnes);
        std::uint64_t gap = 0;
        if (quotient >= EscapeOnes) {
            // Whole 64 bits, the low half first.
            gap = bits.bits(32);
            gap |= bits.bits(32) << 32;
        } else {
            gap = bits.bits(m_k) | std::uint64_t(quotient) << m_k;
        }
        if (bits.failed() || gap >= ~std::uint64_t(0) - position)
            return false;
        position += gap + 1;
        out.push_back(base + position);
    }
    return !bits.failed();
}

} // namespace hmr
