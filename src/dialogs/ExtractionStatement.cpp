#include "dialogs/ExtractionStatement.h"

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

// field LIKE '*phrase*', with every single quote of the phrase doubled so that
// it cannot end the literal.
QString comparison(const QString& column, const QString& phrase)
{
    QString quoted = phrase;
    quoted.replace(u'\'', QStringLiteral("''"));
    return column + QStringLiteral(" LIKE '*") + quoted + QStringLiteral("*'");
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

    return QStringLiteral(" SELECT *") + QStringLiteral(" FROM   LOG") + QStringLiteral(" WHERE ") +
           parts.join(u' ') + QStringLiteral(" ORDER BY LNO");
}

} // namespace hmr
