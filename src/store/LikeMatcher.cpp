#include "store/LikeMatcher.h"

#include "store/StoreError.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

namespace hmr {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// One instance for the process; ICU owns it and it is safe to share.
const icu::Normalizer2* folding()
{
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFKCCasefoldInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

void appendUtf8(std::string& out, char32_t c)
{
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(bytes), length, U8_MAX_LENGTH, UChar32(c), error);
    if (error) {
        length = 0;
        U8_APPEND_UNSAFE(bytes, length, UChar32(Replacement));
    }
    out.append(bytes, std::size_t(length));
}

// The next character of text, read leniently: a bad sequence reads as U+FFFD.
char32_t nextChar(std::string_view text, std::size_t& at)
{
    int32_t i = int32_t(at);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, int32_t(text.size()), c);
    at = std::size_t(i);
    return c < 0 ? Replacement : char32_t(c);
}

bool isValidUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        int32_t i = int32_t(at);
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, int32_t(text.size()), c);
        if (c < 0)
            return false;
        at = std::size_t(i);
    }
    return true;
}

std::string repairedUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t at = 0;
    while (at < text.size())
        appendUtf8(out, nextChar(text, at));
    return out;
}

// What folding does to each character of the Basic Multilingual Plane,
// worked out once from ICU. Folding may be done piece by piece between
// normalisation boundaries: a character that has a boundary before it never
// combines with what precedes it, so the text folds as the concatenation of
// its segments (such a character and the characters without a boundary that
// follow it), each folded on its own. A segment of one character folds to
// that character's own folded form, which the table holds; only the rare
// longer segments (a letter and its combining marks, Hangul jamo, half-width
// kana with a voiced mark) are left to ICU.
class FoldTable
{
public:
    enum Kind : std::uint8_t
    {
        Stays = 0,    // its own folded form
        Maps = 1,     // folds to the text at offset, length bytes
        Joins = 2,    // no boundary before it: joins the segment before it
        Surrogate = 3 // never a character of valid UTF-8
    };

    explicit FoldTable(const icu::Normalizer2& n)
    {
        for (char32_t c = 0; c <= 0xFFFF; ++c)
            setKind(c, kindFromIcu(n, c));
    }

    // Two bits a character, so that the whole plane's kinds (16 KB) stay in
    // the fastest cache while text is folded.
    Kind kind(char32_t c) const { return Kind(m_kinds[c >> 2] >> ((c & 3) * 2) & 3); }
    std::string_view mapping(char32_t c) const
    {
        const std::uint32_t entry = m_mappingOf[c];
        return std::string_view(m_mappings).substr(entry >> 8, entry & 0xFF);
    }

private:
    Kind kindFromIcu(const icu::Normalizer2& n, char32_t c)
    {
        if (c >= 0xD800 && c <= 0xDFFF)
            return Surrogate;
        if (!n.hasBoundaryBefore(UChar32(c)))
            return Joins;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString alone{UChar32(c)};
        const icu::UnicodeString folded = n.normalize(alone, status);
        if (U_FAILURE(status))
            return Joins; // left to ICU at every sight
        if (folded == alone)
            return Stays;
        std::string bytes;
        folded.toUTF8String(bytes);
        if (bytes.size() > 0xFF || m_mappings.size() > 0xFFFFFF)
            return Joins;
        m_mappingOf[c] = std::uint32_t(m_mappings.size()) << 8 | std::uint32_t(bytes.size());
        m_mappings += bytes;
        return Maps;
    }
    void setKind(char32_t c, Kind kind)
    {
        m_kinds[c >> 2] = std::uint8_t(m_kinds[c >> 2] | kind << ((c & 3) * 2));
    }

    std::uint8_t m_kinds[0x10000 / 4] = {};
    std::uint32_t m_mappingOf[0x10000] = {};
    std::string m_mappings;
};

const FoldTable* foldTable()
{
    // Built on first use, by whichever thread comes first; shared read-only.
    static const std::unique_ptr<FoldTable> table = [] {
        const icu::Normalizer2* n = folding();
        return n ? std::make_unique<FoldTable>(*n) : nullptr;
    }();
    return table.get();
}

