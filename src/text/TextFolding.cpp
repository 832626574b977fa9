#include "text/TextFolding.h"

#include "text/RadixSort.h"
#include "text/Utf8.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace hmr {
namespace {

// The characters that folding may change, alone or decomposed: those that
// NFKC with case folding changes, those with a canonical decomposition and
// the variant signs. Every other character folds to itself, decomposed or
// not. ICU keeps the sets of the properties; this one is made once.
const icu::UnicodeSet* foldingMayChange()
{
    static const std::unique_ptr<icu::UnicodeSet> set = []() -> std::unique_ptr<icu::UnicodeSet> {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::UnicodeSet>(
            icu::UnicodeString(u"[[:Changes_When_NFKC_Casefolded:][:NFD_Quick_Check=No:]]"),
            status);
        if (U_FAILURE(status))
            return nullptr;
        for (const char32_t sign : {0x2014, 0x2016, 0x2212, 0x301C})
            made->add(UChar32(sign));
        made->freeze();
        return made;
    }();
    return set.get();
}

// The precomposed Hangul syllables, which decompose and compose by
// arithmetic on their order.
constexpr UChar32 HangulFirst = 0xAC00;
constexpr UChar32 HangulLast = 0xD7A3;

bool isHangulSyllable(UChar32 c)
{
    return c >= HangulFirst && c <= HangulLast;
}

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

// The UTF-8 of the characters FoldSignVariant changes, each with its sign.
struct SignVariant
{
    char32_t from;
    char32_t to;
};
constexpr SignVariant SignVariants[] = {
    {0x2014, 0x2015}, {0x2016, 0x2225}, {0x2212, 0x002D}, {0x301C, 0x007E}};

// The characters of out from from on, which are valid UTF-8, with each
// variant sign made the one FoldSignVariant gives, in place: every such
// character is three bytes starting with E2 or E3, and its sign takes as many
// or fewer.
void foldSignVariants(std::string& out, std::size_t from)
{
    std::size_t to = from;
    for (std::size_t at = from; at < out.size();) {
        const auto lead = static_cast<unsigned char>(out[at]);
        if ((lead == 0xE2 || lead == 0xE3) && out.size() - at >= 3) {
            const char32_t c = char32_t(lead & 0x0F) << 12 |
                               char32_t(static_cast<unsigned char>(out[at + 1]) & 0x3F) << 6 |
                               (static_cast<unsigned char>(out[at + 2]) & 0x3F);
            const char32_t sign = FoldSignVariant(c);
            if (sign != c) {
                std::string bytes;
                utf8::Append(bytes, sign);
                out.replace(to, bytes.size(), bytes);
                to += bytes.size();
                at += 3;
                continue;
            }
        }
        out[to++] = out[at++];
    }
    out.resize(to);
}

// ICU's folding of text, appended to out, with the variant signs made one.
bool appendIcuFolded(const icu::Normalizer2& n, std::string_view text, std::string& out)
{
    const std::size_t start = out.size();
    UErrorCode status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&out, int32_t(text.size()));
    n.normalizeUTF8(0, icu::StringPiece(text.data(), int32_t(text.size())), sink, nullptr, status);
    if (U_FAILURE(status))
        return false;
    foldSignVariants(out, start);
    return true;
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

