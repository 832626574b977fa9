#include "text/FoldTriggerScan.h"

#include "text/TextFolding.h"
#include "text/Utf8.h"
#include "text/WideBytes.h"

#include <algorithm>

namespace hmr {

void FoldTriggerScan::add(const std::vector<char32_t>& chars)
{
    for (const char32_t c : chars) {
        if (c <= 0xFFFF) // every lead of four bytes is flagged
            m_plane[c >> 6] |= std::uint64_t(1) << (c & 63);
    }
}

void FoldTriggerScan::add(const FoldTriggerScan& other)
{
    for (std::size_t block = 0; block < m_plane.size(); ++block)
        m_plane[block] |= other.m_plane[block];
}

void FoldTriggerScan::prepare()
{
    WideTables& t = m_wide;
    t = WideTables();
    const auto addByte = [&t](unsigned byte) {
        unsigned char* table = byte < 0x80 ? t.asciiLow : t.leadLow;
        table[byte & 0x0F] = static_cast<unsigned char>(table[byte & 0x0F] | 1 << (byte >> 4 & 7));
    };
    // Each block of 64 characters shares its bytes but the last.
    for (std::size_t block = 0; block < m_plane.size(); ++block) {
        const std::uint64_t bits = m_plane[block];
        if (bits == 0)
            continue;
        const auto c = char32_t(block << 6);
        if (c < 0x80) {
            for (unsigned byte = 0; byte < 64; ++byte) {
                if (bits >> byte & 1)
                    addByte(unsigned(c) | byte);
            }
            continue;
        }
        if (c < 0x800) {
            addByte(0xC0 | unsigned(c >> 6));
            continue;
        }
        const unsigned lead = c >> 12;
        const auto second = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        // A lead without characters of the set takes only a second byte of
        // 0, which is never one; likewise a third byte after E3 and EF.
        if (t.lowest[lead] == 0) {
            t.lowest[lead] = second;
        } else {
            const unsigned highest = std::max<unsigned>(t.lowest[lead] + t.span[lead], second);
            t.span[lead] = static_cast<unsigned char>(highest - t.lowest[lead]);
        }
        if (lead != 0x3 && lead != 0xF)
            continue;
        const int which = lead == 0xF ? 1 : 0;
        const unsigned index = second & 0x1F;
        unsigned char& lowest = t.thirdLowest[which][index >> 4][index & 0x0F];
        unsigned char& span = t.thirdSpan[which][index >> 4][index & 0x0F];
        unsigned first = 0x80 | unsigned(__builtin_ctzll(bits));
        unsigned last = 0x80 | unsigned(63 - __builtin_clzll(bits));
        if (lowest != 0) {
            first = std::min<unsigned>(first, lowest);
            last = std::max<unsigned>(last, lowest + span);
        }
        lowest = static_cast<unsigned char>(first);
        span = static_cast<unsigned char>(last - first);
    }
    for (unsigned byte = 0xF0; byte <= 0xF4; ++byte)
        addByte(byte);
    for (unsigned high = 0; high < 16; ++high)
        t.highBit[high] = static_cast<unsigned char>(1 << (high & 7));
}

// Whether the character at at, a byte that may start one of the set, is
// one: a bad sequence or a character beyond the plane is taken as one.
inline bool FoldTriggerScan::foundAt(const unsigned char* bytes, std::size_t size,
                                     std::size_t at) const
{
    const unsigned char lead = bytes[at];
    if (lead < 0x80)
        return (m_plane[lead >> 6] >> (lead & 63) & 1) != 0;
    if (lead < 0xC2 || lead >= 0xF0)
        return true;
    const std::size_t length = lead < 0xE0 ? 2 : 3;
    if (size - at < length)
        return true;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[at + i] & 0xC0) != 0x80)
            return true;
        c = c << 6 | (bytes[at + i] & 0x3F);
    }
    if (length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)))
        return true;
    return (m_plane[c >> 6] >> (c & 63) & 1) != 0;
}