// The character at at in text and its length in bytes, or a length of 0 when
// the bytes there are no valid UTF-8.
struct Decoded
{
    char32_t c;
    std::size_t length;
};

Decoded decodeAt(const unsigned char* bytes, std::size_t size, std::size_t at)
{
    const unsigned char lead = bytes[at];
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (size - at < 3 || (bytes[at + 1] & 0xC0) != 0x80 || (bytes[at + 2] & 0xC0) != 0x80)
            return {0, 0};
        const char32_t c = char32_t(lead & 0x0F) << 12 | char32_t(bytes[at + 1] & 0x3F) << 6 |
                           (bytes[at + 2] & 0x3F);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
            return {0, 0}; // overlong or a surrogate
        return {c, 3};
    }
    int32_t i = int32_t(at);
    UChar32 c = 0;
    U8_NEXT(bytes, i, int32_t(std::min<std::size_t>(size, INT32_MAX)), c);
    if (c < 0)
        return {0, 0};
    return {char32_t(c), std::size_t(i) - at};
}

// Folds text that is valid UTF-8 through the table, the segments of more
// than one character through ICU. False when the text holds bad UTF-8, which
// the caller then repairs.
bool foldByTable(const FoldTable& table, const icu::Normalizer2& n, std::string_view text,
                 std::string& out, bool& changed)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Characters that stay are not copied one by one: out holds the folded
    // text up to copied, and the text from copied to at is still to be
    // copied as it stands. Until the first change nothing is written.
    changed = false;
    std::size_t copied = 0;
    std::size_t segment = 0;    // where the current segment starts in text
    std::size_t segmentOut = 0; // where a segment that maps starts in out
    std::size_t at = 0;

    // out brought up to upTo of text (at or after copied).
    const auto flushTo = [&](std::size_t upTo) {
        if (changed) {
            out.append(text.data() + copied, upTo - copied);
        } else {
            out.assign(text.data(), upTo);
            changed = true;
        }
        copied = upTo;
    };
    const auto hasBoundary = [&](char32_t c) {
        return c <= 0xFFFF ? table.kind(c) != FoldTable::Joins
                           : bool(n.hasBoundaryBefore(UChar32(c)));
    };

    while (at < size) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80 && unsigned(lead - 'A') >= 26u) {
            segment = at++; // ASCII that stays: the most common case by far
            continue;
        }
        const Decoded d = decodeAt(bytes, size, at);
        if (d.length == 0)
            return false;
        const FoldTable::Kind kind = d.c <= 0xFFFF ? table.kind(d.c) : FoldTable::Joins;
        if (kind == FoldTable::Stays) {
            segment = at;
            at += d.length;
            continue;
        }
        if (kind == FoldTable::Maps) {
            flushTo(at);
            segment = at;
            segmentOut = out.size();
            out.append(table.mapping(d.c));
            at += d.length;
            copied = at;
            continue;
        }
        // A character that may join the segment before it, or one beyond
        // the plane: ICU folds the whole segment, up to the next boundary.
        const std::size_t from = d.c > 0xFFFF && hasBoundary(d.c) ? at : segment;
        std::size_t to = at + d.length;
        while (to < size) {
            const Decoded next = decodeAt(bytes, size, to);
            if (next.length == 0)
                return false;
            if (hasBoundary(next.c))
                break;
            to += next.length;
        }
        if (from >= copied || !changed)
            flushTo(from);
        else
            out.resize(segmentOut); // the segment's start mapped: fold it again whole
        UErrorCode status = U_ZERO_ERROR;
        icu::StringByteSink<std::string> sink(&out, int32_t(to - from));
        n.normalizeUTF8(0, icu::StringPiece(text.data() + from, int32_t(to - from)), sink, nullptr,
                        status);
        if (U_FAILURE(status))
            out.append(text.data() + from, to - from);
        segment = to;
        at = copied = to;
    }
    if (changed)
        out.append(text.data() + copied, size - copied);
    return true;
}

