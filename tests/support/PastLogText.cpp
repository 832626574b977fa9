/*
 * Builds past-log text from one block template, which logText repeats with rising numbers.
 */
#include "support/PastLogText.h"

namespace hmr::test {

QString separatorLine()
{
    return QStringLiteral("===--+--+--+--+--+--+--+--+--+--+--+--+--===");
}

QString messageBlock(int number, const QString& title, const QString& body, int res)
{
    // Title, reply and body go in through a single arg call, so a %1 inside a title or body is not
    // taken for a place marker.
    return QStringLiteral("||番号||#%1\r\n||題名||%2\r\n||投稿者||太郎\r\n"
                          "||投稿日||2000/10/24（火）11:04\r\n||レス元||%3\r\n%4\r\n")
               .arg(number)
               .arg(title, res ? QStringLiteral("#%1").arg(res) : QString(), body) +
           separatorLine() + QStringLiteral("\r\n");
}

QString logText(int first, int count, int bodyChars)
{
    QString text;
    const QString body(bodyChars, QChar(u'本'));
    for (int i = 0; i < count; ++i)
        text += messageBlock(first + i, QStringLiteral("題名%1").arg(first + i), body);
    return text;
}

} // namespace hmr::test
