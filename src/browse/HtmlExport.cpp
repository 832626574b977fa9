#include "browse/HtmlExport.h"

#include "browse/ExtractionCondition.h"
#include "browse/MessageRow.h"

#include <QIODevice>
#include <algorithm>

namespace hmr {
namespace {

// The page's look, inside it so that the one file is the whole page: the
// pane's text in the reader's Japanese font with its line breaks, wrapped
// at the window's width, and the hits on the pane's yellow.
constexpr const char* PageStyle =
    "body { margin: 1em auto; max-width: 60em; padding: 0 1em; color: #000; background: #fff;\n"
    "       font-family: \"IPAPGothic\", \"Noto Sans CJK JP\", sans-serif; line-height: 1.5; }\n"
    "h1 { font-size: 1.25em; }\n"
    "article { border-top: 1px solid #bbb; padding: .5em 0 1em; }\n"
    "h2 { font-size: .9em; font-weight: normal; color: #555; margin: 0 0 .3em; }\n"
    "pre { font-family: inherit; white-space: pre-wrap; overflow-wrap: anywhere; margin: 0; }\n"
    "mark { background: #ff0; color: #000; }\n"
    "p.count { border-top: 1px solid #bbb; padding-top: .5em; color: #555; }\n";

// Replies are indented by their depth, up to a depth past which a deep
// thread would leave no room for its text.
constexpr int DeepestIndent = 20;
constexpr double IndentEm = 1.5;

// Categories a list's title names before it counts the rest.
constexpr int NamedCategories = 3;

const QChar Replacement(QChar::ReplacementCharacter);

bool isNoncharacter(char32_t code)
{
    return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

// Appends the character at text[at], a surrogate pair whole, as HTML and
// gives the index after it.
qsizetype appendHtml(QString& out, QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    switch (c) {
    case u'&':
        out += QLatin1StringView("&amp;");
        return at + 1;
    case u'<':
        out += QLatin1StringView("&lt;");
        return at + 1;
    case u'>':
        out += QLatin1StringView("&gt;");
        return at + 1;
    case u'"':
        out += QLatin1StringView("&quot;");
        return at + 1;
    case u'\'':
        out += QLatin1StringView("&#39;");
        return at + 1;
    case u'\r':
        // CR LF is one line end: the LF writes it.
        if (at + 1 >= text.size() || text[at + 1] != u'\n')
            out += u'\n';
        return at + 1;
    case u'\n':
    case u'\t':
        out += QChar(c);
        return at + 1;
    default:
        break;
    }
    if (c < 0x20) {
        out += QChar(char16_t(0x2400 + c));
    } else if (c == 0x7F) {
        out += QChar(u'\u2421');
    } else if (c >= 0x80 && c <= 0x9F) {
        out += Replacement;
    } else if (QChar::isHighSurrogate(c)) {
        if (at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            if (isNoncharacter(QChar::surrogateToUcs4(c, text[at + 1].unicode())))
                out += Replacement;
            else
                out += text.mid(at, 2);
            return at + 2;
        }
        out += Replacement;
    } else if (QChar::isLowSurrogate(c) || isNoncharacter(c)) {
        out += Replacement;
    } else {
        out += QChar(c);
    }
    return at + 1;
}

QString messageHeading(const MessageRow& row, const QString& categoryText)
{
    QString heading = categoryText + QStringLiteral("　番号 ") + QString::number(row.number);
    if (row.res && *row.res != 0)
        heading += QStringLiteral("　レス元 ") + QString::number(*row.res);
    return heading;
}

} // namespace

QString HtmlEscaped(QStringView text)
{
    return MarkedHtml(text, {});
}

QString MarkedHtml(QStringView text, const std::vector<PaneSpan>& hits)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 16);
    std::size_t next = 0; // the hit to open or close next
    bool open = false;
    for (qsizetype at = 0;;) {
        if (open && at >= hits[next].start + hits[next].length) {
            out += QLatin1StringView("</mark>");
            open = false;
            ++next;
        }
        while (!open && next < hits.size() && hits[next].length <= 0)
            ++next;
        // A hit opens at the first character at or after its start, so
        // that a mark never splits a surrogate pair.
        if (!open && next < hits.size() && at >= hits[next].start && at < text.size()) {
            out += QLatin1StringView("<mark>");
            open = true;
        }
        if (at >= text.size())
            break;
        at = appendHtml(out, text, at);
    }
    if (open)
        out += QLatin1StringView("</mark>");
    return out;
}

QString ThreadPageTitle(const QString& categoryText, const MessageRow& first,
                        const QString& condition)
{
    QString title =
        categoryText +
        QStringLiteral("　スレッド %1「%2」").arg(QString::number(first.number), first.title);
    if (!condition.isEmpty())
        title += QStringLiteral("　条件「%1」").arg(condition);
    return title;
}

QString ListPageTitle(const QStringList& categoryTexts, const QString& condition)
{
    QString categories = categoryTexts.mid(0, NamedCategories).join(u'、');
    if (categoryTexts.size() > NamedCategories)
        categories += QStringLiteral("ほか%1カテゴリ").arg(categoryTexts.size() - NamedCategories);
    const QString extraction = QStringLiteral("「%1」で抽出").arg(condition);
    return categories.isEmpty() ? extraction : categories + u'　' + extraction;
}

bool HtmlExportWriter::put(const QString& html)
{
    if (m_failed)
        return false;
    const QByteArray bytes = html.toUtf8();
    // A device may take part of a write (a file that reaches the end of the
    // disk); the rest is written again, which then fails with the reason.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = m_out.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            m_failed = true;
            return false;
        }
        done += qsizetype(written);
    }
    return true;
}

bool HtmlExportWriter::begin(const QString& title)
{
    const QString escaped = HtmlEscaped(title);
    return put(QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n"
                              "<meta charset=\"utf-8\">\n<title>") +
               escaped + QStringLiteral("</title>\n<style>\n") + QString::fromUtf8(PageStyle) +
               QStringLiteral("</style>\n</head>\n<body>\n<h1>") + escaped +
               QStringLiteral("</h1>\n"));
}

bool HtmlExportWriter::write(const MessageRow& row, const QString& categoryText,
                             const ConditionPhrases& phrases, int depth)
{
    QString html = QStringLiteral("<article");
    if (depth > 0)
        html += QStringLiteral(" style=\"margin-left: %1em\"")
                    .arg(QString::number(std::min(depth, DeepestIndent) * IndentEm));
    html += QStringLiteral(">\n<h2>") + HtmlEscaped(messageHeading(row, categoryText)) +
            QStringLiteral("</h2>\n<pre>");
    const QString text = ComposeMessageText(row);
    html += phrases.isEmpty() ? HtmlEscaped(text) : MarkedHtml(text, MessageHits(row, phrases));
    html += QStringLiteral("</pre>\n</article>\n");
    if (!put(html))
        return false;
    ++m_messages;
    return true;
}

bool HtmlExportWriter::finish()
{
    return put(QStringLiteral("<p class=\"count\">%1件</p>\n</body>\n</html>\n").arg(m_messages));
}

} // namespace hmr