// For each character c that folding puts into the folded form of some other
// character r, decomposed: the pairs (c, r). A folded text that holds a
// character c without a canonical decomposition got it from a character of
// the raw text that is c itself or one of these r (composition never makes
// such a c, so c is in the decomposed folded forms of the raw characters).
// Worked out once, over every code point.
class FoldSources
{
public:
    FoldSources(const icu::Normalizer2& fold, const icu::Normalizer2& nfd)
    {
        for (UChar32 r = 0; r <= 0x10FFFF; ++r) {
            if (U_IS_SURROGATE(r) || (fold.isInert(r) && nfd.isInert(r)))
                continue; // folds to itself, decomposed or not
            UErrorCode status = U_ZERO_ERROR;
            const icu::UnicodeString folded = fold.normalize(icu::UnicodeString(r), status);
            const icu::UnicodeString decomposed = nfd.normalize(folded, status);
            if (U_FAILURE(status))
                continue;
            for (int32_t i = 0; i < decomposed.length();) {
                const UChar32 c = decomposed.char32At(i);
                i += U16_LENGTH(c);
                if (c != r)
                    m_pairs.emplace_back(char32_t(c), char32_t(r));
            }
        }
        std::sort(m_pairs.begin(), m_pairs.end());
        m_pairs.erase(std::unique(m_pairs.begin(), m_pairs.end()), m_pairs.end());
    }

    // The raw characters other than c whose folded forms may give c.
    std::vector<char32_t> sourcesOf(char32_t c) const
    {
        std::vector<char32_t> sources;
        auto it =
            std::lower_bound(m_pairs.begin(), m_pairs.end(), std::pair<char32_t, char32_t>(c, 0));
        for (; it != m_pairs.end() && it->first == c; ++it)
            sources.push_back(it->second);
        return sources;
    }

private:
    std::vector<std::pair<char32_t, char32_t>> m_pairs;
};

const FoldSources* foldSources()
{
    static const std::unique_ptr<FoldSources> sources = []() -> std::unique_ptr<FoldSources> {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        const icu::Normalizer2* fold = folding();
        if (!fold || !nfd || U_FAILURE(status))
            return nullptr;
        return std::make_unique<FoldSources>(*fold, *nfd);
    }();
    return sources.get();
}

// Whether text holds form, a character's UTF-8. Searched for by its last
// byte, which in Japanese text is far rarer than its first (E3 starts every
// kana), with memchr, then the bytes before it compared.
bool holdsForm(std::string_view text, std::string_view form)
{
    const std::size_t last = form.size() - 1;
    if (text.size() <= last)
        return false;
    const char* const end = text.data() + text.size();
    const char* at = text.data() + last;
    while (at < end) {
        const auto* hit =
            static_cast<const char*>(std::memchr(at, form[last], std::size_t(end - at)));
        if (!hit)
            return false;
        if (std::memcmp(hit - last, form.data(), last) == 0)
            return true;
        at = hit + 1;
    }
    return false;
}

// A prefilter is worth its searches only when a character has few raw forms.
constexpr std::size_t MaxPrefilterForms = 4;

// Folded text is valid UTF-8, so the length of a character follows from its
// first byte.
std::size_t charLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The one character a single character folds to, if it folds to exactly one.
std::optional<char32_t> foldedChar(char32_t c)
{
    std::string raw;
    appendUtf8(raw, c);
    std::string buffer;
    const std::string_view folded = foldForLike(raw, buffer);
    std::size_t at = 0;
    if (folded.empty())
        return std::nullopt;
    const char32_t first = nextChar(folded, at);
    if (at != folded.size())
        return std::nullopt;
    return first;
}

} // namespace

std::string_view foldForLike(std::string_view text, std::string& buffer)
{
    const icu::Normalizer2* n = folding();
    const FoldTable* table = foldTable();
    if (!n || !table) {
        buffer.assign(text);
        return buffer;
    }
    bool changed = false;
    if (text.size() < INT32_MAX && foldByTable(*table, *n, text, buffer, changed))
        return changed ? std::string_view(buffer) : text;

    // Bad UTF-8: each bad sequence reads as U+FFFD, then the repaired text
    // folds as any other.
    const std::string repaired = repairedUtf8(text);
    if (repaired.size() < INT32_MAX && foldByTable(*table, *n, repaired, buffer, changed))
        return changed ? std::string_view(buffer) : std::string_view(buffer.assign(repaired));
    buffer.assign(repaired);
    return buffer;
}

