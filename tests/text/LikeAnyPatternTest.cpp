#include "text/LikeAnyPattern.h"

#include "text/FoldTriggerScan.h"
#include "text/LikePattern.h"
#include "text/LiteralPairScan.h"
#include "text/TextFolding.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace hmr;

namespace {

// Random texts of pieces: kana that take the sound marks and their
// half-width forms, the marks themselves, kanji, characters that fold to
// nothing or to another, ASCII, bad bytes.
const std::vector<std::string> Pieces = {
    "今",     "日",   "電", "話", "か", "カ", "ｶ",        "ﾞ",      "ﾟ",      "ハ",
    "ﾊ",      "は",   "ぱ", "が", "ガ", "ア", "ｱ",        "\u3099", "\u309A", "\u00AD",
    "\u200D", "Ａ",   "a",  "A",  "b",  " ",  "\n",       "㈰",     "⽇",     "\xff",
    "\xe3",   "ファ", "イ", "ル", "ﾌｧ", "ｲﾙ", "よろしく", "ﾖﾛｼｸ",   "ご",     "ｺﾞ"};

std::string randomText(std::mt19937& random)
{
    std::uniform_int_distribution<std::size_t> piece(0, Pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    std::string text;
    for (int i = length(random); i > 0; --i)
        text += Pieces[piece(random)];
    return text;
}

} // namespace

// Any of several patterns matches a text exactly when one of them matches
// its folded whole: phrases searched together on texts that need no
// folding, the others one by one, whether the scans read 32 bytes at a time
// or not.
TEST(LikeAnyPattern, MatchesWhenAnyPatternMatchesTheFoldedText)
{
    const std::vector<std::vector<std::string>> sets = {
        {"*今日*", "*電話*"},
        {"*今日*", "*か*", "*ファイル*"},
        {"*ガ*", "*は*", "*ア*"},
        {"*a*", "*今日*"},         // a phrase of one byte
        {"*ab*", "*Ａb*", "*日*"}, // ASCII and full-width letters
        {"*よろしく*", "*ご*"},
        {"今*", "*日"}, // not phrases: tried one by one
        {"*今?*", "*話*"},
        {"*今日*", "*日*", "*今*", "*話*", "*電*", "*か*", "*ハ*", "*ア*", "*ル*"}, // nine
    };
    std::mt19937 random(21);
    int mismatches = 0;
    for (const std::vector<std::string>& set : sets) {
        const std::vector<std::string_view> views(set.begin(), set.end());
        const LikeAnyPattern any(views);
        std::vector<LikePattern> each;
        for (const std::string& source : set)
            each.emplace_back(source);
        for (int round = 0; round < 3000; ++round) {
            const std::string text = randomText(random);
            std::string folded;
            const std::string_view whole = FoldForLike(text, folded);
            bool expected = false;
            for (const LikePattern& pattern : each)
                expected = expected || pattern.matchesFolded(whole);
            for (const bool wide : {true, false}) {
                FoldTriggerScan::allowWideFlags(wide);
                LiteralPairScan::allowWideFlags(wide);
                std::string buffer;
                if (any.matches(text, buffer) != expected && ++mismatches < 10)
                    ADD_FAILURE() << set.front() << "... on " << text << (wide ? " (wide)" : "");
            }
            FoldTriggerScan::allowWideFlags(true);
            LiteralPairScan::allowWideFlags(true);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The literals are found wherever they stand: at either end, across the
// runs of 32 bytes the scan reads, with their pair of bytes near the start
// of the text, among many places where the pair stands alone.
TEST(LiteralPairScan, FindsEachLiteralWhereverItStands)
{
    const std::vector<std::string_view> literals = {"電話", "よろしく", "ab", "x今y"};
    const LiteralPairScan scan(literals);
    // 話 ends the first literal; its last two bytes alone, and others.
    const std::vector<std::string> fillers = {"a", "b", "話", "\xa9\xb1", "く", "今", "y", "."};
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> filler(0, fillers.size() - 1);
    std::uniform_int_distribution<int> length(0, 50);
    int mismatches = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i)
            text += fillers[filler(random)];
        if (round % 2 == 0) {
            const std::string_view literal = literals[std::size_t(round / 2) % literals.size()];
            text.insert(std::uniform_int_distribution<std::size_t>(0, text.size())(random),
                        literal);
        }
        bool expected = false;
        for (const std::string_view literal : literals)
            expected = expected || text.find(literal) != std::string::npos;
        for (const bool wide : {true, false}) {
            LiteralPairScan::allowWideFlags(wide);
            if (scan.foundIn(text) != expected && ++mismatches < 10)
                ADD_FAILURE() << text << (wide ? " (wide)" : "");
        }
        LiteralPairScan::allowWideFlags(true);
    }
    EXPECT_EQ(mismatches, 0);
}
