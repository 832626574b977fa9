#include "text/LikePattern.h"

#include "text/TextFolding.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

namespace hmr {
namespace {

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

// A prefilter is worth its searches only when a character has few raw forms
// (a search each, with memchr): folding the text costs less than more.
constexpr std::size_t MaxPrefilterForms = 4;
// It checks at most this many characters, each a search of the text at worst.
constexpr std::size_t MaxPrefilterChars = 3;

} // namespace

LikePattern::LikePattern(std::string_view pattern)
{
    std::string repaired;
    if (!utf8::IsValid(pattern)) {
        repaired = utf8::Repaired(pattern);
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
                const std::optional<char32_t> first = FoldedChar(utf8::Next(items, i));
                std::optional<char32_t> last = first;
                // a-z is a range; a - first or last in the list is itself.
                if (i + 1 < items.size() && items[i] == '-') {
                    ++i;
                    last = FoldedChar(utf8::Next(items, i));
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
    chooseAsciiRunFilter();
    choosePhrase();
    chooseUnfoldedMatch();
    choosePhraseScan();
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

LikePattern::RawFormSet::RawFormSet(const std::vector<char32_t>& forms)
{
    for (const char32_t form : forms) {
        std::string bytes;
        utf8::Append(bytes, form);
        m_forms.push_back(std::move(bytes));
    }
}

bool LikePattern::RawFormSet::heldBy(std::string_view text) const
{
    return std::any_of(m_forms.begin(), m_forms.end(),
                       [text](const std::string& form) { return holdsForm(text, form); });
}

void LikePattern::choosePrefilter()
{
    // The characters of the literals with the fewest raw forms; among equals
    // the latest in code point order, where the rarer characters are.
    std::vector<std::pair<char32_t, std::vector<char32_t>>> chosen;
    for (const std::string_view literal : literals()) {
        std::size_t at = 0;
        while (at < literal.size()) {
            const char32_t c = utf8::Next(literal, at);
            if (std::any_of(chosen.begin(), chosen.end(),
                            [c](const auto& entry) { return entry.first == c; }))
                continue;
            std::optional<std::vector<char32_t>> forms = RawFormsOf(c);
            if (forms && forms->size() <= MaxPrefilterForms)
                chosen.emplace_back(c, std::move(*forms));
        }
    }
    std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) {
        return a.second.size() != b.second.size() ? a.second.size() < b.second.size()
                                                  : a.first > b.first;
    });
    for (std::size_t i = 0; i < chosen.size() && i < MaxPrefilterChars; ++i)
        m_prefilter.emplace_back(chosen[i].second);
}

// The longest run of ASCII characters in the literals, its first 64 if
// longer, when it is two characters or more.
void LikePattern::chooseAsciiRunFilter()
{
    std::string_view best;
    for (const std::string_view literal : literals()) {
        std::size_t at = 0;
        while (at < literal.size()) {
            const std::size_t start = at;
            while (at < literal.size() && static_cast<unsigned char>(literal[at]) < 0x80)
                ++at;
            if (at - start > best.size())
                best = literal.substr(start, at - start);
            while (at < literal.size() && static_cast<unsigned char>(literal[at]) >= 0x80)
                ++at;
        }
    }
    best = best.substr(0, 64);
    if (best.size() < 2)
        return;
    std::optional<std::vector<char32_t>> vanishing = VanishingChars();
    if (!vanishing)
        return;
    std::vector<std::vector<char32_t>> forms;
    for (const char c : best) {
        std::optional<std::vector<char32_t>> raw = RawFormsOf(char32_t(c));
        if (!raw)
            return;
        forms.push_back(std::move(*raw));
    }
    m_asciiRun.emplace(best, forms, *vanishing);
    m_runIsPattern = isStarLiteralStar() && m_elements[1].literal.size() == best.size();
}

// Whether the pattern is *literal*.
bool LikePattern::isStarLiteralStar() const
{
    return m_elements.size() == 3 && m_elements[0].kind == Kind::Star &&
           m_elements[1].kind == Kind::Literal && m_elements[2].kind == Kind::Star;
}

void LikePattern::choosePhrase()
{
    std::size_t at = 0;
    if (!isStarLiteralStar() || m_phraseJoined || m_phrase.empty() ||
        !FoldsApartBefore(utf8::Next(m_phrase, at)))
        m_phrase.clear();
}

// Each place the phrase starts has a boundary before it (its first
// character has one wherever it stands); the place must have one after it.
bool LikePattern::holdsPhrase(std::string_view text) const
{
    std::size_t from = 0;
    while (text.size() - from >= m_phrase.size()) {
        const void* hit =
            memmem(text.data() + from, text.size() - from, m_phrase.data(), m_phrase.size());
        if (!hit)
            return false;
        const std::size_t at = std::size_t(static_cast<const char*>(hit) - text.data());
        if (FoldsApartAt(text, at + m_phrase.size()))
            return true;
        from = at + 1;
    }
    return false;
}

// A text folds to itself but for the segments that hold a trigger of the
// literals' characters and for characters whose folded forms hold none of
// the literals' characters and are never empty: with only the former folded
// (FoldTriggerScan::foldAround), each literal stands in it exactly where it
// stands in the folded text, in the same order, at the same ends. The literals, which folding made,
// never hold U+FFFD, so a bad sequence of the text (U+FFFD once folded) is never part of one.
// A half-width sound mark joins only a character before it that composes with its mark: where no
// literal's character takes the marks (TakesSoundMarks), neither the mark folded alone nor the
// character it makes with the one before is one of the literals', and none of theirs is changed.
void LikePattern::chooseUnfoldedMatch()
{
    if (std::any_of(m_elements.begin(), m_elements.end(), [](const Element& element) {
            return element.kind != Kind::Literal && element.kind != Kind::Star;
        }))
        return;
    // What every pattern's scan holds: the characters that fold to nothing
    // and those that may join what precedes them, but for the half-width
    // sound marks, common in Japanese text, which only literals of some
    // kana need. Made once.
    static const std::optional<FoldTriggerScan> common = []() -> std::optional<FoldTriggerScan> {
        std::optional<std::vector<char32_t>> vanishing = VanishingChars();
        std::optional<std::vector<char32_t>> joining = JoiningChars();
        if (!vanishing || !joining)
            return std::nullopt;
        std::erase_if(*joining, [](char32_t c) {
            return std::find(std::begin(HalfWidthSoundMarks), std::end(HalfWidthSoundMarks), c) !=
                   std::end(HalfWidthSoundMarks);
        });
        FoldTriggerScan scan;
        scan.add(*vanishing);
        scan.add(*joining);
        return scan;
    }();
    if (!common)
        return;
    FoldTriggerScan scan = *common;
    bool soundMarks = false;
    for (const std::string_view literal : literals()) {
        std::size_t at = 0;
        while (at < literal.size()) {
            const char32_t c = utf8::Next(literal, at);
            std::optional<std::vector<char32_t>> forms = ChangingFormsOf(c);
            if (!forms)
                return;
            scan.add(*forms);
            soundMarks = soundMarks || TakesSoundMarks(c);
        }
    }
    if (soundMarks)
        scan.add(
            std::vector<char32_t>(std::begin(HalfWidthSoundMarks), std::end(HalfWidthSoundMarks)));
    scan.prepare();
    m_unfolded.emplace(std::move(scan));
}

void LikePattern::choosePhraseScan()
{
    const std::string_view literal = soleLiteral();
    if (!m_unfolded || m_asciiRun || literal.size() < 2 ||
        (!m_prefilter.empty() && m_prefilter.front().size() < 2))
        return;
    m_phraseScan.emplace(std::vector<std::string_view>{literal});
}

void LikePattern::addLiteral(std::string_view raw)
{
    if (raw.empty())
        return;
    std::string buffer;
    const std::string_view folded = FoldForLike(raw, buffer);
    if (folded.empty())
        return;
    if (!m_elements.empty() && m_elements.back().kind == Kind::Literal) {
        m_elements.back().literal.append(folded);
        m_phraseJoined = true;
    } else {
        m_elements.push_back({Kind::Literal, std::string(folded), {}, false});
        m_phrase.assign(raw);
    }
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
                const char32_t c = utf8::Next(element.literal, at);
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
            set(utf8::Next(element.literal, at) == c);
    }
}

bool LikePattern::matches(std::string_view text, std::string& buffer) const
{
    // Folded around its triggers alone (most texts hold none), the text
    // holds the literal where its folded form does.
    if (m_phraseScan)
        return m_phraseScan->foundIn(m_unfolded->foldAround(text, buffer));
    for (const RawFormSet& forms : m_prefilter) {
        if (!forms.heldBy(text))
            return false;
    }
    if (m_asciiRun) {
        const AsciiRunFilter::Found found = m_asciiRun->find(text);
        if (found == AsciiRunFilter::Found::No)
            return false;
        if (found == AsciiRunFilter::Found::Yes && m_runIsPattern)
            return true;
    }
    // Folded only around its triggers, a text is searched once: the search
    // for the phrase as written would only repeat it.
    if (m_unfolded)
        return matchesFolded(m_unfolded->foldAround(text, buffer));
    if (!m_phrase.empty() && holdsPhrase(text))
        return true;
    return matchesFolded(FoldForLike(text, buffer));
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
        return std::min(text.size(), at + utf8::CharLength(static_cast<unsigned char>(text[at])));
    case Kind::Digit:
        return at < text.size() && unsigned(text[at] - '0') < 10u ? at + 1 : None;
    case Kind::List: {
        if (at >= text.size())
            return None;
        std::size_t next = at;
        const char32_t c = utf8::Next(text, next);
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
            if (accepts(element, utf8::Next(text, at)))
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
        const char32_t c = utf8::Next(text, at);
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

// Each segment takes a fixed number of characters, so the shortest match at
// a start places every segment after the first where it first occurs after
// the one before. When they cannot all be placed from one start, they
// cannot from any later one either: the search ends there.
std::vector<LikePattern::Span> LikePattern::spansIn(std::string_view text) const
{
    std::vector<Span> spans;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = matchAt(m_segments.front(), text, at);
        if (end != None) {
            for (std::size_t s = 1; s < m_segments.size() && end != None; ++s)
                end = find(m_segments[s], text, end, text.size());
            if (end == None)
                break;
            if (end > at) {
                spans.push_back({at, end});
                at = end;
                continue;
            }
        }
        at += utf8::CharLength(static_cast<unsigned char>(text[at]));
    }
    return spans;
}

} // namespace hmr