LikePattern::LikePattern(std::string_view pattern)
{
    std::string repaired;
    if (!isValidUtf8(pattern)) {
        repaired = repairedUtf8(pattern);
        pattern = repaired;
    }
    std::size_t runStart = 0; // start of the pending run of ordinary characters
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t here = at;
        const char c = pattern[at++];
        if (c != '*' && c != '?' && c != '#' && c != '[')
            continue; // part of the run; multi-byte characters are never these
        if (c == '[') {
            std::size_t itemsStart = at;
            bool negated = false;
            if (itemsStart < pattern.size() && pattern[itemsStart] == '!') {
                negated = true;
                ++itemsStart;
            }
            const std::size_t close = pattern.find(']', itemsStart);
            if (close == std::string_view::npos)
                continue; // no list: the [ is an ordinary character
            addLiteral(pattern.substr(runStart, here - runStart));
            const std::string_view items = pattern.substr(itemsStart, close - itemsStart);
            at = close + 1;
            runStart = at;
            if (items.empty()) {
                if (negated)
                    addElement({Kind::AnyChar, {}, {}, false});
                continue; // [] matches the empty text
            }
            Element list{Kind::List, {}, {}, negated};
            std::size_t i = 0;
            while (i < items.size()) {
                const std::optional<char32_t> first = foldedChar(nextChar(items, i));
                std::optional<char32_t> last = first;
                // a-z is a range; a - first or last in the list is itself.
                if (i + 1 < items.size() && items[i] == '-') {
                    ++i;
                    last = foldedChar(nextChar(items, i));
                }
                if (first && last && *first <= *last)
                    list.ranges.push_back({*first, *last});
            }
            addElement(std::move(list));
            continue;
        }
        addLiteral(pattern.substr(runStart, here - runStart));
        runStart = at;
        addElement({c == '*' ? Kind::Star : c == '?' ? Kind::AnyChar : Kind::Digit, {}, {}, false});
    }
    addLiteral(pattern.substr(runStart));
    compileLists();
    compileSegments();
    choosePrefilter();
}

std::vector<std::string_view> LikePattern::literals() const
{
    std::vector<std::string_view> parts;
    for (const Element& element : m_elements) {
        if (element.kind == Kind::Literal)
            parts.emplace_back(element.literal);
    }
    return parts;
}

void LikePattern::choosePrefilter()
{
    const FoldSources* sources = foldSources();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (!sources || !nfd || U_FAILURE(status))
        return;
    // The character of the literals with the fewest raw forms; among equals
    // the latest in code point order, where the rarer characters are.
    std::optional<char32_t> best;
    std::vector<char32_t> bestForms;
    for (const std::string_view literal : literals()) {
        std::size_t at = 0;
        while (at < literal.size()) {
            const char32_t c = nextChar(literal, at);
            icu::UnicodeString decomposition;
            if (c == Replacement || nfd->getDecomposition(UChar32(c), decomposition))
                continue; // bad text in the row reads as U+FFFD; composites are made
            std::vector<char32_t> forms = sources->sourcesOf(c);
            forms.push_back(c);
            if (!best || forms.size() < bestForms.size() ||
                (forms.size() == bestForms.size() && c > *best)) {
                best = c;
                bestForms = std::move(forms);
            }
        }
    }
    if (!best || bestForms.size() > MaxPrefilterForms)
        return;
    for (const char32_t form : bestForms) {
        std::string bytes;
        appendUtf8(bytes, form);
        m_prefilter.push_back(std::move(bytes));
    }
}

void LikePattern::addLiteral(std::string_view raw)
{
    if (raw.empty())
        return;
    std::string buffer;
    const std::string_view folded = foldForLike(raw, buffer);
    if (folded.empty())
        return;
    if (!m_elements.empty() && m_elements.back().kind == Kind::Literal)
        m_elements.back().literal.append(folded);
    else
        m_elements.push_back({Kind::Literal, std::string(folded), {}, false});
}

void LikePattern::addElement(Element element)
{
    // A run of stars is one star.
    if (element.kind == Kind::Star && !m_elements.empty() && m_elements.back().kind == Kind::Star)
        return;
    m_elements.push_back(std::move(element));
}

