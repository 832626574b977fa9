#pragma once

// Patterns against texts, one of each element of the pattern language and
// its edge cases, for the matcher itself and for SQL's LIKE on a store.
namespace hmr::test {

struct LikeCase
{
    const char* pattern;
    const char* text;
    bool expected;
};

// clang-format off
inline const LikeCase Cases[] = {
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
    // the signs Japanese encoders write as different characters, both ways
    {"*10〜20*", "10～20時", true}, {"*10～20*", "10〜20時", true}, {"*〜*", "a~b", true},
    {"*−5*", "－5度", true},     {"*－5*", "−5度", true},    {"*−*", "a-b", true},
    {"*‖*", "a∥b", true},       {"*∥*", "a‖b", true},       {"[‖]", "∥", true},
    {"*—*", "a―b", true},       {"*―*", "a—b", true},       {"?", "—", true},
    {"*¢*", "1￠", true},        {"*￠*", "1¢", true},        {"*£*", "1￡", true},
    {"*￡*", "1£", true},        {"*¬*", "a￢b", true},       {"*￢*", "a¬b", true},
    {"*〜*", "a-b", false},     {"*‖*", "a|b", false},      {"*—*", "a-b", false},
};
// clang-format on

} // namespace hmr::test
