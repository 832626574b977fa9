#include "text/LiteralPairScan.h"

#include "text/WideBytes.h"

#include <cstring>

namespace hmr {
namespace {

// Where the two bytes of literal to look for start: the last two of its
// character of two bytes or more with the highest code point; in a literal
// of ASCII alone, its last two.
std::size_t pairOffset(std::string_view literal)
{
    std::size_t best = 0;
    unsigned bestLead = 0;
    for (std::size_t at = 0; at < literal.size();) {
        const auto lead = static_cast<unsigned char>(literal[at]);
        std::size_t length = 1;
        while (at + length < literal.size() &&
               (static_cast<unsigned char>(literal[at + length]) & 0xC0) == 0x80)
            ++length;
        // Compared by the lead and the bytes after it: the higher code
        // point, among characters of as many bytes.
        unsigned key = lead << 16;
        if (length >= 2)
            key |= unsigned(static_cast<unsigned char>(literal[at + 1])) << 8 |
                   static_cast<unsigned char>(literal[at + length - 1]);
        if (length >= 2 && key > bestLead) {
            bestLead = key;
            best = at + length - 2;
        }
        at += length;
    }
    if (bestLead == 0) // ASCII alone: its last two bytes
        best = literal.size() - 2;
    return best;
}

#if HMR_WIDE_FLAGS
wide::WideSwitch wideFlags;
#endif

} // namespace

LiteralPairScan::LiteralPairScan(const std::vector<std::string_view>& literals)
{
    m_literals.reserve(literals.size());
    for (const std::string_view literal : literals)
        m_literals.push_back({std::string(literal), pairOffset(literal)});
}

void LiteralPairScan::allowWideFlags(bool allow)
{
#if HMR_WIDE_FLAGS
    wideFlags.allow(allow);
#else
    (void)allow;
#endif
}

namespace {

using Literal = LiteralPairScan::Literal;

// Whether literal stands in text with its two bytes at pair.
inline bool heldAt(const Literal& literal, std::string_view text, std::size_t pair)
{
    if (pair < literal.offset)
        return false;
    const std::size_t start = pair - literal.offset;
    return text.size() - start >= literal.text.size() &&
           std::memcmp(text.data() + start, literal.text.data(), literal.text.size()) == 0;
}

// Each place from from on where some literal's two bytes stand, one by one.
bool foundFrom(const std::vector<Literal>& literals, std::string_view text, std::size_t from)
{
    for (std::size_t at = from; at + 1 < text.size(); ++at) {
        for (const Literal& literal : literals) {
            if (text[at] == literal.text[literal.offset] &&
                text[at + 1] == literal.text[literal.offset + 1] && heldAt(literal, text, at))
                return true;
        }
    }
    return false;
}

#if HMR_WIDE_FLAGS
// The places of each run of 32 bytes compared at once, with the byte after
// the run; the last places one by one.
__attribute__((target("avx2"))) bool foundWide(const std::vector<Literal>& literals,
                                               std::string_view text)
{
    const std::size_t count = literals.size();
    __m256i first[LiteralPairScan::MostLiterals];
    __m256i second[LiteralPairScan::MostLiterals];
    for (std::size_t i = 0; i < count; ++i) {
        const Literal& literal = literals[i];
        first[i] = _mm256_set1_epi8(literal.text[literal.offset]);
        second[i] = _mm256_set1_epi8(literal.text[literal.offset + 1]);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    for (; text.size() - at >= 33; at += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1));
        for (std::size_t i = 0; i < count; ++i) {
            auto places = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
                _mm256_cmpeq_epi8(v, first[i]), _mm256_cmpeq_epi8(next, second[i]))));
            for (; places != 0; places &= places - 1) {
                if (heldAt(literals[i], text, at + std::size_t(__builtin_ctz(places))))
                    return true;
            }
        }
    }
    return foundFrom(literals, text, at);
}
#endif

} // namespace

bool LiteralPairScan::foundIn(std::string_view text) const
{
#if HMR_WIDE_FLAGS
    if (wideFlags.use() && m_literals.size() <= MostLiterals)
        return foundWide(m_literals, text);
#endif
    for (const Literal& literal : m_literals) {
        if (memmem(text.data(), text.size(), literal.text.data(), literal.text.size()))
            return true;
    }
    return false;
}

} // namespace hmr
