#include "browse/MessageView.h"

#include "browse/MessageRow.h"

namespace hmr {
namespace {

constexpr int RuleLength = 80;

bool isDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString MessageDateText(const QString& storedDate)
{
    // 'YYYY-MM-DD HH:MM:SS': the store's form of every date it writes.
    const QStringView d(storedDate);
    const bool stored = d.size() == 19 && d[4] == u'-' && d[7] == u'-' && d[10] == u' ' &&
                        d[13] == u':' && d[16] == u':' && isDigits(d.mid(0, 4)) &&
                        isDigits(d.mid(5, 2)) && isDigits(d.mid(8, 2)) && isDigits(d.mid(11, 2)) &&
                        isDigits(d.mid(14, 2)) && isDigits(d.mid(17, 2));
    if (!stored)
        return storedDate;
    QString text;
    text.reserve(16);
    text.append(d.mid(0, 4)).append(u'/').append(d.mid(5, 2)).append(u'/').append(d.mid(8, 2));
    text.append(u' ').append(d.mid(11, 5));
    return text;
}

QString ComposeMessageText(const MessageRow& row)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    text.reserve(row.content.size() + 200);
    text += QStringLiteral("タイトル：") + row.title + lineEnd;
    text += QStringLiteral("ホームページ：") + row.homePage + lineEnd;
    text += QStringLiteral("メールアドレス：") + row.mail + lineEnd;
    text += QStringLiteral("投稿者：") + row.user + lineEnd;
    text += QStringLiteral("投稿日：") + MessageDateText(row.date) + lineEnd;
    text += QString(RuleLength, u'-') + lineEnd;
    text += row.content;
    return text;
}

QString MessageText(Database& database, const QString& category, qint32 number)
{
    const std::optional<MessageRow> row = ReadMessage(database, category, number);
    return row ? ComposeMessageText(*row) : QString();
}

} // namespace hmr
