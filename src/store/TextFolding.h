#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folding under which the pattern language and the phrase index compare
// texts.
namespace hmr {

// The folded form of text that matching compares: NFKC with case folding, bad
// UTF-8 sequences replaced by U+FFFD. Text that folding leaves unchanged comes
// back as it is; otherwise the result is written to buffer.
std::string_view foldForLike(std::string_view text, std::string& buffer);

// The one character c folds to, when it folds to exactly one.
std::optional<char32_t> foldedChar(char32_t c);

// The raw characters whose folded text may hold c: c itself and those whose
// folded form holds it, decomposed. Nothing for a character that has a
// canonical decomposition (folding composes it from others), for U+FFFD
// (bad bytes read as it) and when ICU's data is missing.
std::optional<std::vector<char32_t>> rawFormsOf(char32_t c);

} // namespace hmr