namespace {

constexpr std::size_t None = std::string_view::npos;

// Past this many ranges a list keeps a bit for each character of the plane
// (8 KB), so that its look-up takes the same time however long it is.
constexpr std::size_t PlaneFromRanges = 8;

// A segment's masks are kept up to this many words (2 MB); a segment that
// would need more works each character's mask out as it reads it.
constexpr std::size_t MaxMaskWords = std::size_t(1) << 18;

// The characters of folded text, which is valid UTF-8.
std::size_t charCount(std::string_view text)
{
    return std::size_t(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

} // namespace

bool LikePattern::Element::listHolds(char32_t c) const
{
    if (!plane.empty() && c <= 0xFFFF)
        return (plane[c >> 6] >> (c & 63) & 1) != 0;
    // The ranges are in order and apart: the one that may hold c is the last
    // that starts at or before it.
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), c,
                         [](char32_t value, const Range& r) { return value < r.first; });
    return after != ranges.begin() && c <= std::prev(after)->last;
}

// Each list's ranges put in order and joined where they meet, so that a
// character is found by a binary search, or at once in the plane's bits.
void LikePattern::compileLists()
{
    for (Element& element : m_elements) {
        if (element.kind != Kind::List)
            continue;
        std::vector<Range>& ranges = element.ranges;
        std::sort(ranges.begin(), ranges.end(),
                  [](const Range& a, const Range& b) { return a.first < b.first; });
        std::vector<Range> joined;
        for (const Range& range : ranges) {
            if (!joined.empty() && range.first <= joined.back().last + 1)
                joined.back().last = std::max(joined.back().last, range.last);
            else
                joined.push_back(range);
        }
        ranges = std::move(joined);
        if (ranges.size() <= PlaneFromRanges)
            continue;
        element.plane.assign(0x10000 / 64, 0);
        for (const Range& range : ranges) {
            for (char32_t c = range.first; c <= std::min<char32_t>(range.last, 0xFFFF); ++c)
                element.plane[c >> 6] |= std::uint64_t(1) << (c & 63);
        }
    }
}

bool LikePattern::accepts(const Element& element, char32_t c) const
{
    switch (element.kind) {
    case Kind::AnyChar:
        return true;
    case Kind::Digit:
        return unsigned(c - U'0') < 10u;
    case Kind::List:
        return element.listHolds(c) != element.negated;
    case Kind::Literal:
    case Kind::Star:
        break;
    }
    return false;
}

// The pattern cut at its stars. Matching then needs no going back: the first
// segment must match where the text starts and the last where it ends, and
// every segment between them is best placed where it first occurs after the
// one before, since each takes a fixed number of characters.
void LikePattern::compileSegments()
{
    Segment segment;
    for (std::size_t i = 0; i <= m_elements.size(); ++i) {
        if (i < m_elements.size() && m_elements[i].kind != Kind::Star) {
            const Element& element = m_elements[i];
            segment.chars += element.kind == Kind::Literal ? charCount(element.literal) : 1;
            continue;
        }
        segment.end = i;
        compileSearch(segment);
        m_minimumChars += segment.chars;
        m_segments.push_back(std::move(segment));
        segment = Segment();
        segment.begin = i + 1;
    }
}