#if HMR_WIDE_FLAGS
namespace {

using wide::twice;

wide::WideSwitch wideFlags;

// For each of chunks runs of 32 bytes from bytes, a bit for each byte where
// a character of the set may start; the two bytes after each run are read as
// well. A byte is looked up by its two halves: the table of its low half
// gives a bit for each high half with which it is in the set.
__attribute__((target("avx2"))) void flagChunks(const unsigned char* bytes, std::size_t chunks,
                                                const FoldTriggerScan::WideTables& tables,
                                                std::uint32_t* flags)
{
    const __m256i asciiLow = twice(tables.asciiLow);
    const __m256i leadLow = twice(tables.leadLow);
    const __m256i highBit = twice(tables.highBit);
    const __m256i lowest = twice(tables.lowest);
    const __m256i span = twice(tables.span);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i highNibbleE = _mm256_set1_epi8(char(0xE0));
    const __m256i highNibbles = _mm256_set1_epi8(char(0xF0));
    const __m256i e3Lowest0 = twice(tables.thirdLowest[0][0]);
    const __m256i e3Lowest1 = twice(tables.thirdLowest[0][1]);
    const __m256i e3Span0 = twice(tables.thirdSpan[0][0]);
    const __m256i e3Span1 = twice(tables.thirdSpan[0][1]);
    const __m256i efLowest0 = twice(tables.thirdLowest[1][0]);
    const __m256i efLowest1 = twice(tables.thirdLowest[1][1]);
    const __m256i efSpan0 = twice(tables.thirdSpan[1][0]);
    const __m256i efSpan1 = twice(tables.thirdSpan[1][1]);
    const __m256i leadE3 = _mm256_set1_epi8(char(0xE3));
    const __m256i leadEf = _mm256_set1_epi8(char(0xEF));
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t i = 0; i < chunks; ++i) {
        const unsigned char* at = bytes + 32 * i;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i seconds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i thirds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
        const __m256i low = _mm256_and_si256(v, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        const __m256i lowBits = _mm256_blendv_epi8(_mm256_shuffle_epi8(asciiLow, low),
                                                   _mm256_shuffle_epi8(leadLow, low), v);
        const __m256i member = _mm256_and_si256(lowBits, _mm256_shuffle_epi8(highBit, high));
        const __m256i notMember = _mm256_cmpeq_epi8(member, zero);
        // Three-byte leads by their low half, each with its range of second
        // bytes.
        const __m256i isThreeByteLead =
            _mm256_cmpeq_epi8(_mm256_and_si256(v, highNibbles), highNibbleE);
        const __m256i above = _mm256_sub_epi8(seconds, _mm256_shuffle_epi8(lowest, low));
        const __m256i over = _mm256_subs_epu8(above, _mm256_shuffle_epi8(span, low));
        __m256i threeBytes = _mm256_and_si256(isThreeByteLead, _mm256_cmpeq_epi8(over, zero));
        // After E3 and EF, by the third byte as well: by the second byte's
        // low half, in one table or the other by its bit 4 (moved to bit 7).
        const __m256i secondLow = _mm256_and_si256(seconds, nibble);
        const __m256i byBit4 = _mm256_slli_epi16(seconds, 3);
        const __m256i isEf = _mm256_cmpeq_epi8(v, leadEf);
        const __m256i isE3 = _mm256_cmpeq_epi8(v, leadE3);
        const __m256i thirdLowest = _mm256_blendv_epi8(
            _mm256_blendv_epi8(_mm256_shuffle_epi8(e3Lowest0, secondLow),
                               _mm256_shuffle_epi8(e3Lowest1, secondLow), byBit4),
            _mm256_blendv_epi8(_mm256_shuffle_epi8(efLowest0, secondLow),
                               _mm256_shuffle_epi8(efLowest1, secondLow), byBit4),
            isEf);
        const __m256i thirdSpan =
            _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_shuffle_epi8(e3Span0, secondLow),
                                                  _mm256_shuffle_epi8(e3Span1, secondLow), byBit4),
                               _mm256_blendv_epi8(_mm256_shuffle_epi8(efSpan0, secondLow),
                                                  _mm256_shuffle_epi8(efSpan1, secondLow), byBit4),
                               isEf);
        const __m256i thirdOver = _mm256_subs_epu8(_mm256_sub_epi8(thirds, thirdLowest), thirdSpan);
        const __m256i byThird = _mm256_or_si256(isE3, isEf);
        threeBytes = _mm256_and_si256(
            threeBytes, _mm256_or_si256(_mm256_xor_si256(byThird, _mm256_set1_epi8(-1)),
                                        _mm256_cmpeq_epi8(thirdOver, zero)));
        flags[i] = ~std::uint32_t(_mm256_movemask_epi8(notMember)) |
                   std::uint32_t(_mm256_movemask_epi8(threeBytes));
    }
}

} // namespace
#endif

