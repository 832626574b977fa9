#include "store/LikeMatcher.h"

#include "store/StoreError.h"

#include <algorithm>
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

// Whether a character of the Basic Multilingual Plane is left as it is by
// folding whatever surrounds it: it folds to itself and has a normalisation
// boundary before it, so it never combines with what precedes it. Text made
// only of such characters is already folded. Worked out once per character,
// on first sight.
bool staysFolded(char32_t c)
{
    enum : unsigned char
    {
        Unknown,
        Stays,
        Changes
    };
    static unsigned char known[0x10000] = {};
    if (c > 0xFFFF)
        return false;
    unsigned char& state = known[c];
    if (state == Unknown) {
        const icu::Normalizer2* n = folding();
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString alone{UChar32(c)};
        const bool stays = n && n->hasBoundaryBefore(UChar32(c)) &&
                           n->normalize(alone, status) == alone && U_SUCCESS(status);
        state = stays ? Stays : Changes;
    }
    return state == Stays;
}

enum class Scan
{
    Folded,   // folding leaves the text as it is
    Capitals, // only its ASCII capital letters change
    Unsure    // anything else, bad UTF-8 included: ICU decides
};

// One pass over the text that settles the common cases without ICU: text of
// characters that stay as they are, with perhaps some ASCII capitals among
// them (each a character of its own, which lowering alone folds).
Scan scan(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    bool capitals = false;
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        char32_t c;
        if (lead < 0x80) {
            ++at;
            if (unsigned(lead - 'A') < 26u) {
                capitals = true;
                continue;
            }
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (size - at < 2 || (bytes[at + 1] & 0xC0) != 0x80)
                return Scan::Unsure;
            c = char32_t(lead & 0x1F) << 6 | (bytes[at + 1] & 0x3F);
            at += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (size - at < 3 || (bytes[at + 1] & 0xC0) != 0x80 || (bytes[at + 2] & 0xC0) != 0x80)
                return Scan::Unsure;
            c = char32_t(lead & 0x0F) << 12 | char32_t(bytes[at + 1] & 0x3F) << 6 |
                (bytes[at + 2] & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
                return Scan::Unsure; // overlong or a surrogate
            at += 3;
        } else {
            return Scan::Unsure; // beyond the Basic Multilingual Plane, or bad
        }
        if (!staysFolded(c))
            return Scan::Unsure;
    }
    return capitals ? Scan::Capitals : Scan::Folded;
}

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
    // Most stored text is already folded (kana, kanji, punctuation, small
    // letters) or needs only its capitals lowered.
    switch (scan(text)) {
    case Scan::Folded:
        return text;
    case Scan::Capitals:
        buffer.assign(text);
        for (char& c : buffer) {
            if (unsigned(c - 'A') < 26u)
                c = char(c - 'A' + 'a');
        }
        return buffer;
    case Scan::Unsure:
        break;
    }

    std::string repaired;
    std::string_view source = text;
    if (!isValidUtf8(text)) {
        repaired = repairedUtf8(text);
        source = repaired;
    }
    const icu::Normalizer2* n = folding();
    if (!n) {
        buffer.assign(source);
        return buffer;
    }
    buffer.clear();
    UErrorCode status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&buffer, int32_t(source.size()));
    n->normalizeUTF8(0, icu::StringPiece(source.data(), int32_t(source.size())), sink, nullptr,
                     status);
    if (U_FAILURE(status))
        buffer.assign(source);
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

bool LikePattern::matches(std::string_view text, std::string& buffer) const
{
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
    constexpr std::size_t none = std::string_view::npos;
    switch (element.kind) {
    case Kind::Literal:
        if (text.size() - at >= element.literal.size() &&
            std::memcmp(text.data() + at, element.literal.data(), element.literal.size()) == 0)
            return at + element.literal.size();
        return none;
    case Kind::AnyChar:
        if (at >= text.size())
            return none;
        return std::min(text.size(), at + charLength(static_cast<unsigned char>(text[at])));
    case Kind::Digit:
        return at < text.size() && unsigned(text[at] - '0') < 10u ? at + 1 : none;
    case Kind::List: {
        if (at >= text.size())
            return none;
        std::size_t next = at;
        const char32_t c = nextChar(text, next);
        bool found = false;
        for (const Range& range : element.ranges) {
            if (range.first <= c && c <= range.last) {
                found = true;
                break;
            }
        }
        return found != element.negated ? next : none;
    }
    case Kind::Star:
        break;
    }
    return none;
}

// Greedy matching with one resumption point: the latest star. Every element
// but the star takes a fixed run of characters, so when the elements after
// the latest star fail, letting an earlier star take more can never help; on
// a failure only the latest star takes one character more. That bounds the
// work by text length times pattern length. When a literal follows the star,
// the next place to try is found by searching for the literal.
bool LikePattern::matchesFolded(std::string_view text) const
{
    constexpr std::size_t none = std::string_view::npos;
    const std::size_t count = m_elements.size();
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starP = none; // the element after the latest star
    std::size_t starT = 0;    // where the text after that star starts

    auto seek = [&](std::size_t from) -> std::size_t {
        const Element& next = m_elements[starP];
        if (next.kind != Kind::Literal)
            return from;
        // Also keeps an empty text, whose data may be null, from memmem.
        if (from > text.size() || text.size() - from < next.literal.size())
            return none;
        const void* hit = memmem(text.data() + from, text.size() - from, next.literal.data(),
                                 next.literal.size());
        return hit ? std::size_t(static_cast<const char*>(hit) - text.data()) : none;
    };

    for (;;) {
        if (p < count && m_elements[p].kind == Kind::Star) {
            if (++p == count)
                return true; // a closing star takes the rest
            starP = p;
            starT = seek(t);
            if (starT == none)
                return false;
            t = starT;
            continue;
        }
        if (p == count) {
            if (t == text.size())
                return true;
        } else if (const std::size_t end = matchOne(m_elements[p], text, t); end != none) {
            t = end;
            ++p;
            continue;
        }
        if (starP == none || starT >= text.size())
            return false;
        starT = seek(starT + charLength(static_cast<unsigned char>(text[starT])));
        if (starT == none)
            return false;
        t = starT;
        p = starP;
    }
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
