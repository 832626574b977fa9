#include "browse/MessageView.h"

#include "browse/ExtractionCondition.h"
#include "browse/MessageRow.h"
#include "text/LikeHits.h"

#include <string>

namespace hmr {
namespace {

constexpr int RuleLength = 80;

// Shared by the composed text and MessageHits, so the title's offset follows the label's length.
const QString& titleLabel()
{
    static const QString label = QStringLiteral("タイトル：");
    return label;
}

// The hits of phrases in part, a text that stands at offset in the pane.
void addHits(std::vector<PaneSpan>& hits, const QString& part, qsizetype offset,
             const QStringList& phrases)
{
    if (phrases.isEmpty() || part.isEmpty())
        return;
    const QByteArray bytes = part.toUtf8();
    std::vector<std::string> patterns;
    for (const QString& phrase : phrases)
        patterns.push_back(phrase.toStdString());
    const std::vector<TextSpan> spans =
        LikeHits(std::string_view(bytes.constData(), std::size_t(bytes.size())), patterns);
    if (spans.empty())
        return;
    // The UTF-16 position of each byte offset of the UTF-8 text: a
    // character of four bytes is two units, every shorter one a unit.
    std::vector<qsizetype> unitAt(std::size_t(bytes.size()) + 1, 0);
    // For "あa" the table becomes 0, 0, 0, 1, 2: a hit on "a", bytes 3 to 4, turns into start 1,
    // length 1.
    qsizetype unit = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const qsizetype length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        for (qsizetype i = 0; i < length && at + i < bytes.size(); ++i)
            unitAt[std::size_t(at + i)] = unit;
        unit += length == 4 ? 2 : 1;
        at += length;
    }
    // A span's end is exclusive and may equal the byte count, hence the one extra slot.
    unitAt[std::size_t(bytes.size())] = unit;
    for (const TextSpan& span : spans) {
        const qsizetype start = unitAt[span.begin];
        hits.push_back({offset + start, unitAt[span.end] - start});
    }
}

// Accepts ASCII digits only. An empty text passes, so the caller has to check the length itself.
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
    // The size is tested first, which keeps the indexing in bounds. Only the shape is checked, not
    // the ranges: a month of 13 passes.
    const bool stored = d.size() == 19 && d[4] == u'-' && d[7] == u'-' && d[10] == u' ' &&
                        d[13] == u':' && d[16] == u':' && isDigits(d.mid(0, 4)) &&
                        isDigits(d.mid(5, 2)) && isDigits(d.mid(8, 2)) && isDigits(d.mid(11, 2)) &&
                        isDigits(d.mid(14, 2)) && isDigits(d.mid(17, 2));
    if (!stored)
        return storedDate;
    QString text;
    text.reserve(16);
    // "2004-05-06 07:08:09" becomes "2004/05/06 07:08"; the five characters from position 11 leave
    // out the seconds.
    text.append(d.mid(0, 4)).append(u'/').append(d.mid(5, 2)).append(u'/').append(d.mid(8, 2));
    text.append(u' ').append(d.mid(11, 5));
    return text;
}

QString ComposeMessageText(const MessageRow& row)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    text.reserve(row.content.size() + 200);
    text += titleLabel() + row.title + lineEnd;
    text += QStringLiteral("ホームページ：") + row.homePage + lineEnd;
    text += QStringLiteral("メールアドレス：") + row.mail + lineEnd;
    text += QStringLiteral("投稿者：") + row.user + lineEnd;
    text += QStringLiteral("投稿日：") + MessageDateText(row.date) + lineEnd;
    text += QString(RuleLength, u'-') + lineEnd;
    text += row.content;
    return text;
}

StoreResult<QString> MessageText(Database& database, const QString& category, qint32 number)
{
    StoreResult<std::optional<MessageRow>> row = ReadMessage(database, category, number);
    if (!row)
        return row.error();
    return *row ? ComposeMessageText(**row) : QString();
}

std::vector<PaneSpan> MessageHits(const MessageRow& row, const ConditionPhrases& phrases)
{
    std::vector<PaneSpan> hits;
    addHits(hits, row.title, titleLabel().size(), phrases.title);
    // The body ends the text, so the total length less the body's gives its start, whatever the
    // lengths of the header fields.
    const qsizetype body = ComposeMessageText(row).size() - row.content.size();
    addHits(hits, row.content, body, phrases.content);
    return hits;
}

} // namespace hmr
