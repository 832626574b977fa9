#include "text/AsciiRunFilter.h"

#include "text/TextFolding.h"
#include "text/Utf8.h"
#include "text/WideBytes.h"

#include <algorithm>
#include <string>

namespace hmr {
namespace {

// The code points up to U+10FFFF, a bit each.
constexpr std::size_t CodePointWords = 0x110000 / 64;

} // namespace

AsciiRunFilter::AsciiRunFilter(std::string_view run,
                               const std::vector<std::vector<char32_t>>& forms,
                               const std::vector<char32_t>& vanishing)
    : m_lastBit(std::uint64_t(1) << (run.size() - 1)), m_others(CodePointWords, 0)
{
    const auto add = [this](char32_t c) {
        if (c < 0x110000)
            m_others[c >> 6] |= std::uint64_t(1) << (c & 63);
    };
    for (const char32_t c : vanishing)
        add(c);
    for (std::size_t i = 0; i < run.size(); ++i) {
        for (const char32_t form : forms[i]) {
            if (form < 0x80) {
                m_masks[form] |= std::uint64_t(1) << i;
                continue;
            }
            add(form);
            // A form that folds to ASCII alone (Ｗ, ｗ, K; Ⅲ to iii, ㎽ to
            // mw) is read as its folded characters are.
            std::string raw;
            utf8::Append(raw, form);
            std::string buffer;
            const std::string_view folded = FoldForLike(raw, buffer);
            if (!folded.empty() && std::all_of(folded.begin(), folded.end(), [](char byte) {
                    return static_cast<unsigned char>(byte) < 0x80;
                }))
                m_alike.push_back({form, std::string(folded)});
        }
    }
    std::sort(m_alike.begin(), m_alike.end(),
              [](const Alike& a, const Alike& b) { return a.c < b.c; });
    m_alike.erase(std::unique(m_alike.begin(), m_alike.end(),
                              [](const Alike& a, const Alike& b) { return a.c == b.c; }),
                  m_alike.end());
    listStarts();
}

void AsciiRunFilter::listStarts()
{
    // The lead bytes of the other forms: those of two and of four bytes as
    // a whole, those of three bytes each with the range of second bytes its
    // forms take. A lead without other forms takes only a second byte of 0,
    // which is never one.
    WideTables& t = m_wide;
    bool twoByteLeads = false;
    bool fourByteLeads = false;
    unsigned char lowest[16];
    unsigned char highest[16];
    std::fill(std::begin(lowest), std::end(lowest), 0xFF);
    std::fill(std::begin(highest), std::end(highest), 0x00);
    for (std::size_t word = 0; word < m_others.size(); ++word) {
        if (m_others[word] == 0)
            continue;
        const auto c = char32_t(word << 6); // the block of 64 shares its leading bytes
        if (c < 0x800) {
            twoByteLeads = true;
        } else if (c < 0x10000) {
            const unsigned lead = c >> 12;
            const auto second = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            lowest[lead] = std::min(lowest[lead], second);
            highest[lead] = std::max(highest[lead], second);
        } else {
            fourByteLeads = true;
        }
    }
    for (unsigned lead = 0; lead < 16; ++lead) {
        if (lowest[lead] <= highest[lead]) {
            t.lowest[lead] = lowest[lead];
            t.span[lead] = static_cast<unsigned char>(highest[lead] - lowest[lead]);
        }
    }

    const auto addByte = [&t](unsigned byte) {
        unsigned char* table = byte < 0x80 ? t.asciiLow : t.leadLow;
        table[byte & 0x0F] = static_cast<unsigned char>(table[byte & 0x0F] | 1 << (byte >> 4 & 7));
    };
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        if (m_masks[byte] != 0)
            addByte(byte);
    }
    for (unsigned byte = 0xC2; twoByteLeads && byte <= 0xDF; ++byte)
        addByte(byte);
    for (unsigned byte = 0xF0; fourByteLeads && byte <= 0xF4; ++byte)
        addByte(byte);
    for (unsigned high = 0; high < 16; ++high)
        t.highBit[high] = static_cast<unsigned char>(1 << (high & 7));
    // Japanese text is full of the full-width and half-width forms of
    // U+FF00 to U+FFEF (EF BC to EF BF), few of which are forms of the run:
    // after EF, each second byte takes the range of third bytes its forms
    // take (none: only a third byte of 0, which is never one).
    for (unsigned second = 0x80; second <= 0xBF; ++second) {
        const std::uint64_t thirds = m_others[0xF000 >> 6 | (second & 0x3F)];
        if (thirds == 0)
            continue;
        const int lowest = __builtin_ctzll(thirds);
        const int highest = 63 - __builtin_clzll(thirds);
        const unsigned table = second >> 4 & 1;
        t.efLowest[table][second & 0x0F] = static_cast<unsigned char>(0x80 | lowest);
        t.efSpan[table][second & 0x0F] = static_cast<unsigned char>(highest - lowest);
    }
}

