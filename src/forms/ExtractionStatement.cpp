#include "forms/ExtractionStatement.h"

#include <QRegularExpression>
#include <QStringList>

namespace hmr {
namespace {

constexpr char16_t IdeographicSpace = u'\u3000';

bool isConditionSpace(QChar c)
{
    return c == u' ' || c == IdeographicSpace;
}

bool isOperator(const QString& token)
{
    const QString upper = token.toUpper();
    return upper == u"AND" || upper == u"OR" || upper == u"(" || upper == u")";
}

// The text as the body of a literal: every single quote doubled so that it
// cannot end the literal.
QString quoted(const QString& text)
{
    QString body = text;
    body.replace(u'\'', QStringLiteral("''"));
    return body;
}

// field LIKE '*phrase*'.
QString comparison(const QString& column, const QString& phrase)
{
    return column + QStringLiteral(" LIKE '*") + quoted(phrase) + QStringLiteral("*'");
}

const QString StatementHead =
    QStringLiteral(" SELECT *") + QStringLiteral(" FROM   LOG") + QStringLiteral(" WHERE ");
const QString StatementTail = QStringLiteral(" ORDER BY LNO");

// The comparisons and operators of a condition typed in frmFilter, joined by
// single spaces.
QString conditionText(const QString& condition, ExtractionField field)
{
    const QString column =
        field == ExtractionField::Title ? QStringLiteral("TITLE") : QStringLiteral("CONTENT");

    // Parentheses always stand apart as tokens; splitting is at each single
    // space, so two spaces in a row leave an empty word that keeps the
    // phrase's inner spacing.
    QString rewritten = condition;
    rewritten.replace(u'(', QStringLiteral("( "));
    rewritten.replace(u')', QStringLiteral(" )"));
    const QStringList tokens = TrimConditionSpaces(rewritten).split(u' ');

    QStringList parts;
    QString phrase;
    for (const QString& token : tokens) {
        if (!isOperator(token)) {
            phrase += token + u' ';
            continue;
        }
        const QString trimmed = TrimConditionSpaces(phrase);
        if (!trimmed.isEmpty())
            parts << comparison(column, trimmed);
        parts << token;
        phrase.clear();
    }
    const QString trimmed = TrimConditionSpaces(phrase);
    if (!trimmed.isEmpty())
        parts << comparison(column, trimmed);

    return parts.join(u' ');
}

// Whether the condition's parentheses pair up: none closes before it opens,
// and every one opened is closed.
bool parenthesesBalance(const QString& text)
{
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

} // namespace

QString EmptyConditionMessage()
{
    return QStringLiteral("条件入力して下さい");
}

QString TrimConditionSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isConditionSpace(text[begin]))
        ++begin;
    while (end > begin && isConditionSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool IsEmptyCondition(const QString& condition)
{
    return TrimConditionSpaces(condition).isEmpty();
}

QString BuildExtractionStatement(const QString& condition, ExtractionField field)
{
    if (IsEmptyCondition(condition))
        return QString();
    return StatementHead + conditionText(condition, field) + StatementTail;
}

QString LiteralLikePattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'*' || c == u'?' || c == u'#' || c == u'[')
            pattern += u'[' + QString(c) + u']';
        else if (c == QChar(0))
            pattern += u'?';
        else
            pattern += c;
    }
    return pattern;
}

QString BuildPosterStatement(const QString& poster, const QString& condition, ExtractionField field)
{
    if (poster.isEmpty())
        return QString();
    QString where = QStringLiteral("USER LIKE '") + quoted(LiteralLikePattern(poster)) + u'\'';
    if (!IsEmptyCondition(condition)) {
        // A parenthesis inside a word (a(b) is a part of its phrase: only
        // those outside the literals count.
        const QString text = conditionText(condition, field);
        static const QRegularExpression literals(QStringLiteral("'(?:[^']|'')*'"));
        where += parenthesesBalance(QString(text).remove(literals))
                     ? QStringLiteral(" AND (") + text + u')'
                     : QStringLiteral(" AND ") + text;
    }
    return StatementHead + where + StatementTail;
}

} // namespace hmr
