#include "text/LikePattern.h"

#include "LikeCases.h"
#include "text/LiteralPairScan.h"
#include "text/TextFolding.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <unicode/utf8.h>
#include <vector>

using namespace hmr;
using hmr::test::Cases;
using hmr::test::LikeCase;

TEST(LikePattern, MatchesEveryElementOfTheLanguage)
{
    for (const LikeCase& c : Cases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern + " text " + c.text);
        EXPECT_EQ(LikePattern(c.pattern).matches(c.text), c.expected);
    }
}

TEST(LikePattern, BadUtf8ReadsAsReplacementCharacters)
{
    EXPECT_TRUE(LikePattern("?").matches("\xff"));
    EXPECT_TRUE(LikePattern("a?b").matches("a\xe3\x81"
                                           "b"));
    EXPECT_TRUE(LikePattern("*\xef\xbf\xbd*").matches("x\xc0y"));
    EXPECT_TRUE(LikePattern("\xff*").matches("\xef\xbf\xbdz"));
    EXPECT_FALSE(LikePattern("*\xff*").matches("abc"));
}

TEST(LikePattern, PathologicalPatternsStayLinear)
{
    const std::string as(1'000'000, 'a');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LikePattern("*a*a*a*a*b").matches(as));
    EXPECT_FALSE(LikePattern("*a*a*a*a*a*a*a*a*a*a*a*a*").matches(std::string(11, 'a')));
    EXPECT_TRUE(LikePattern("*a*a*a*a*a*a*a*a*a*a*a*a*").matches(std::string(12, 'a')));
    EXPECT_FALSE(LikePattern("*?a*?a*?a*?a*[b]").matches(as));
    EXPECT_FALSE(LikePattern("*aaaaaaaaaaaaaaaaaaaab*").matches(as));
    EXPECT_TRUE(LikePattern("*a*a*a*a*a").matches(as));
    // Backtracking over every star would not finish in a lifetime; the
    // bound is loose enough for a sanitizer build on a loaded machine.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(30));
}

// Long conditions: a bracket list of 40,000 characters over a long text,
// and 10,000 single characters before a digit over one message of 350,000
// characters. Guards against testing every character against every range
// of the list, and against trying the segment again at every place: either
// makes these take many seconds instead of a small part of one.
TEST(LikePattern, LongConditionsTakeTimeLinearInTheText)
{
    // Every other ideograph from U+4E00 to U+9DFE, each twice over.
    std::string list = "*[";
    for (int i = 0; i < 40000; ++i) {
        char bytes[4];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, UChar32(0x4E00 + 2 * i % 0x5000));
        list.append(bytes, std::size_t(length));
    }
    list += "]*";
    std::string kana;
    for (int i = 0; i < 350000; ++i)
        kana += "あ";
    const std::string anyThenDigit = "*" + std::string(10000, '?') + "#*";

    const auto start = std::chrono::steady_clock::now();
    const LikePattern longList(list);
    EXPECT_FALSE(longList.matches(kana));
    EXPECT_TRUE(longList.matches(kana + "\xe4\xb8\x80")); // 一, U+4E00
    EXPECT_FALSE(longList.matches("\xe4\xb8\x81"));       // 丁, U+4E01
    EXPECT_TRUE(longList.matches("x\xe9\xb7\xbe"));       // U+9DFE
    EXPECT_FALSE(longList.matches("\xe9\xbe\x8d"));       // 龍, U+9F8D
    const LikePattern digitLate(anyThenDigit);
    EXPECT_FALSE(digitLate.matches(kana));
    EXPECT_TRUE(digitLate.matches(kana + "1"));
    EXPECT_FALSE(digitLate.matches(std::string(9999, 'x') + "1")); // one too short
    EXPECT_TRUE(digitLate.matches(std::string(10000, 'x') + "1"));
    // Quadratic work takes over half a minute here in an optimised build and
    // minutes under the sanitizers; the matcher takes a fraction of a second
    // (seven under the sanitizers on a machine running a hundred jobs).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Random patterns of every element against random texts, with a plain
