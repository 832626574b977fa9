#include "text/LikeHits.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace hmr;

namespace {

// The hits as the texts they cover, which reads better than offsets.
std::vector<std::string> hitTexts(const std::string& text, const std::vector<std::string>& phrases)
{
    std::vector<std::string> texts;
    for (const TextSpan& hit : LikeHits(text, phrases))
        texts.push_back(text.substr(hit.begin, hit.end - hit.begin));
    return texts;
}

} // namespace

TEST(LikeHits, CoverTheCharactersOfTheTextThatTheFoldedMatchCameFrom)
{
    struct Case
    {
        const char* label;
        std::string text;
        std::vector<std::string> phrases;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        {"width: the voiced mark joins its kana",
         "新しいﾊﾟｿｺﾝとパソコン",
         {"パソコン"},
         {"ﾊﾟｿｺﾝ", "パソコン"}},
        {"width and case", "ＡＢＣ abc Abc", {"aBc"}, {"ＡＢＣ", "abc", "Abc"}},
        {"a wildcard phrase", "携帯の電話と携帯電話", {"携帯*電話"}, {"携帯の電話", "携帯電話"}},
        {"? and # take a folded character", "第１話と第2話", {"第#話"}, {"第１話", "第2話"}},
        {"a list", "ＡＸ BX CX", {"[ab]x"}, {"ＡＸ", "BX"}},
        {"overlapping phrases are merged", "xabcdx", {"abc", "bcd"}, {"abcd"}},
        {"one phrase inside another", "xabcdx", {"bc", "abcd"}, {"abcd"}},
        {"hits that touch stay apart", "abab", {"ab"}, {"ab", "ab"}},
        {"a letter and its combining mark",
         "cafe\xcc\x81 caf\xc3\xa9",
         {"café"},
         {"cafe\xcc\x81", "caf\xc3\xa9"}},
        {"a character folding to two", "Straße", {"ss"}, {"ß"}},
        {"no phrase", "abc", {}, {}},
        {"no hit", "abc", {"x"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(hitTexts(c.text, c.phrases), c.hits);
    }
}

TEST(LikeHits, OffsetsStayThoseOfTextWithBadBytes)
{
    const std::string text = "a\xff\xe3\x81 ｂ";
    const std::vector<TextSpan> hits = LikeHits(text, {"b"});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(text.substr(hits[0].begin), "ｂ");
    EXPECT_EQ(hits[0].end, text.size());
    EXPECT_EQ(LikeHits("x\xffy", {"?y"}), (std::vector<TextSpan>{{1, 3}}));
}

// Japanese encoders write these signs as either member of a pair; a phrase
// with one highlights the other in the text, both ways.
TEST(LikeHits, EitherMemberOfAVariantSignPairHitsTheOther)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"〜", "～"}, {"−", "－"}, {"‖", "∥"}, {"—", "―"}, {"¢", "￠"}, {"£", "￡"}, {"¬", "￢"},
    };
    for (const auto& [a, b] : pairs) {
        for (const auto& [typed, written] : {std::pair(a, b), std::pair(b, a)}) {
            SCOPED_TRACE(std::string(typed) + " finds " + written);
            const std::string text = std::string("9時") + written + "17時";
            EXPECT_EQ(hitTexts(text, {std::string("時") + typed + "1"}),
                      std::vector<std::string>{std::string("時") + written + "1"});
        }
    }
}