void FoldTriggerScan::allowWideFlags(bool allow)
{
#if HMR_WIDE_FLAGS
    wideFlags.allow(allow);
#else
    (void)allow;
#endif
}

std::size_t FoldTriggerScan::find(std::string_view text, std::size_t from) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = from;
#if HMR_WIDE_FLAGS
    if (wideFlags.use()) {
        // Runs of up to 4 chunks of 32 bytes: a search stops at the first
        // character found, and most end early. A flagged byte is told
        // exactly by its character.
        const std::size_t found = wide::FirstFlagged<4>(
            bytes, size, at,
            [this](const unsigned char* run, std::size_t chunks, std::uint32_t* flags) {
                flagChunks(run, chunks, m_wide, flags);
            },
            [&](std::size_t unit) { return foundAt(bytes, size, unit); });
        return found < size ? found : std::string_view::npos;
    }
#endif
    for (; at < size; ++at) {
        const unsigned char byte = bytes[at];
        if ((byte & 0xC0) != 0x80 && foundAt(bytes, size, at))
            return at;
    }
    return std::string_view::npos;
}

namespace {

// Two segments to fold at most this many bytes apart are folded as one, with
// the text between them: folding text cut where folding never joins gives
// the same whole.
constexpr std::size_t JoinedGap = 32;

} // namespace

// Each character found is folded with its segment: from the character at
// or before it that folding never joins with what precedes it to the next
// such character after it. The text up to there is copied as it stands.
// Each segment starts at the start of a sequence (a lead byte, or the end of
// the segment before), where the text's bad sequences are read as they are
// in the whole.
std::string_view FoldTriggerScan::foldAround(std::string_view text, std::string& buffer) const
{
    std::size_t found = find(text, 0);
    if (found == std::string_view::npos)
        return text;
    buffer.clear();
    std::string folded;
    std::size_t copied = 0; // the text before it is in buffer
    std::size_t start = 0;  // the text to fold next, up to end
    std::size_t end = 0;
    const auto flush = [&] {
        buffer.append(text.data() + copied, start - copied);
        buffer.append(FoldForLike(text.substr(start, end - start), folded));
        copied = end;
    };
    bool pending = false;
    while (found != std::string_view::npos) {
        std::size_t from = found;
        while (from > end && !FoldsApartAt(text, from)) {
            do {
                --from;
            } while (from > end && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80);
        }
        if (!pending) {
            start = from;
            pending = true;
        } else if (from - end > JoinedGap) {
            flush();
            start = from;
        }
        end = found;
        utf8::Next(text, end);
        while (end < text.size() && !FoldsApartAt(text, end))
            utf8::Next(text, end);
        found = end < text.size() ? find(text, end) : std::string_view::npos;
    }
    flush();
    buffer.append(text.data() + copied, text.size() - copied);
    return buffer;
}

} // namespace hmr
