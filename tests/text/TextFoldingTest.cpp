#include "text/TextFolding.h"

#include "text/Utf8.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <vector>

using namespace hmr;

namespace {

// The reference folding: ICU's, then the variant signs made one.
std::string icuFolded(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCCasefoldInstance(status);
    icu::UnicodeString folded = n->normalize(icu::UnicodeString::fromUTF8(text), status);
    EXPECT_TRUE(U_SUCCESS(status));
    folded.findAndReplace(u"\u301C", u"~")
        .findAndReplace(u"\u2212", u"-")
        .findAndReplace(u"\u2016", u"\u2225")
        .findAndReplace(u"\u2014", u"\u2015");
    std::string out;
    folded.toUTF8String(out);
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

} // namespace

TEST(TextFolding, ShortcutsFoldAsIcuDoes)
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
            if (std::string(FoldForLike(text, buffer)) != icuFolded(text) && ++mismatches < 10)
                ADD_FAILURE() << "U+" << std::hex << unsigned(c);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TextFolding, FoldingFromTheFirstChangeCombinesWithWhatPrecedes)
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
        EXPECT_EQ(std::string(FoldForLike(text, buffer)), icuFolded(text)) << text;
    }
}

TEST(TextFolding, BadUtf8AfterTheShortcutsReadsAsIcuWould)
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
            EXPECT_EQ(std::string(FoldForLike(text, buffer)), icuFoldedRepaired(text)) << text;
        }
    }
}

TEST(TextFolding, FoldingAgreesWithIcuOnMixedTexts)
{
    // Random texts of characters that stay, capitals, characters that
    // change, marks that combine with what precedes them, characters beyond
    // the Basic Multilingual Plane and bad bytes, in every order.
    const std::vector<std::string> pieces = {
        "a",          "z",          " ",          "\r\n",   "0",        "A",      "Q",
        "か",         "ア",         "漢",         "、",     "ー",       "가",     "\u1100",
        "\u1161",     "\u11A8",     "\u0301",     "\u0308", "\u3099",   "\u309A", "\uFF9E",
        "\uFF9F",     "ｶ",          "ﾊ",          "Ａ",     "ｗ",       "！",     "＞",
        "～",         "…",          "①",          "ß",      "ﬁ",        "Å",      "é",
        "〜",         "−",          "－",         "‖",      "∥",        "—",      "―",
        "\u207B",     "\u0338",     "￠",         "￡",     "￢",       "\u00AD", "\u200B",
        "\U0001D400", "\U0001F600", "\U00020000", "\xff",   "\xe3\x81", "\x80"};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    int mismatches = 0;
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i)
            text += pieces[piece(random)];
        std::string buffer;
        if (std::string(FoldForLike(text, buffer)) != icuFoldedRepaired(text) && ++mismatches < 10)
            ADD_FAILURE() << text;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TextFolding, VariantSignsOfJapaneseEncodersFoldTogether)
{
    // Each pair both ways: the two members fold to one text, as do the ASCII
    // forms that full-width ～ and － already folded to.
    const std::vector<std::vector<std::string>> families = {
        {"〜", "～", "~"}, {"−", "－", "-"}, {"‖", "∥"}, {"—", "―"},
        {"¢", "￠"},       {"£", "￡"},      {"¬", "￢"}};
    for (const std::vector<std::string>& family : families) {
        std::string first;
        const std::string folded(FoldForLike("a" + family[0] + "b", first));
        for (const std::string& member : family) {
            std::string buffer;
            EXPECT_EQ(std::string(FoldForLike("a" + member + "b", buffer)), folded) << member;
            EXPECT_EQ(FoldedChar(QString::fromStdString(member).toUcs4().front()),
                      QString::fromStdString(folded).toUcs4().at(1))
                << member;
        }
    }
    // Through ICU's own segments too: a sign before a combining mark, and a
    // superscript minus that ICU folds to −.
    std::string buffer;
    EXPECT_EQ(std::string(FoldForLike("x\u2014\u0301〜", buffer)), "x\u2015\u0301~");
    EXPECT_EQ(std::string(FoldForLike("\u207B1", buffer)), "-1");
}

TEST(TextFolding, RawFormsOfASignHoldEveryVariant)
{
    const auto holds = [](char32_t folded, char32_t raw) {
        const auto forms = RawFormsOf(folded);
        return forms && std::find(forms->begin(), forms->end(), raw) != forms->end();
    };
    EXPECT_TRUE(holds(U'~', 0x301C));
    EXPECT_TRUE(holds(U'~', 0xFF5E));
    EXPECT_TRUE(holds(U'-', 0x2212));
    EXPECT_TRUE(holds(U'-', 0xFF0D));
    EXPECT_TRUE(holds(0x2225, 0x2016));
    EXPECT_TRUE(holds(0x2015, 0x2014));
    EXPECT_TRUE(holds(0x00A2, 0xFFE0));
}

// A half-width sound mark folds apart from every character before it whose
// folded form does not end in one that takes the marks: the two fold to
// what each folds to alone. Those that take them are the kana with voiced
// or semi-voiced forms and the combining marks.
TEST(TextFolding, SoundMarksJoinOnlyTheCharactersThatTakeThem)
{
    for (const char32_t c : {U'か', U'カ', U'は', U'ホ', U'ウ', U'ゝ', U'\u3099', U'\u0301'})
        EXPECT_TRUE(TakesSoundMarks(c)) << std::hex << unsigned(c);
    for (const char32_t c : {U'日', U'ア', U'ん', U'a', U'ｶ', U'ー', U'ﾞ'})
        EXPECT_FALSE(TakesSoundMarks(c)) << std::hex << unsigned(c);
    int joined = 0;
    int tried = 0;
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string alone;
        utf8::Append(alone, c);
        std::string buffer;
        const std::string folded(FoldForLike(alone, buffer));
        char32_t last = 0;
        for (std::size_t at = 0; at < folded.size();)
            last = utf8::Next(folded, at);
        if (folded.empty() || TakesSoundMarks(last))
            continue;
        ++tried;
        for (const char32_t mark : HalfWidthSoundMarks) {
            std::string markText;
            utf8::Append(markText, mark);
            std::string markBuffer;
            const std::string apart = folded + std::string(FoldForLike(markText, markBuffer));
            if (FoldForLike(alone + markText, buffer) != apart && ++joined < 10)
                ADD_FAILURE() << "U+" << std::hex << unsigned(c) << " joins its mark";
        }
    }
    EXPECT_EQ(joined, 0);
    EXPECT_GT(tried, 60000);
}
