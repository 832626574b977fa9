#pragma once

// What the byte scans share to flag bytes 32 at a time with AVX2, where the
// processor has it.
#if defined(__x86_64__) && defined(__GNUC__)
#define HMR_WIDE_FLAGS 1
#include <immintrin.h>
#else
#define HMR_WIDE_FLAGS 0
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace hmr::wide {

#if HMR_WIDE_FLAGS
// Whether a scan uses AVX2: the processor has it and the scan's tests have
// not turned it off to check the byte-by-byte path.
class WideSwitch
{
public:
    bool use() const
    {
        static const bool have = __builtin_cpu_supports("avx2");
        return have && m_allowed.load(std::memory_order_relaxed);
    }
    void allow(bool allowed) { m_allowed.store(allowed, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_allowed{true};
};

// A table of 16 bytes in both halves of a register, for byte lookups.
__attribute__((target("avx2"))) inline __m256i twice(const unsigned char (&table)[16])
{
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    return _mm256_broadcastsi128_si256(half);
}

// Walks bytes[at, size) in runs of up to Chunks chunks of 32 bytes, each run
// flagged by flag(run, chunks, flags), which reads the two bytes after each
// chunk too: the last bytes (one to 33 of them) are copied into zeros first
// and the flags past the text cleared. Offers each flagged place to stop in
// order and returns the first it takes, or size.
template <std::size_t Chunks, class Flag, class Stop>
std::size_t FirstFlagged(const unsigned char* bytes, std::size_t size, std::size_t at,
                         const Flag& flag, const Stop& stop)
{
    std::uint32_t flags[Chunks + 1];
    while (at < size) {
        const std::size_t whole = size - at >= 34 ? std::min(Chunks, (size - at - 2) / 32) : 0;
        flag(bytes + at, whole, flags);
        std::size_t chunks = whole;
        if (whole < Chunks) {
            unsigned char last[2 * 32 + 2] = {};
            const std::size_t left = size - at - 32 * whole;
            std::copy(bytes + at + 32 * whole, bytes + size, last);
            const std::size_t tail = (left + 31) / 32;
            flag(last, tail, flags + whole);
            chunks = whole + tail;
            if (left % 32 != 0)
                flags[chunks - 1] &= (std::uint32_t(1) << (left % 32)) - 1;
        }
        for (std::size_t i = 0; i < chunks; ++i) {
            for (std::uint32_t bits = flags[i]; bits != 0; bits &= bits - 1) {
                const std::size_t unit = at + 32 * i + std::size_t(__builtin_ctz(bits));
                if (stop(unit))
                    return unit;
            }
        }
        at = std::min(size, at + 32 * chunks);
    }
    return size;
}
#endif

} // namespace hmr::wide