// table of which pattern prefix matches which text prefix as the
// reference. The characters used fold to themselves, so the reference
// needs no folding; long patterns cross the 64-character words of the
// matcher's search, long lists its table of the plane.
TEST(LikePattern, AgreesWithAPlainTableOfPrefixes)
{
    struct Token
    {
        std::string source;
        enum
        {
            Char,
            Any,
            Digit,
            List,
            Star
        } kind;
        std::u32string chars; // Char: the character; List: its characters
        bool negated = false;
    };
    const std::vector<std::pair<std::string, char32_t>> alphabet = {
        {"a", U'a'}, {"b", U'b'}, {"c", U'c'}, {"1", U'1'}, {"あ", U'あ'}, {"い", U'い'}};
    std::mt19937 random(4711);
    const auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const auto makeToken = [&]() -> Token {
        switch (pick(8)) {
        case 0:
            return {"*", Token::Star, {}};
        case 1:
            return {"?", Token::Any, {}};
        case 2:
            return {"#", Token::Digit, {}};
        case 3: {
            Token list{"[", Token::List, {}};
            if (pick(3) == 0) {
                list.negated = true;
                list.source += "!";
            }
            // Sometimes many single items apart: more ranges than a short
            // list holds without the plane's table.
            const bool many = pick(3) == 0;
            const std::size_t count = many ? 12 : 1 + pick(3);
            for (std::size_t i = 0; i < count; ++i) {
                if (many) {
                    const char32_t c = U'a' + char32_t(2 * i);
                    list.source += char(c);
                    list.chars += c;
                } else if (pick(4) == 0) {
                    list.source += "a-c";
                    list.chars += U"abc";
                } else {
                    const auto& [text, c] = alphabet[pick(alphabet.size())];
                    list.source += text;
                    list.chars += c;
                }
            }
            list.source += "]";
            return list;
        }
        default: {
            const auto& [text, c] = alphabet[pick(alphabet.size())];
            return {text, Token::Char, std::u32string(1, c)};
        }
        }
    };
    const auto reference = [](const std::vector<Token>& tokens, const std::u32string& text) {
        // at[j]: the tokens so far match the first j characters.
        std::vector<char> at(text.size() + 1, 0);
        at[0] = 1;
        for (const Token& token : tokens) {
            std::vector<char> next(text.size() + 1, 0);
            for (std::size_t j = 0; j <= text.size(); ++j) {
                if (token.kind == Token::Star) {
                    next[j] = at[j] || (j > 0 && next[j - 1]);
                    continue;
                }
                if (j == 0 || !at[j - 1])
                    continue;
                const char32_t c = text[j - 1];
                const bool takes = token.kind == Token::Any ||
                                   (token.kind == Token::Digit && c >= U'0' && c <= U'9') ||
                                   (token.kind == Token::Char && token.chars[0] == c) ||
                                   (token.kind == Token::List &&
                                    (token.chars.find(c) != std::u32string::npos) != token.negated);
                next[j] = takes;
            }
            at = std::move(next);
        }
        return at[text.size()] != 0;
    };

    const std::vector<std::pair<std::string, char32_t>> textAlphabet = {
        {"a", U'a'}, {"b", U'b'}, {"c", U'c'},   {"e", U'e'},   {"1", U'1'},
        {"2", U'2'}, {"x", U'x'}, {"あ", U'あ'}, {"い", U'い'}, {"う", U'う'}};
    int mismatches = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<Token> tokens;
        const std::size_t length = pick(5) == 0 ? 60 + pick(90) : pick(10);
        std::string source;
        for (std::size_t i = 0; i < length; ++i) {
            tokens.push_back(makeToken());
            // Stars are rarer in long patterns, so that the segments between
            // them grow past one word.
            if (length > 20 && tokens.back().kind == Token::Star && pick(6) != 0)
                tokens.back() = {"?", Token::Any, {}};
            source += tokens.back().source;
        }
        const LikePattern pattern(source);
        for (int t = 0; t < 20; ++t) {
            std::u32string chars;
            std::string text;
            const std::size_t textLength = pick(4) == 0 ? pick(400) : pick(16);
            for (std::size_t i = 0; i < textLength; ++i) {
                // Mostly the pattern's own characters, so that matches happen.
                const auto& [piece, c] = pick(3) == 0 ? textAlphabet[pick(textAlphabet.size())]
                                                      : alphabet[pick(alphabet.size())];
                text += piece;
                chars += c;
            }
            if (pattern.matches(text) != reference(tokens, chars) && ++mismatches < 10)
                ADD_FAILURE() << source << " on " << text << ": the reference says "
                              << reference(tokens, chars);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(LikePattern, StarThenLiteralOnTextWithoutStorage)
{
    // A default string_view has no data at all: a star then a literal must
    // not read through its null pointer.
    EXPECT_FALSE(LikePattern("*\xa4\xfb*\xc3STRASSE").matches(std::string_view()));
    EXPECT_FALSE(LikePattern("*a").matches(std::string_view()));
    EXPECT_TRUE(LikePattern("*").matches(std::string_view()));
    EXPECT_FALSE(LikePattern("*abc").matches("ab"));
    EXPECT_TRUE(LikePattern("*abc").matches("xabc"));
}

TEST(LikePattern, RowsSkippedBeforeFoldingAreRowsThatCannotMatch)
{
    // A text without any raw form of one of the pattern's characters is not
    // folded; the forms that fold into a character count as that character.
    for (const auto& [pattern, text] : std::vector<std::pair<const char*, const char*>>{
             {"*よ*", "ゟ"},     // folds to より
             {"*日*", "㊐"},     // circled ideograph
             {"*日*", "⽇"},     // the Kangxi radical 日
             {"*今日*", "今㏠"}, // 1日 in one square
             {"*ろ*", "ろ"},
             {"*ガ*", "ｶﾞ"}, // half-width kana and voiced mark
             {"*が*", "が"}, // a composition
             {"*か*", "が̣"}, // stays が: no か in the folded text
             {"*:*", "："},
             {"*ｗｉｎ*", "𝐖in"},
             // Runs of ASCII, whose letters have many raw forms each.
             {"*windows*", "WｉnDoWs"},      // full-width among ASCII
             {"*windows*", "Win\u00ADdows"}, // a soft hyphen folds to nothing
             {"*windows*", "Win\u200Ddows"}, // so does a joiner
             {"*windows*", "Wi\u0301ndows"}, // the accent takes the i
             {"*windows*", "Win\xff"
                           "dows"}, // a bad byte stays a character
             {"*windows*", "Win\xe3\x81"
                           "dows"}, // a cut sequence too
             {"*iii*", "Ⅲ"},        // folds to iii
             {"*mw*", "㎽"},
             {"*dix*", "DⅨ"}, // Ⅸ folds to ix, read on from the D
             {"*xiv*", "XⅢV"},
             {"*ks*", "Kſ"}, // the Kelvin sign, the long s
             {"*file*", "ﬁle"},
             {"*a-b*", "A−B"},
         }) {
        std::string folded;
        EXPECT_EQ(LikePattern(pattern).matches(text),
                  LikePattern(pattern).matchesFolded(FoldForLike(text, folded)))
            << pattern << " " << text;
    }
    EXPECT_TRUE(LikePattern("*windows*").matches("WｉnDoWs"));
    EXPECT_TRUE(LikePattern("*windows*").matches("Win\u00ADdows"));
    EXPECT_FALSE(LikePattern("*windows*").matches("Wi\u0301ndows"));
    EXPECT_TRUE(LikePattern("*dix*").matches("DⅨ"));
    EXPECT_FALSE(LikePattern("*xiv*").matches("XⅢV"));
    EXPECT_TRUE(LikePattern("*よ*").matches("ゟ"));
    EXPECT_TRUE(LikePattern("*日*").matches("㊐"));

    // Random texts of those forms and their neighbours against random
    // patterns: skipping never changes a result.
    const std::vector<std::string> pieces = {
        "よ", "ゟ", "り", "日", "㊐", "㏠", "⽇", "今", "か", "が", "゙", "̣", "ｶ", "ﾞ", "カ", "ろ",
        "し", "く", "ｸ", "w", "W", "ｗ", "𝐖", "é", "e", "́", "ÿ", "ã", "a", " ", "1", "１", "ⅰ",
        "i", "〜", "～", "~", "−", "-", "Ⅲ", "\u00AD", "\u200D", "︀", "㎽", "m", "K", "k", "ſ",
        "s", "ｓ", "ﬁ", "f", "\xff", "\xe3\x81", "I", "Ｉ",
        // Full-width and half-width forms, which the filter of ASCII runs
        // tells apart by their last byte, and signs around them.
        "！", "（", "ﾟ", "ｦ", "\uFFA0", "\uFEFF", "Ｗ", "ｎ", "N", "d", "O", "…", "ω"};
    const std::vector<std::string> patterns = {
        "*よ*",  "*日*",   "*今日*",  "*がか*", "*か*",   "*ろし*", "*く*",  "*w*",
        "*é*",   "?よ*",   "*か?日*", "*[か]*", "*ｸ*",    "*1*",    "*i*",   "よ",
        "*り",   "*wi*",   "*a1*",    "*ie*",   "*~*",    "*-1*",   "*iii*", "*mw*",
        "*ks*",  "*fi*",   "*wiw*",   "*i-a*",  "*sk*",   "*ii*",   "?ii*",  "*Wi*",
        "*WIN*", "*wind*", "*今日*",  "*日よ*", "*かが*", "*よ*"};
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    // Long texts too, whose bytes the filter of ASCII runs reads 32 at a
    // time where it can; each text both ways.
    std::uniform_int_distribution<int> length(0, 8);
    std::uniform_int_distribution<int> longLength(9, 60);
    int mismatches = 0;
    for (const std::string& source : patterns) {
        const LikePattern pattern(source);
        for (int round = 0; round < 4000; ++round) {
            std::string text;
            for (int i = round % 4 == 0 ? longLength(random) : length(random); i > 0; --i)
                text += pieces[piece(random)];
            std::string folded;
            const bool expected = pattern.matchesFolded(FoldForLike(text, folded));
            for (const bool wide : {true, false}) {
                AsciiRunFilter::allowWideFlags(wide);
                if (pattern.matches(text) != expected && ++mismatches < 10)
                    ADD_FAILURE() << source << " on " << text << (wide ? " (wide)" : "");
            }
            AsciiRunFilter::allowWideFlags(true);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Patterns of literals and stars are matched on the text with only the
// characters folded that could make a literal stand elsewhere in the folded
// text (half-width kana and their voiced marks, joiners, combining marks,
// characters that fold to nothing, bad bytes); the result is always that of
// the text folded whole, whether the scan reads 32 bytes at a time or not.
TEST(LikePattern, TextFoldedAroundItsTriggersMatchesAsFoldedWhole)
{
    EXPECT_TRUE(LikePattern("*パソコン*").matches("ﾉｰﾄﾊﾟｿｺﾝ"));
    EXPECT_TRUE(LikePattern("*パソコン*").matches("ﾊﾟソｺン"));
    EXPECT_TRUE(LikePattern("*パソコン*").matches("ハ\u309Aソコン"));
    EXPECT_TRUE(LikePattern("*パソコン*").matches("パソ\u00ADコン"));
    EXPECT_FALSE(LikePattern("*パソコン*").matches("パソコ\u3099ン"));
    EXPECT_TRUE(LikePattern("*パソ*ン*").matches("ﾊﾟｿ！Ａﾝ"));
    EXPECT_FALSE(LikePattern("*パソコン*").matches("ﾊﾞｿｺﾝ"));

    const std::vector<std::string> pieces = {
        "パ",   "ソ", "コ", "ン",     "ハ",       "ﾊ",  "ﾟ",  "ﾞ",  "ｿ",      "ｺ",      "ﾝ",
        "ｶ",    "カ", "ガ", "\u309A", "\u3099",   "゜", "ヿ", "㌀", "\u00AD", "\u200D", "︀",
        "Ａ",   "a",  "A",  "！",     "〜",       "ア", "ー", "時", "間",     "\xff",   "\xe3\x81",
        "\xbd", " ",  "\n", "ゾ",     "ソ\u3099", "ｶﾞ", "ｱ",  "か", "は",     "日",     "ﾟ"};
    const std::vector<std::string> patterns = {
        "*パソコン*", "*パソ*ン*",  "パソ*",  "*コン",   "パ",   "*ガ*",    "*ソ*",
        "*カ*ア*",    "*a*",        "*時間*", "*アー*",  "*ゾ*", "*ン*ン*", "*",
        "",           "*ソ\u3099*", "*間*",   "*時*か*", "*は*", "*日*"};
    std::mt19937 random(2027);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 80);
    int mismatches = 0;
    for (const std::string& source : patterns) {
        const LikePattern pattern(source);
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            for (int i = length(random); i > 0; --i)
                text += pieces[piece(random)];
            std::string folded;
            const bool expected = pattern.matchesFolded(FoldForLike(text, folded));
            for (const bool wide : {true, false}) {
                FoldTriggerScan::allowWideFlags(wide);
                LiteralPairScan::allowWideFlags(wide);
                if (pattern.matches(text) != expected && ++mismatches < 10)
                    ADD_FAILURE() << source << " on " << text << (wide ? " (wide)" : "");
            }
            FoldTriggerScan::allowWideFlags(true);
            LiteralPairScan::allowWideFlags(true);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Spans of folded text, as highlighting takes them: left to right, without
// overlap, the shortest match at each start.
TEST(LikePattern, SpansAreShortestMatchesFromLeftToRight)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
    };
    const Case cases[] = {
        {"ab", "xabyab", {{1, 3}, {4, 6}}},
        {"aa", "aaaaa", {{0, 2}, {2, 4}}},            // without overlap
        {"a*b", "a-b-b a b", {{0, 3}, {6, 9}}},       // the shortest at each start
        {"a?c", "abcadc", {{0, 3}, {3, 6}}},          // ? one character
        {"#-#", "1-2-3 x-4 5-6", {{0, 3}, {10, 13}}}, // # a digit
        {"[xy]z", "az yz xz", {{3, 5}, {6, 8}}},      // a list
        {"a*z", "aaaa", {}},                          // no end: none at all
        {"*", "abc", {}},                             // empty matches left out
        {"b*", "abc", {{1, 2}}},                      // a trailing star takes nothing
        {"\xe3\x81\x82", "x\xe3\x81\x82y", {{1, 4}}}, // bytes of UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern + " text " + c.text);
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        for (const LikePattern::Span& span : LikePattern(c.pattern).spansIn(c.text))
            spans.emplace_back(span.begin, span.end);
        EXPECT_EQ(spans, c.spans);
    }
}
