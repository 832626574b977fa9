#include "store/LikeMatcher.h"

#include "store/Database.h"
#include "store/StoreError.h"
#include "support/TempStore.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <vector>

using namespace hmr;
using hmr::test::TempStore;

namespace {

struct LikeCase
{
    const char* pattern;
    const char* text;
    bool expected;
};

// clang-format off
const LikeCase Cases[] = {
    // plain characters and the empty pattern
    {"abc", "abc", true},       {"abc", "abcd", false},     {"abc", "ab", false},
    {"", "", true},             {"", "a", false},
    // *
    {"*", "", true},            {"*", "あいう", true},      {"**", "x", true},
    {"*b*", "abc", true},       {"*b*", "ac", false},       {"a*c", "abbbc", true},
    {"a*c", "abcb", false},     {"*c", "abc", true},        {"a*", "xa", false},
    {"*a*a*b", "aaab", true},   {"*ab*ab", "abxab", true},  {"*ab*ab", "abab x", false},
    {"*東京*", "今日は東京へ", true},
    // ?
    {"?", "", false},           {"?", "あ", true},          {"??", "あ", false},
    {"a?c", "a本c", true},      {"*?", "", false},          {"*?", "x", true},
    // #: a digit after folding
    {"#", "5", true},           {"#", "a", false},          {"#", "５", true},
    {"a#b", "a1b", true},       {"##", "1", false},         {"#", "\u0663", false},
    // lists and ranges
    {"[abc]", "b", true},       {"[abc]", "d", false},      {"[a-c]", "b", true},
    {"[a-c]", "", false},       {"[!a-c]", "b", false},     {"[!a-c]", "d", true},
    {"[!a-c]", "", false},      {"[a-]", "-", true},        {"[-a]", "-", true},
    {"[a-c-]", "-", true},      {"[z-a]", "m", false},      {"[*]", "*", true},
    {"[*]", "a", false},        {"[?]", "?", true},         {"[#]", "#", true},
    {"[#]", "1", false},        {"[[]", "[", true},         {"a[]b", "ab", true},
    {"[!]", "x", true},         {"[!]", "", false},         {"x[0-9]y", "x7y", true},
    {"*[ア-ン]*", "ｶﾒﾗ", true}, {"[Ａ-Ｚ]", "m", true},     {"[A-Z]", "q", true},
    {"[あい]", "う", false},    {"[!あい]", "う", true},
    // a [ with no ] and a lone ] are ordinary characters
    {"[", "[", true},           {"a[b", "a[b", true},       {"[!", "[!", true},
    {"]", "]", true},           {"*[*", "x[y", true},
    // letter case and character width
    {"ABC", "abc", true},       {"abc", "ABC", true},       {"ＡＢＣ", "abc", true},
    {"abc", "ＡＢＣ", true},    {"*abc*", "xxＡbＣxx", true},
    {"*ﾊﾟｿｺﾝ*", "新しいパソコン", true},                  {"*パソコン*", "ﾊﾟｿｺﾝ通信", true},
    // full-width pattern characters are ordinary characters
    {"＊", "abc", false},       {"＊", "＊", true},         {"a＊", "a*", true},
    {"？", "x", false},         {"＃", "1", false},         {"［a］", "a", false},
    // ? takes one character of the folded text: ß folds to ss
    {"?", "ß", false},          {"??", "ß", true},
};
// clang-format on

// The reference folding, straight from ICU, for checking the ASCII shortcut.
std::string icuFolded(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCCasefoldInstance(status);
    std::string out;
    n->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

// The reference reading of bad UTF-8: U+FFFD for each sequence U8_NEXT
// refuses, then ICU's folding of the whole text.
std::string icuFoldedRepaired(const std::string& text)
{
    std::string repaired;
    int32_t at = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (at < int32_t(text.size())) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, int32_t(text.size()), c);
        if (c < 0)
            c = 0xFFFD;
        char out[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(out, length, c);
        repaired.append(out, std::size_t(length));
    }
    return icuFolded(repaired);
}

class LikeSql : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = Database::open(store.path(QStringLiteral("like.db")),
                            Database::OpenMode::CreateIfMissing);
    }

    // 1, 0 or -1 for Null.
    int like(const char* pattern, const char* text)
    {
        Statement query = db->prepare(QStringLiteral("SELECT ?2 LIKE ?1"));
        query.bind(1, QString::fromUtf8(pattern)).bind(2, QString::fromUtf8(text));
        EXPECT_TRUE(query.step());
        return query.isNull(0) ? -1 : int(query.int64(0));
    }

    int scalar(const char* sql)
    {
        Statement query = db->prepare(QString::fromUtf8(sql));
        EXPECT_TRUE(query.step());
        return query.isNull(0) ? -1 : int(query.int64(0));
    }

    TempStore store;
    std::unique_ptr<Database> db;
};

} // namespace

