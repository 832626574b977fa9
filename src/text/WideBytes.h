#pragma once

// What the byte scans share to flag bytes 32 at a time with AVX2, where the
// processor has it.
#if defined(__x86_64__) && defined(__GNUC__)
#define HMR_WIDE_FLAGS 1
#include <immintrin.h>
#else
#define HMR_WIDE_FLAGS 0
#endif

#include <atomic>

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
#endif

} // namespace hmr::wide