// The masks for finding a segment that is not one literal: each code point
// where some element of the segment starts or stops taking characters
// starts an interval, all of whose characters share one mask.
void LikePattern::compileSearch(Segment& segment) const
{
    const std::size_t count = segment.end - segment.begin;
    if (count == 0 || (count == 1 && m_elements[segment.begin].kind == Kind::Literal))
        return;
    segment.words = (segment.chars + 63) / 64;
    std::vector<char32_t>& bounds = segment.bounds;
    bounds.push_back(0);
    for (std::size_t i = segment.begin; i < segment.end; ++i) {
        const Element& element = m_elements[i];
        if (element.kind == Kind::Literal) {
            std::size_t at = 0;
            while (at < element.literal.size()) {
                const char32_t c = nextChar(element.literal, at);
                bounds.insert(bounds.end(), {c, c + 1});
            }
        } else if (element.kind == Kind::Digit) {
            bounds.insert(bounds.end(), {U'0', U'9' + 1});
        } else if (element.kind == Kind::List) {
            for (const Range& range : element.ranges)
                bounds.insert(bounds.end(), {range.first, range.last + 1});
        }
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    if (bounds.size() * segment.words > MaxMaskWords)
        return;
    segment.masks.resize(bounds.size() * segment.words);
    for (std::size_t k = 0; k < bounds.size(); ++k)
        maskOf(segment, bounds[k], &segment.masks[k * segment.words]);
    segment.asciiInterval.resize(0x80);
    for (char32_t c = 0; c < 0x80; ++c)
        segment.asciiInterval[c] =
            std::uint32_t(std::upper_bound(bounds.begin(), bounds.end(), c) - bounds.begin() - 1);
}

// Bit i set for each character i of the segment that takes c.
void LikePattern::maskOf(const Segment& segment, char32_t c, std::uint64_t* mask) const
{
    std::fill(mask, mask + segment.words, 0);
    std::size_t bit = 0;
    const auto set = [&](bool takes) {
        if (takes)
            mask[bit >> 6] |= std::uint64_t(1) << (bit & 63);
        ++bit;
    };
    for (std::size_t i = segment.begin; i < segment.end; ++i) {
        const Element& element = m_elements[i];
        if (element.kind != Kind::Literal) {
            set(accepts(element, c));
            continue;
        }
        std::size_t at = 0;
        while (at < element.literal.size())
            set(nextChar(element.literal, at) == c);
    }
}

bool LikePattern::matches(std::string_view text, std::string& buffer) const
{
    if (!m_prefilter.empty()) {
        const bool holdsAForm =
            std::any_of(m_prefilter.begin(), m_prefilter.end(),
                        [text](const std::string& form) { return holdsForm(text, form); });
        if (!holdsAForm)
            return false;
    }
    return matchesFolded(foldForLike(text, buffer));
}

bool LikePattern::matches(std::string_view text) const
{
    std::string buffer;
    return matches(text, buffer);
}

// Where element ends when it matches text at at, or npos.
std::size_t LikePattern::matchOne(const Element& element, std::string_view text, std::size_t at)
{
    switch (element.kind) {
    case Kind::Literal:
        if (text.size() - at >= element.literal.size() &&
            std::memcmp(text.data() + at, element.literal.data(), element.literal.size()) == 0)
            return at + element.literal.size();
        return None;
    case Kind::AnyChar:
        if (at >= text.size())
            return None;
        return std::min(text.size(), at + charLength(static_cast<unsigned char>(text[at])));
    case Kind::Digit:
        return at < text.size() && unsigned(text[at] - '0') < 10u ? at + 1 : None;
    case Kind::List: {
        if (at >= text.size())
            return None;
        std::size_t next = at;
        const char32_t c = nextChar(text, next);
        return element.listHolds(c) != element.negated ? next : None;
    }
    case Kind::Star:
        break;
    }
    return None;
}

// Where segment ends when it matches text at at, or npos.
std::size_t LikePattern::matchAt(const Segment& segment, std::string_view text,
                                 std::size_t at) const
{
    for (std::size_t i = segment.begin; i < segment.end && at != None; ++i)
        at = matchOne(m_elements[i], text, at);
    return at;
}

// Where the first match of segment in text from from ends, if it ends by
// limit (a character boundary); or npos. One literal is searched for with
// memmem, one character class tested character by character, anything else
// found with Shift-And: a bit for each character of the segment, set while
// the text read so far ends with the segment up to that character; reading
// a character shifts the bits up and keeps those its mask allows. The work
// is the text's length times the segment's length in 64-bit words.
std::size_t LikePattern::find(const Segment& segment, std::string_view text, std::size_t from,
                              std::size_t limit) const
{
    if (from > limit)
        return None;
    if (segment.words == 0) {
        if (segment.begin == segment.end)
            return from;
        const std::string& literal = m_elements[segment.begin].literal;
        if (limit - from < literal.size())
            return None;
        const void* hit = memmem(text.data() + from, limit - from, literal.data(), literal.size());
        return hit ? std::size_t(static_cast<const char*>(hit) - text.data()) + literal.size()
                   : None;
    }
    if (segment.end - segment.begin == 1) {
        const Element& element = m_elements[segment.begin];
        for (std::size_t at = from; at < limit;) {
            if (accepts(element, nextChar(text, at)))
                return at <= limit ? at : None;
        }
        return None;
    }

    const std::size_t words = segment.words;
    constexpr std::size_t OnStack = 16;
    std::uint64_t stateOnStack[OnStack] = {};
    std::uint64_t maskOnStack[OnStack] = {};
    std::vector<std::uint64_t> onHeap;
    std::uint64_t* state = stateOnStack;
    std::uint64_t* scratch = maskOnStack;
    if (words > OnStack) {
        onHeap.assign(words * 2, 0);
        state = onHeap.data();
        scratch = state + words;
    }
    const std::size_t lastWord = (segment.chars - 1) / 64;
    const std::uint64_t lastBit = std::uint64_t(1) << ((segment.chars - 1) % 64);
    const bool tabled = !segment.masks.empty();

    for (std::size_t at = from; at < limit;) {
        const char32_t c = nextChar(text, at);
        const std::uint64_t* mask = scratch;
        if (!tabled) {
            maskOf(segment, c, scratch);
        } else {
            const std::size_t interval =
                c < 0x80 ? segment.asciiInterval[c]
                         : std::size_t(
                               std::upper_bound(segment.bounds.begin(), segment.bounds.end(), c) -
                               segment.bounds.begin() - 1);
            mask = &segment.masks[interval * words];
        }
        std::uint64_t carry = 1; // a match may start at every character
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t out = state[w] >> 63;
            state[w] = (state[w] << 1 | carry) & mask[w];
            carry = out;
        }
        if (state[lastWord] & lastBit)
            return at <= limit ? at : None;
    }
    return None;
}

