#include "cli/TextEscapes.h"

namespace hmr::cli {

using escapes::breaksColumns;
using escapes::isControl;
using escapes::isLineEndOrTab;

namespace {

void appendEscape(QString& out, char16_t c)
{
    switch (c) {
    case u'\\':
        out += QLatin1String("\\\\");
        return;
    case u'\t':
        out += QLatin1String("\\t");
        return;
    case u'\n':
        out += QLatin1String("\\n");
        return;
    case u'\r':
        out += QLatin1String("\\r");
        return;
    default:
        break;
    }
    static const char digits[] = "0123456789abcdef";
    out += QLatin1String("\\x");
    out += QLatin1Char(digits[(c >> 4) & 0xf]);
    out += QLatin1Char(digits[c & 0xf]);
}

// text with each character for which escaped(c) holds escaped; text itself
// (shared, not copied) when there is none.
template <class Escaped> QString escapedText(const QString& text, const Escaped& escaped)
{
    qsizetype first = 0;
    while (first < text.size() && !escaped(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size() + 8);
    out += QStringView(text).first(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (escaped(c))
            appendEscape(out, c);
        else
            out += QChar(c);
    }
    return out;
}

} // namespace

QString TerminalText(const QString& text)
{
    return escapedText(text, [](char16_t c) { return isControl(c) && !isLineEndOrTab(c); });
}

QString FieldText(const QString& text, FieldTarget target)
{
    if (target == FieldTarget::Terminal)
        return escapedText(text, [](char16_t c) { return isControl(c) || c == u'\\'; });
    return escapedText(text, breaksColumns);
}

void AppendEscapedField(std::string& out, std::string_view utf8, FieldTarget target)
{
    const QByteArray escaped =
        FieldText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), target).toUtf8();
    out.append(escaped.constData(), std::size_t(escaped.size()));
}

} // namespace hmr::cli
