#pragma once

#include <cstdint>

namespace hmr::bench {

// A small, fast generator whose sequence is fixed by its seed on every
// platform (the standard distributions are not), so that an archive made
// with one seed is the same everywhere.
class Random
{
public:
    explicit Random(std::uint64_t seed)
    {
        for (auto& word : m_state)
            word = splitMix(seed);
    }

    std::uint64_t next()
    {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [0, n); n must be above 0.
    std::uint32_t below(std::uint32_t n)
    {
        return static_cast<std::uint32_t>(((next() >> 32) * std::uint64_t{n}) >> 32);
    }

    // Uniform in [low, high].
    std::uint32_t between(std::uint32_t low, std::uint32_t high)
    {
        return low + below(high - low + 1);
    }

    // True with the given chance in thousandths.
    bool chance(std::uint32_t perMille) { return below(1000) < perMille; }

    // Small values far more often than large ones: for picking the popular
    // entries of a list more often than the rest.
    std::uint32_t skewed(std::uint32_t n) { return below(below(n) + 1); }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t splitMix(std::uint64_t& x)
    {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t m_state[4];
};

} // namespace hmr::bench
