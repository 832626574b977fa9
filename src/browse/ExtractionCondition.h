#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace hmr {

// The condition of an extraction statement of the form
//
//   SELECT * FROM LOG WHERE condition ORDER BY LNO
//
// (words in any case, any white space between them) when the condition is
// made only of comparisons TITLE LIKE 'text', CONTENT LIKE 'text' and
// USER LIKE 'text', AND, OR and parentheses, as frmFilter's statements and
// the extractions by poster are: a condition that tests each
// row on its own fields, so the matching rows can be looked for part by part
// of the table and put in order afterwards. Nothing for every other
// statement. The balance of the parentheses is not checked; the store checks
// it when it prepares the statement.
std::optional<QString> RowwiseCondition(const QString& statement);

// The FTS5 query over the trigram index (TrigramIndex.h) that names every
// message a rowwise condition may find: each CONTENT comparison as the
// sequences of its pattern (TrigramQuery), joined as the condition joins
// them. Nothing when the index cannot narrow the messages down: a title
// comparison or a pattern without three characters in a row stands for
// every message, so it leaves an AND to its other side and makes an OR
// stand for every message.
std::optional<QString> ContentTrigramQuery(const QString& condition);

// A rowwise condition that gives the same result for every row, with the
// comparisons of one field that an OR joins made one call
// like_any(FIELD, 'pattern', ...) (LikeFunction.h), which folds the field's
// text once for all of them. Nothing when no OR joins two comparisons of
// one field, or when the condition does not read as a whole.
std::optional<QString> GroupedLikeCondition(const QString& condition);

// The phrases an extraction looked for, apart for the two fields: the
// pattern of each TITLE and CONTENT comparison of a rowwise condition with
// the * put on each side of it taken off, in the order of the condition (a
// poster comparison has none: the name is in neither field). The message
// pane highlights them.
struct ConditionPhrases
{
    QStringList title;
    QStringList content;

    bool isEmpty() const { return title.isEmpty() && content.isEmpty(); }
};

// The phrases of an extraction statement of frmFilter's form
// (RowwiseCondition); none for any other statement.
ConditionPhrases StatementPhrases(const QString& statement);

} // namespace hmr
