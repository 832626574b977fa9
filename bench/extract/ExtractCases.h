#pragma once

// The extraction conditions both extraction benchmarks run, each with the
// closest ripgrep search over the archive's files.

#include "forms/ExtractionStatement.h"

namespace hmr::bench {

struct ExtractCase
{
    const char* label;
    ExtractionField field;
    const char* condition;
    // A fixed phrase or a regular expression.
    const char* rgPattern;
};

inline const ExtractCase ExtractCases[] = {
    {"content, 2 kanji", ExtractionField::Content, "今日", "今日"},
    {"content, 4 kana", ExtractionField::Content, "よろしく", "よろしく"},
    {"content, 6 ASCII", ExtractionField::Content, "Window", "Window"},
    // The archive's common words, each in a tenth to a sixth of the messages:
    // too many for the index to narrow the read much.
    {"content, common 4", ExtractionField::Content, "携帯電話", "携帯電話"},
    {"content, common 2", ExtractionField::Content, "時間", "時間"},
    {"content, common 7", ExtractionField::Content, "Windows", "Windows"},
    // Rarer than the others: what the index does when it narrows more.
    {"content, rare 3", ExtractionField::Content, "宝くじ", "宝くじ"},
    // A title is one line of a message block, so the AND of the condition is
    // both phrases on a title line, in either order.
    {"title, AND/OR", ExtractionField::Title, "Re: AND (質問 OR 教えて)",
     R"(^\|\|題名\|\|.*(Re:.*(質問|教えて)|(質問|教えて).*Re:))"},
};

} // namespace hmr::bench