#if HMR_WIDE_FLAGS
namespace {

using wide::twice;

wide::WideSwitch wideFlags;

// For each of chunks runs of 32 bytes from bytes, a bit for each byte where
// a unit may start that the scan must read: the run's ASCII forms and the
// lead bytes of its other forms (those of three bytes by the range of their
// second byte, and after EF by their third byte too). The two bytes after
// each run are read as well. A byte is looked up by its two halves: the
// table of its low half gives a bit for each high half with which it is in
// the set.
__attribute__((target("avx2"))) void flagChunks(const unsigned char* bytes, std::size_t chunks,
                                                const AsciiRunFilter::WideTables& tables,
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
    const __m256i efLowest0 = twice(tables.efLowest[0]);
    const __m256i efLowest1 = twice(tables.efLowest[1]);
    const __m256i efSpan0 = twice(tables.efSpan[0]);
    const __m256i efSpan1 = twice(tables.efSpan[1]);
    const __m256i leadEf = _mm256_set1_epi8(char(0xEF));
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t i = 0; i < chunks; ++i) {
        const unsigned char* at = bytes + 32 * i;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i seconds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i low = _mm256_and_si256(v, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        // ASCII bytes (high bit clear) in the ASCII table, the others in the
        // table of lead bytes.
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
        // After EF, by the third byte as well: by the second byte's low
        // half, in one table or the other by its bit 4 (moved to bit 7).
        const __m256i thirds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
        const __m256i secondLow = _mm256_and_si256(seconds, nibble);
        const __m256i byBit4 = _mm256_slli_epi16(seconds, 3);
        const __m256i thirdLowest =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(efLowest0, secondLow),
                               _mm256_shuffle_epi8(efLowest1, secondLow), byBit4);
        const __m256i thirdSpan =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(efSpan0, secondLow),
                               _mm256_shuffle_epi8(efSpan1, secondLow), byBit4);
        const __m256i thirdOver = _mm256_subs_epu8(_mm256_sub_epi8(thirds, thirdLowest), thirdSpan);
        const __m256i notEf = _mm256_xor_si256(_mm256_cmpeq_epi8(v, leadEf), _mm256_set1_epi8(-1));
        threeBytes = _mm256_and_si256(threeBytes,
                                      _mm256_or_si256(notEf, _mm256_cmpeq_epi8(thirdOver, zero)));
        flags[i] = ~std::uint32_t(_mm256_movemask_epi8(notMember)) |
                   std::uint32_t(_mm256_movemask_epi8(threeBytes));
    }
}

} // namespace
#endif

