#include "text/LikeAnyPattern.h"

#include <algorithm>

namespace hmr {

LikeAnyPattern::LikeAnyPattern(const std::vector<std::string_view>& patterns)
{
    m_patterns.reserve(patterns.size());
    for (const std::string_view pattern : patterns)
        m_patterns.emplace_back(pattern);
    // Phrases of one byte, and those with a run of ASCII characters, are
    // found faster by the patterns' own tests.
    FoldTriggerScan triggers;
    std::vector<std::string_view> phrases;
    for (const LikePattern& pattern : m_patterns) {
        const FoldTriggerScan* own = pattern.foldTriggers();
        const std::string_view phrase = pattern.soleLiteral();
        if (!own || phrase.size() < 2 || pattern.testsAsciiRun() ||
            phrases.size() == LiteralPairScan::MostLiterals)
            return;
        triggers.add(*own);
        phrases.push_back(phrase);
    }
    triggers.prepare();
    m_triggers.emplace(std::move(triggers));
    m_phrases.emplace(phrases);
}

bool LikeAnyPattern::matches(std::string_view text, std::string& buffer) const
{
    // A text without any pattern's characters to fold around, as most are,
    // holds a phrase as it stands when its folded form does.
    if (m_phrases && !m_triggers->foundIn(text))
        return m_phrases->foundIn(text);
    // Each pattern folds the text only around its own characters, if at
    // all: most reject the text before that.
    for (const LikePattern& pattern : m_patterns) {
        if (pattern.matches(text, buffer))
            return true;
    }
    return false;
}

} // namespace hmr
