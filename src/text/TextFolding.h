#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folding under which the pattern language and the phrase index compare
// texts.
namespace hmr {

// The folded form of text that matching compares: NFKC with case folding, bad
// UTF-8 sequences replaced by U+FFFD, then the signs that Japanese encoders
// write as different characters made one (FoldSignVariant). Text that
// folding leaves unchanged comes back as it is; otherwise the result is
// written to buffer.
std::string_view FoldForLike(std::string_view text, std::string& buffer);

// The sign that c stands for after NFKC with case folding, where encoders of
// code page 932 and of JIS write one sign as different characters: 〜 U+301C
// becomes ~ (which ～ U+FF5E folds to), − U+2212 becomes - (as － U+FF0D
// does), ‖ U+2016 becomes ∥ U+2225 and — U+2014 becomes ― U+2015 (the forms
// code page 932 decodes to). Every other character stays. (¢ £ ¬ and their
// full-width forms already fold together.)
char32_t FoldSignVariant(char32_t c);

// Whether folding never joins c with what precedes it (a normalisation
// boundary before c): a text cut there folds piece by piece to its folded
// whole.
bool FoldsApartBefore(char32_t c);

// Whether folding never joins text from at on with what precedes it: at its
// end, or where a character starts that folding never joins (an ASCII
// character always; a bad sequence reads as U+FFFD, which it never joins).
bool FoldsApartAt(std::string_view text, std::size_t at);

// Changes whenever FoldForLike gives another result for some text, so that
// what was built from folded text (the trigram index) is made again.
constexpr int FoldingVersion = 2;

// Builds the tables that folding and the raw forms are worked out from,
// once for the process, if not built yet (a few milliseconds). Called on a
// thread of its own while something else goes on, it spares the first
// pattern the wait; the tables are built whenever first needed otherwise.
void PrepareFolding();

// The one character c folds to, when it folds to exactly one.
std::optional<char32_t> FoldedChar(char32_t c);

// The raw characters whose folded text may hold c: c itself and those whose
// folded form holds it, decomposed. Nothing for a character that has a
// canonical decomposition (folding composes it from others), for U+FFFD
// (bad bytes read as it) and when ICU's data is missing.
std::optional<std::vector<char32_t>> RawFormsOf(char32_t c);

// The raw characters other than those that stay as they are whose folded
// forms may hold c or a part of c's canonical decomposition. Nothing for
// U+FFFD and when ICU's data is missing.
std::optional<std::vector<char32_t>> ChangingFormsOf(char32_t c);

// The characters of the Basic Multilingual Plane that folding may join with
// what precedes them (or that it leaves to ICU), in code point order.
// Nothing when ICU's data is missing.
std::optional<std::vector<char32_t>> JoiningChars();

// The half-width voiced and semi-voiced sound marks ﾞ and ﾟ, which folding
// makes the combining marks U+3099 and U+309A, and whether folding may join
// them with c or make c out of them: c composes with one of those marks, is
// a combining mark itself, or decomposes into one of them (true as well
// when ICU's data is missing). Next to any other character they fold apart
// from it.
constexpr char32_t HalfWidthSoundMarks[] = {0xFF9E, 0xFF9F};
bool TakesSoundMarks(char32_t c);

// The raw characters that fold to nothing at all (the soft hyphen, joiners,
// variation selectors), in code point order; they may stand between two
// characters of a raw text that are neighbours in its folded text. Nothing
// when ICU's data is missing.
std::optional<std::vector<char32_t>> VanishingChars();

} // namespace hmr