    FoldTable(const icu::Normalizer2& n, const icu::UnicodeSet& mayChange)
    {
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                setKind(c, Surrogate);
            else if (!n.hasBoundaryBefore(UChar32(c)))
                setKind(c, Joins);
        }
        // Only the characters of the set may fold to something else; a
        // Hangul syllable is there for its canonical decomposition alone and
        // is composed again at once, as itself.
        for (int32_t range = 0; range < mayChange.getRangeCount(); ++range) {
            const UChar32 last = std::min<UChar32>(mayChange.getRangeEnd(range), 0xFFFF);
            for (UChar32 c = mayChange.getRangeStart(range); c <= last; ++c) {
                if (kind(char32_t(c)) == Stays && !isHangulSyllable(c))
                    setKind(char32_t(c), kindOfChange(n, char32_t(c)));
            }
        }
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
    // The kind of a character that has a boundary before it and that
    // folding may change.
    Kind kindOfChange(const icu::Normalizer2& n, char32_t c)
    {
        std::string raw;
        utf8::Append(raw, c);
        std::string bytes;
        if (!appendIcuFolded(n, raw, bytes))
            return Joins; // left to ICU at every sight
        if (bytes == raw)
            return Stays;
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
        const icu::UnicodeSet* mayChange = foldingMayChange();
        return n && mayChange ? std::make_unique<FoldTable>(*n, *mayChange) : nullptr;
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
        if ((lead & 0xF0) == 0xE0 && size - at >= 3) {
            // Three bytes, as kana and kanji take: a character that stays
            // (most of Japanese text) is passed over here, without the
            // general decoding. A surrogate is never one that stays.
            const unsigned char b1 = bytes[at + 1];
            const unsigned char b2 = bytes[at + 2];
            const char32_t c = char32_t(lead & 0x0F) << 12 | char32_t(b1 & 0x3F) << 6 | (b2 & 0x3F);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && c >= 0x800 &&
                table.kind(c) == FoldTable::Stays) {
                segment = at;
                at += 3;
                continue;
            }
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
        const std::size_t before = out.size();
        if (!appendIcuFolded(n, text.substr(from, to - from), out)) {
            out.resize(before);
            out.append(text.data() + from, to - from);
        }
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
    explicit FoldSources(const icu::Normalizer2& fold, const icu::UnicodeSet& mayChange)
    {
        // The other characters fold to themselves, decomposed or not. The
        // ranges come in order, so the pairs are made in the order of r.
        for (int32_t range = 0; range < mayChange.getRangeCount(); ++range)
            addRange(fold, mayChange.getRangeStart(range), mayChange.getRangeEnd(range));
        // Put in the order of the folded character, and within it of r.
        StableRadixSort(m_pairs, 21, [](const std::pair<char32_t, char32_t>& pair) {
            return std::uint32_t(pair.first);
        });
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

    // The raw characters that fold to nothing, in order.
    const std::vector<char32_t>& vanishing() const { return m_vanishing; }

private:
    // ICU's mapping of r under NFKC with case folding is its folded form,
    // decomposed; a character without one folds to itself. The variant signs
    // have no decomposition, so they are made one character by character.
    void addRange(const icu::Normalizer2& fold, UChar32 first, UChar32 last)
    {
        icu::UnicodeString mapping;
        for (UChar32 r = first; r <= last; ++r) {
            if (U_IS_SURROGATE(r))
                continue;
            if (isHangulSyllable(r)) {
                addHangul(r);
                continue;
            }
            if (!fold.getDecomposition(r, mapping))
                mapping.setTo(r);
            if (mapping.isEmpty()) {
                m_vanishing.push_back(char32_t(r));
                continue;
            }
            for (int32_t i = 0; i < mapping.length();) {
                const UChar32 c = mapping.char32At(i);
                i += U16_LENGTH(c);
                const char32_t sign = FoldSignVariant(char32_t(c));
                if (sign != char32_t(r))
                    m_pairs.emplace_back(sign, char32_t(r));
            }
        }
    }

    // A Hangul syllable folds to itself and decomposes into its leading
    // consonant, its vowel and its trailing consonant if any.
    void addHangul(UChar32 syllable)
    {
        const int index = syllable - HangulFirst;
        const auto r = char32_t(syllable);
        m_pairs.emplace_back(char32_t(0x1100 + index / 588), r);
        m_pairs.emplace_back(char32_t(0x1161 + index % 588 / 28), r);
        if (index % 28 != 0)
            m_pairs.emplace_back(char32_t(0x11A7 + index % 28), r);
    }

    std::vector<std::pair<char32_t, char32_t>> m_pairs;
    std::vector<char32_t> m_vanishing;
};

const FoldSources* foldSources()
{
    static const std::unique_ptr<FoldSources> sources = []() -> std::unique_ptr<FoldSources> {
        const icu::Normalizer2* fold = folding();
        const icu::UnicodeSet* mayChange = foldingMayChange();
        if (!fold || !mayChange)
            return nullptr;
        return std::make_unique<FoldSources>(*fold, *mayChange);
    }();
    return sources.get();
}

} // namespace

char32_t FoldSignVariant(char32_t c)
{
    for (const SignVariant& variant : SignVariants) {
        if (variant.from == c)
            return variant.to;
    }
    return c;
}

bool FoldsApartBefore(char32_t c)
{
    const icu::Normalizer2* n = folding();
    return !n || n->hasBoundaryBefore(UChar32(c));
}

bool FoldsApartAt(std::string_view text, std::size_t at)
{
    if (at >= text.size() || static_cast<unsigned char>(text[at]) < 0x80)
        return true;
    return FoldsApartBefore(utf8::Next(text, at));
}

std::string_view FoldForLike(std::string_view text, std::string& buffer)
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
    const std::string repaired = utf8::Repaired(text);
    if (repaired.size() < INT32_MAX && foldByTable(*table, *n, repaired, buffer, changed))
        return changed ? std::string_view(buffer) : std::string_view(buffer.assign(repaired));
    buffer.assign(repaired);
    return buffer;
}