TEST(LikePattern, MatchesEveryElementOfTheLanguage)
{
    for (const LikeCase& c : Cases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern + " text " + c.text);
        EXPECT_EQ(LikePattern(c.pattern).matches(c.text), c.expected);
    }
}

TEST(LikePattern, ShortcutsFoldAsIcuDoes)
{
    // Every character of the Basic Multilingual Plane alone and among
    // neighbours that take the shortcuts (kana, a capital, a small letter).
    int mismatches = 0;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string one = QString::fromUcs4(&c, 1).toStdString();
        for (const std::string& text : {one, "Aか" + one + "b", one + one}) {
            std::string buffer;
            if (std::string(foldForLike(text, buffer)) != icuFolded(text) && ++mismatches < 10)
                ADD_FAILURE() << "U+" << std::hex << unsigned(c);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(LikePattern, FoldingFromTheFirstChangeCombinesWithWhatPrecedes)
{
    // The first character that changes may compose with the one before it,
    // which the shortcuts alone would have left as it is.
    for (const std::string text : {
             "abce\u0301",                 // e and a combining acute: é
             "xyzA\u0301b",                // a capital and a combining acute: á
             "きょうか\u3099",             // か and a combining voiced mark: が
             "abc\u1100\u1161",            // Hangul jamo: 가
             "abc\uAC00\u11A8",            // a syllable and a final jamo: 각
             "ふつうの\uFF8A\uFF9F\uFF7F", // half-width ﾊﾟｿ
             "A\u0301\u0301",
             "\u0301abc",                // a mark with nothing before it
             "Abc\u0301Ｄ\u0302e\u0303", // several changes one after another
         }) {
        std::string buffer;
        EXPECT_EQ(std::string(foldForLike(text, buffer)), icuFolded(text)) << text;
    }
}

TEST(LikePattern, BadUtf8AfterTheShortcutsReadsAsIcuWould)
{
    // Validity is checked only from where the shortcuts stop.
    for (const std::string tail : {
             "\xff",
             "\xe3\x81",
             "\xed\xa0\x80",
             "\xf4\x90\x80\x80",
             "\xf0\x80\x80\x80",
             "\xe0\x80\x80",
             "\xc1\xbf",
             "\xf5\x80\x80\x80",
             "\x80",
             "\xf0\x9f\x98\x80",
             "\xef\xbf\xbf",
             "\xf4\x8f\xbf\xbf",
             "\xe3\x81\x8b\xe3",
             "\xc3\xa9\xc3",
         }) {
        for (const std::string head : {"", "abc", "Ａbc", "abcＡ", "かなＡ", "xe\u0301"}) {
            const std::string text = head + tail + "Zz";
            std::string buffer;
            EXPECT_EQ(std::string(foldForLike(text, buffer)), icuFoldedRepaired(text)) << text;
        }
    }
}

TEST(LikePattern, FoldingAgreesWithIcuOnMixedTexts)
{
    // Random texts of characters that stay, capitals, characters that
    // change, marks that combine with what precedes them, characters beyond
    // the Basic Multilingual Plane and bad bytes, in every order.
    const std::vector<std::string> pieces = {
        "a",      "z",      " ",          "\r\n",       "0",          "A",      "Q",
        "か",     "ア",     "漢",         "、",         "ー",         "가",     "\u1100",
        "\u1161", "\u11A8", "\u0301",     "\u0308",     "\u3099",     "\u309A", "\uFF9E",
        "\uFF9F", "ｶ",      "ﾊ",          "Ａ",         "ｗ",         "！",     "＞",
        "～",     "…",      "①",          "ß",          "ﬁ",          "Å",      "é",
        "\u00AD", "\u200B", "\U0001D400", "\U0001F600", "\U00020000", "\xff",   "\xe3\x81",
        "\x80"};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    int mismatches = 0;
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i)
            text += pieces[piece(random)];
        std::string buffer;
        if (std::string(foldForLike(text, buffer)) != icuFoldedRepaired(text) && ++mismatches < 10)
            ADD_FAILURE() << text;
    }
    EXPECT_EQ(mismatches, 0);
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

// The issue's long conditions: a bracket list of 40,000 characters over a
// long text, and 10,000 single characters before a digit over one message
// of 350,000 characters. Each took many seconds while every character was
// tested against every range, or the segment was tried again at every
// place; now each takes a small part of a second.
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
    // Before, these took over half a minute together; loose for a
    // sanitizer build on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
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
    // A default string_view has no data at all; found by fuzzing.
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
         }) {
        std::string folded;
        EXPECT_EQ(LikePattern(pattern).matches(text),
                  LikePattern(pattern).matchesFolded(foldForLike(text, folded)))
            << pattern << " " << text;
    }
    EXPECT_TRUE(LikePattern("*よ*").matches("ゟ"));
    EXPECT_TRUE(LikePattern("*日*").matches("㊐"));

    // Random texts of those forms and their neighbours against random
    // patterns: skipping never changes a result.
    const std::vector<std::string> pieces = {"よ",   "ゟ", "り", "日", "㊐", "㏠", "⽇", "今", "か",
                                             "が",   "゙",   "̣",   "ｶ",  "ﾞ",  "カ", "ろ", "し", "く",
                                             "ｸ",    "w",  "W",  "ｗ", "𝐖",  "é",  "e",  "́",   "ÿ",
                                             "ã", "a",  " ",  "1",  "１", "ⅰ",  "i"};
    const std::vector<std::string> patterns = {
        "*よ*", "*日*",    "*今日*", "*がか*", "*か*", "*ろし*", "*く*", "*w*", "*é*",
        "?よ*", "*か?日*", "*[か]*", "*ｸ*",    "*1*",  "*i*",    "よ",   "*り"};
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 8);
    int mismatches = 0;
    for (const std::string& source : patterns) {
        const LikePattern pattern(source);
        for (int round = 0; round < 4000; ++round) {
            std::string text;
            for (int i = length(random); i > 0; --i)
                text += pieces[piece(random)];
            std::string folded;
            if (pattern.matches(text) != pattern.matchesFolded(foldForLike(text, folded)) &&
                ++mismatches < 10)
                ADD_FAILURE() << source << " on " << text;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(LikeSql, StoreLikeUsesThePatternLanguage)
{
    for (const LikeCase& c : Cases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern + " text " + c.text);
        EXPECT_EQ(like(c.pattern, c.text), c.expected ? 1 : 0);
    }
    EXPECT_EQ(scalar("SELECT 'abc' LIKE '*B*'"), 1);
    // SQL's own wildcards are ordinary characters here.
    EXPECT_EQ(scalar("SELECT 'abc' LIKE 'a%'"), 0);
    EXPECT_EQ(scalar("SELECT 'a%' LIKE 'a%'"), 1);
    EXPECT_EQ(scalar("SELECT 'abc' LIKE 'a_c'"), 0);
    EXPECT_EQ(scalar("SELECT 'abc' NOT LIKE '*z*'"), 1);
    // Numbers are matched as their text.
    EXPECT_EQ(scalar("SELECT 1234 LIKE '1#3*'"), 1);
}

TEST_F(LikeSql, NullGivesNull)
{
    EXPECT_EQ(scalar("SELECT NULL LIKE '*'"), -1);
    EXPECT_EQ(scalar("SELECT 'a' LIKE NULL"), -1);
    EXPECT_EQ(scalar("SELECT like(NULL, NULL)"), -1);
}

TEST_F(LikeSql, EscapeIsRefused)
{
    EXPECT_THROW(scalar("SELECT 'a*' LIKE 'a!*' ESCAPE '!'"), StoreFailure);
}

TEST_F(LikeSql, PatternThatChangesFromRowToRowIsCompiledForEachRow)
{
    db->exec("CREATE TABLE T (N INTEGER, P TEXT, S TEXT);"
             "INSERT INTO T VALUES (1, '*b*', 'abc'), (2, '*b*', 'xyz'), (3, 'x*', 'xyz'),"
             " (4, 'x*', 'abc'), (5, '[!a]*', 'abc'), (6, NULL, 'abc'), (7, '*', 'q');");
    Statement query = db->prepare(QStringLiteral("SELECT N, S LIKE P FROM T ORDER BY N"));
    std::string results;
    while (query.step())
        results += query.isNull(1) ? 'N' : char('0' + query.int64(1));
    EXPECT_EQ(results, "1010"
                       "0N1");
}

TEST_F(LikeSql, ColumnSearchFindsRowsWithAndWithoutFolding)
{
    db->exec("CREATE TABLE T (N INTEGER, S TEXT);"
             "INSERT INTO T VALUES (1, '中古のﾊﾟｿｺﾝを買った'), (2, 'パソコン'), (3, 'PASOKON'),"
             " (4, NULL), (5, 'ぱそこん');");
    auto found = [&](const char* pattern) {
        Statement query = db->prepare(QStringLiteral("SELECT N FROM T WHERE S LIKE ?1 ORDER BY N"));
        query.bind(1, QString::fromUtf8(pattern));
        std::string numbers;
        while (query.step())
            numbers += char('0' + query.int64(0));
        return numbers;
    };
    EXPECT_EQ(found("*パソコン*"), "12");
    EXPECT_EQ(found("*ﾊﾟｿｺﾝ*"), "12");
    EXPECT_EQ(found("*pasokon*"), "3");
    EXPECT_EQ(found("*"), "1235");
}