// Reads the unit at at: an ASCII byte advances both Shift-And states, a
// multi-byte character is looked up in the other forms (one that folds to
// ASCII alone advances the state as its folded characters would, any other
// lets the text through) and clears the state of ASCII bytes alone.
// Continuation bytes are taken with their lead; a bad sequence ends at the
// first byte that is not one. A bad sequence reads as U+FFFD, none of the
// other forms, so whatever code point its bytes give here can only let a
// text through that then fails to match.
AsciiRunFilter::Step AsciiRunFilter::read(const unsigned char* bytes, std::size_t size,
                                          std::size_t at, Scan& scan) const
{
    if (at != scan.next)
        scan.state = scan.ascii = 0; // what came between took no part in the run
    const unsigned char byte = bytes[at];
    if (byte < 0x80) {
        const std::uint64_t mask = m_masks[byte];
        scan.state = (scan.state << 1 | 1) & mask;
        scan.ascii = (scan.ascii << 1 | 1) & mask;
        scan.next = at + 1;
        if (scan.ascii & m_lastBit) {
            const std::string_view text(reinterpret_cast<const char*>(bytes), size);
            return FoldsApartAt(text, at + 1) ? Step::Yes : Step::Maybe;
        }
        return scan.state & m_lastBit ? Step::Maybe : Step::On;
    }
    const std::uint64_t before = scan.state;
    scan.state = scan.ascii = 0;
    std::size_t next = at + 1;
    scan.next = next;
    if (byte < 0xC0)
        return Step::On; // a stray continuation byte
    const std::size_t length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t c = byte & (0x7F >> length);
    while (next < size && next - at < length && (bytes[next] & 0xC0) == 0x80)
        c = c << 6 | (bytes[next++] & 0x3F);
    scan.next = next;
    if (next - at != length || c >= 0x110000 || (m_others[c >> 6] >> (c & 63) & 1) == 0)
        return Step::On;
    const auto alike =
        std::lower_bound(m_alike.begin(), m_alike.end(), c,
                         [](const Alike& entry, char32_t value) { return entry.c < value; });
    if (alike == m_alike.end() || alike->c != c)
        return Step::Maybe; // it folds to more than ASCII, or to nothing
    scan.state = before;
    for (const char folded : alike->folded) {
        scan.state = (scan.state << 1 | 1) & m_masks[static_cast<unsigned char>(folded)];
        if (scan.state & m_lastBit)
            return Step::Maybe;
    }
    return Step::On;
}

// Whether a whole character of three bytes starts at at that is none of
// the other forms: it clears the run, as every unit the scan passes over
// does. Flagged by its first two bytes, it is told by its third here.
inline bool AsciiRunFilter::isPlainThreeBytes(const unsigned char* bytes, std::size_t size,
                                              std::size_t at) const
{
    const unsigned char lead = bytes[at];
    if ((lead & 0xF0) != 0xE0 || size - at < 3 || (bytes[at + 1] & 0xC0) != 0x80 ||
        (bytes[at + 2] & 0xC0) != 0x80)
        return false;
    const char32_t c =
        char32_t(lead & 0x0F) << 12 | char32_t(bytes[at + 1] & 0x3F) << 6 | (bytes[at + 2] & 0x3F);
    return (m_others[c >> 6] >> (c & 63) & 1) == 0;
}

void AsciiRunFilter::allowWideFlags(bool allow)
{
#if HMR_WIDE_FLAGS
    wideFlags.allow(allow);
#else
    (void)allow;
#endif
}

// Only the units that may matter are read: found 32 bytes at a time where
// the processor can, the last bytes one by one.
AsciiRunFilter::Found AsciiRunFilter::find(std::string_view text) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    Scan scan;
    std::size_t at = 0;
#if HMR_WIDE_FLAGS
    if (wideFlags.use()) {
        // Runs of up to 64 chunks of 32 bytes; a zero byte is never
        // flagged, nor is a lead followed by one a form.
        Found found = Found::No;
        wide::FirstFlagged<64>(
            bytes, size, at,
            [this](const unsigned char* run, std::size_t chunks, std::uint32_t* flags) {
                flagChunks(run, chunks, m_wide, flags);
            },
            [&](std::size_t unit) {
                if (unit < scan.next || isPlainThreeBytes(bytes, size, unit))
                    return false; // inside a character read already, or one that clears the run
                const Step step = read(bytes, size, unit, scan);
                if (step == Step::On)
                    return false;
                found = step == Step::Yes ? Found::Yes : Found::Maybe;
                return true;
            });
        return found;
    }
#endif
    // One character after another: ASCII bytes that are no form of the
    // run's, and whole three-byte characters that are none of the other
    // forms (most of Japanese text), are passed over, which clears the run.
    while (at < size) {
        const unsigned char byte = bytes[at];
        if (byte < 0x80 ? m_masks[byte] == 0 : byte < 0xC0) {
            ++at; // or a stray continuation byte
            continue;
        }
        if (isPlainThreeBytes(bytes, size, at)) {
            at += 3;
            continue;
        }
        const Step step = read(bytes, size, at, scan);
        if (step != Step::On)
            return step == Step::Yes ? Found::Yes : Found::Maybe;
        at = scan.next;
    }
    return Found::No;
}

} // namespace hmr