void PrepareFolding()
{
    // The two tables share the set of characters that may change; each is
    // built on the thread that asks first, the other waiting for it.
    std::jthread sources;
    try {
        sources = std::jthread([] { foldSources(); });
    } catch (const std::system_error&) {
        foldSources(); // no thread to spare: one after the other
    }
    foldTable();
}

// The one character a single character folds to, if it folds to exactly one.
std::optional<char32_t> FoldedChar(char32_t c)
{
    std::string raw;
    utf8::Append(raw, c);
    std::string buffer;
    const std::string_view folded = FoldForLike(raw, buffer);
    std::size_t at = 0;
    if (folded.empty())
        return std::nullopt;
    const char32_t first = utf8::Next(folded, at);
    if (at != folded.size())
        return std::nullopt;
    return first;
}

std::optional<std::vector<char32_t>> RawFormsOf(char32_t c)
{
    const FoldSources* sources = foldSources();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposition;
    if (!sources || !nfd || U_FAILURE(status) || c == utf8::Replacement ||
        nfd->getDecomposition(UChar32(c), decomposition))
        return std::nullopt;
    std::vector<char32_t> forms = sources->sourcesOf(c);
    forms.push_back(c);
    return forms;
}

std::optional<std::vector<char32_t>> ChangingFormsOf(char32_t c)
{
    const FoldTable* table = foldTable();
    const FoldSources* sources = foldSources();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (!table || !sources || !nfd || U_FAILURE(status) || c == utf8::Replacement)
        return std::nullopt;
    icu::UnicodeString parts;
    if (!nfd->getDecomposition(UChar32(c), parts))
        parts.setTo(UChar32(c));
    std::vector<char32_t> changing;
    for (int32_t i = 0; i < parts.length();) {
        const UChar32 part = parts.char32At(i);
        i += U16_LENGTH(part);
        std::vector<char32_t> forms = sources->sourcesOf(char32_t(part));
        forms.push_back(char32_t(part));
        for (const char32_t form : forms) {
            if (form > 0xFFFF || table->kind(form) != FoldTable::Stays)
                changing.push_back(form);
        }
    }
    return changing;
}

std::optional<std::vector<char32_t>> JoiningChars()
{
    const FoldTable* table = foldTable();
    if (!table)
        return std::nullopt;
    static const std::vector<char32_t> joining = [table] {
        std::vector<char32_t> chars;
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if (table->kind(c) == FoldTable::Joins)
                chars.push_back(c);
        }
        return chars;
    }();
    return joining;
}

bool TakesSoundMarks(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (!nfc || U_FAILURE(status))
        return true;
    if (nfc->getCombiningClass(UChar32(c)) != 0)
        return true;
    icu::UnicodeString parts;
    nfc->getDecomposition(UChar32(c), parts);
    for (const UChar32 mark : {0x3099, 0x309A}) {
        if (nfc->composePair(UChar32(c), mark) >= 0 || parts.indexOf(mark) >= 0)
            return true;
    }
    return false;
}

std::optional<std::vector<char32_t>> VanishingChars()
{
    const FoldSources* sources = foldSources();
    if (!sources)
        return std::nullopt;
    return sources->vanishing();
}

} // namespace hmr
