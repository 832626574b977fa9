#pragma once

#include <QString>

namespace hmr {

// The field an extraction searches: the messages' titles (optFilter(0)) or
// their contents (optFilter(1)).
enum class ExtractionField
{
    Title,
    Content
};

// The text frmFilter shows when OK is pressed on an empty condition.
QString EmptyConditionMessage();

// The condition with the spaces at its ends removed: the ordinary space
// U+0020 and the ideographic space U+3000.
QString TrimConditionSpaces(const QString& text);

// True when the condition holds nothing but those spaces; frmFilter refuses it.
bool IsEmptyCondition(const QString& condition);

// The complete statement over LOG for a condition typed in frmFilter: every
// field of the rows whose field contains the condition's phrases, joined by
// the AND, OR and parentheses of the condition, ordered by LNO. A phrase is
// the run of words between two operators; it is searched for with the
// store's LIKE as *phrase*, so pattern characters in it keep their meaning,
// and it enters the statement as a literal with each single quote doubled.
// Operators pass in the case typed; their order and the balance of the
// parentheses are not checked, so the store may refuse the statement.
// An empty condition (IsEmptyCondition) gives an empty text.
QString BuildExtractionStatement(const QString& condition, ExtractionField field);

// The store's LIKE pattern that matches the text itself and nothing else
// but its width and case variants: each pattern character (*, ?, #, [) made
// a list of itself ([*]), and a NUL, which cannot stand in a statement, a ?.
QString LiteralLikePattern(const QString& text);

// The statement of an extraction by poster: every field of the rows whose
// USER is the name after width and case folding, ordered by LNO. With a
// condition (not empty), its comparisons on field must hold as well; they
// are those of BuildExtractionStatement, in parentheses when theirs balance
// (when they do not, the store refuses the statement as it would the
// condition's own). The name enters the statement as a literal pattern
// (LiteralLikePattern) with each single quote doubled. An empty name gives
// an empty text.
QString BuildPosterStatement(const QString& poster, const QString& condition = QString(),
                             ExtractionField field = ExtractionField::Title);

} // namespace hmr