bool LikePattern::matchesFolded(std::string_view text) const
{
    if (text.size() < m_minimumChars)
        return false; // each character takes a byte at least
    std::size_t at = matchAt(m_segments.front(), text, 0);
    if (at == None)
        return false;
    if (m_segments.size() == 1)
        return at == text.size();

    // The last segment ends the text: it starts its number of characters
    // before the end, after what the first one took.
    const Segment& last = m_segments.back();
    std::size_t lastStart = text.size();
    for (std::size_t i = 0; i < last.chars; ++i) {
        if (lastStart <= at)
            return false;
        do {
            --lastStart;
        } while (lastStart > at && (static_cast<unsigned char>(text[lastStart]) & 0xC0) == 0x80);
    }
    if (matchAt(last, text, lastStart) != text.size())
        return false;
    for (std::size_t s = 1; s + 1 < m_segments.size(); ++s) {
        at = find(m_segments[s], text, at, lastStart);
        if (at == None)
            return false;
    }
    return true;
}

namespace {

struct CompiledLike
{
    explicit CompiledLike(std::string_view pattern) : pattern(pattern) {}
    LikePattern pattern;
    std::string buffer; // scratch for folding each row's text
};

void destroyCompiled(void* p)
{
    delete static_cast<CompiledLike*>(p);
}

std::string_view textOf(sqlite3_value* value)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int length = sqlite3_value_bytes(value);
    return bytes ? std::string_view(bytes, std::size_t(length)) : std::string_view();
}

void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 2) {
        sqlite3_result_error(context, "LIKE ... ESCAPE is not supported; use [*], [?], [#], [[]",
                             -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // the result stays Null
    try {
        // The pattern is compiled once per statement and kept beside it for
        // as long as the argument stays the same.
        auto* compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(context, 0));
        std::unique_ptr<CompiledLike> fresh;
        if (!compiled) {
            fresh = std::make_unique<CompiledLike>(textOf(argv[0]));
            compiled = fresh.get();
        }
        const bool found = compiled->pattern.matches(textOf(argv[1]), compiled->buffer);
        sqlite3_result_int(context, found ? 1 : 0);
        // SQLite may free it at once, so it is handed over only after use.
        if (fresh)
            sqlite3_set_auxdata(context, 0, fresh.release(), destroyCompiled);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

} // namespace

void registerLikeMatcher(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (const int arguments : {2, 3}) {
        const int rc = sqlite3_create_function_v2(db, "like", arguments, flags, nullptr,
                                                  likeFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(rc, db);
    }
}

} // namespace hmr
