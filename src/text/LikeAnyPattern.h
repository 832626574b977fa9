#pragma once

#include "text/FoldTriggerScan.h"
#include "text/LikePattern.h"
#include "text/LiteralPairScan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

// Several patterns of the store's language (LikePattern.h) tried on one
// text at once, as "text LIKE a OR text LIKE b ..." tries them: whether the
// text matches any of them. Where every pattern is a phrase (*literal*)
// that folds a text only around some characters (those that could move its
// literal), a text without any of those characters of any of the phrases,
// as most are, is searched once for all of them (LiteralPairScan); every
// other text is tried with each pattern in turn.
class LikeAnyPattern
{
public:
    explicit LikeAnyPattern(const std::vector<std::string_view>& patterns);

    // Folds text with the caller's buffer as scratch where it must.
    bool matches(std::string_view text, std::string& buffer) const;

    std::size_t size() const { return m_patterns.size(); }

private:
    std::vector<LikePattern> m_patterns;
    // Every phrase's characters to fold around, and the phrases' literals.
    std::optional<FoldTriggerScan> m_triggers;
    std::optional<LiteralPairScan> m_phrases;
};

} // namespace hmr
