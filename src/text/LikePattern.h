#pragma once

#include "text/AsciiRunFilter.h"
#include "text/FoldTriggerScan.h"
#include "text/LiteralPairScan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// The store's pattern language for LIKE, on UTF-8 text:
//
//   *        any run of characters, the empty run included
//   ?        any one character
//   #        any one digit
//   [list]   any one character of the list; a-z inside a list is a range
//   [!list]  any one character not in the list
//
// Every other character stands for itself. Matching ignores letter case and
// character width: the text and the literal parts of the pattern are compared
// after NFKC normalisation with case folding (ICU's nfkc_cf), so ＡＢＣ, ABC
// and abc find each other and ﾊﾟｿｺﾝ finds パソコン. The pattern characters are
// recognised before folding: a full-width ＊ or ？ is an ordinary character.
//
// Details of the language:
// - Characters are those of the folded text: ? takes one character of it
//   (ﾊﾟ folds to the single パ; ß folds to ss, two characters).
// - # takes one character that is 0 to 9 after folding: the ASCII digits and
//   their full-width, superscript and circled forms (０, ², ①), but not the
//   decimal digits of other scripts, which folding leaves as they are.
// - A list's items are folded one at a time, a range's ends likewise; [Ａ-Ｚ]
//   is [a-z]. An item or range end whose folded form is not exactly one
//   character (ß, ﬁ) matches nothing; a range whose ends come in descending
//   order matches nothing.
// - Inside a list, *, ?, # and [ stand for themselves; - stands for itself
//   first or last in the list. The list ends at the first ]; [] matches the
//   empty text, [!] any one character. A [ with no ] after it stands for
//   itself, as does a ] outside a list.
// - Text that is not valid UTF-8 is read with U+FFFD for each bad sequence.
class LikePattern
{
public:
    explicit LikePattern(std::string_view pattern);

    // Folds text with the caller's buffer as scratch, then matches it.
    bool matches(std::string_view text, std::string& buffer) const;
    bool matches(std::string_view text) const;
    // Matches text that FoldForLike has already folded.
    bool matchesFolded(std::string_view folded) const;

    // The characters around which the pattern folds a text before matching
    // it (FoldTriggerScan::foldAround), when it folds only around some; a
    // text folded around these and any others matches it as the text
    // folded whole does. Nothing when the pattern folds the whole text.
    const FoldTriggerScan* foldTriggers() const { return m_unfolded ? &*m_unfolded : nullptr; }
    // Whether the pattern tests a text for a run of ASCII characters of its
    // literals before folding it (AsciiRunFilter), which tells most texts
    // apart faster than a search of the text folded around its triggers.
    bool testsAsciiRun() const { return m_asciiRun.has_value(); }
    // The folded literal of a pattern *literal*: a text matches it when its
    // folded form holds the literal. Empty for every other pattern.
    std::string_view soleLiteral() const
    {
        return isStarLiteralStar() ? std::string_view(m_elements[1].literal) : std::string_view();
    }

    // The literal parts of the pattern, folded, in order: every match holds
    // each of them in its folded text.
    std::vector<std::string_view> literals() const;

    // The ranges of folded text (byte offsets, end past the last byte) that
    // the pattern matches as a part of it: found from left to right without
    // overlap, each the shortest match at the first place one starts at or
    // after the end of the range before. Empty matches are left out.
    struct Span
    {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Span> spansIn(std::string_view folded) const;

private:
    enum class Kind
    {
        Literal,
        AnyChar,
        Digit,
        List,
        Star
    };
    struct Range
    {
        char32_t first;
        char32_t last;
    };
    struct Element
    {
        Kind kind;
        std::string literal;       // Literal: the folded text
        std::vector<Range> ranges; // List: in order, apart; single characters are ranges of one
        bool negated = false;      // List: [!...]
        // List, when it has many ranges: a bit for each character of the
        // Basic Multilingual Plane, so that a character is looked up at once.
        std::vector<std::uint64_t> plane = {};

        bool listHolds(char32_t c) const;
    };
    // The elements between two stars (or an end of the pattern). Each takes
    // a fixed number of characters, so the whole takes a fixed number too.
    struct Segment
    {
        std::size_t begin = 0; // its elements
        std::size_t end = 0;
        std::size_t chars = 0; // the characters it takes
        // To find it in text, unless it is one literal (found with memmem):
        // bit i of a character's mask says the segment's i-th character
        // takes it (Shift-And). The masks by intervals of code points: the
        // interval from bounds[k] holds the characters of masks[k * words].
        // No masks when they would be too many; then each is worked out.
        std::size_t words = 0;
        std::vector<char32_t> bounds;
        std::vector<std::uint64_t> masks;
        std::vector<std::uint32_t> asciiInterval; // the interval of each ASCII character
    };

    void addLiteral(std::string_view raw);
    void addElement(Element element);
    void choosePrefilter();
    void compileLists();
    void compileSegments();
    void compileSearch(Segment& segment) const;
    void maskOf(const Segment& segment, char32_t c, std::uint64_t* mask) const;
    bool accepts(const Element& element, char32_t c) const;
    std::size_t matchAt(const Segment& segment, std::string_view text, std::size_t at) const;
    std::size_t find(const Segment& segment, std::string_view text, std::size_t from,
                     std::size_t limit) const;
    static std::size_t matchOne(const Element& element, std::string_view text, std::size_t at);

    std::vector<Element> m_elements;
    std::vector<Segment> m_segments; // one more than the stars
    std::size_t m_minimumChars = 0;  // the characters every match takes
    // The raw forms of a character that every match holds in its folded
    // text (RawFormsOf): a text that holds none of them cannot match.
    class RawFormSet
    {
    public:
        explicit RawFormSet(const std::vector<char32_t>& forms);
        bool heldBy(std::string_view text) const;
        std::size_t size() const { return m_forms.size(); }

    private:
        std::vector<std::string> m_forms; // each a character's UTF-8
    };
    // Such sets for a few characters of the literals, those with the fewest
    // raw forms first: a text that misses one of the sets is not folded.
    std::vector<RawFormSet> m_prefilter;

    // For a run of ASCII characters in a literal (Windows), whose letters
    // have too many raw forms for the sets above.
    void chooseAsciiRunFilter();
    std::optional<AsciiRunFilter> m_asciiRun;
    bool m_runIsPattern = false; // the pattern is *run*

    // For a pattern *phrase*: the phrase as written. A text that holds it
    // where folding cuts the text before and after it holds its folded form,
    // and matches without being folded.
    bool isStarLiteralStar() const;
    void choosePhrase();
    bool holdsPhrase(std::string_view text) const;
    std::string m_phrase;
    bool m_phraseJoined = false; // the literal was made of more than one run

    // For a pattern of literals and stars alone: the raw characters that
    // could make the folded text differ from the text where a literal may
    // stand. A text without any of them matches as it stands, unfolded.
    void chooseUnfoldedMatch();
    std::optional<FoldTriggerScan> m_unfolded;

    // For a pattern *literal* whose characters all have several raw forms
    // (katakana: full and half width), for which the sets above would search
    // the text once for each form: the text folded around the triggers above
    // is searched once for the literal itself instead.
    void choosePhraseScan();
    std::optional<LiteralPairScan> m_phraseScan;
};

} // namespace hmr
