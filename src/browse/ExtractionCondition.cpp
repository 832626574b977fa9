#include "browse/ExtractionCondition.h"

namespace hmr {
namespace {

// Reads the statement one token at a time: a word, a single-quoted literal
// (a doubled quote stands for one quote inside it), or a single character.
class Tokens
{
public:
    explicit Tokens(const QString& text) : m_text(text) {}

    // Skips white space; the position of the next token.
    qsizetype skipSpace()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
        return m_at;
    }
    bool atEnd() { return skipSpace() == m_text.size(); }

    // Takes the next token when it is the word (in any case).
    bool takeWord(QStringView word)
    {
        const qsizetype start = skipSpace();
        qsizetype end = start;
        while (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_'))
            ++end;
        if (end == start ||
            QStringView(m_text).mid(start, end - start).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        m_at = end;
        return true;
    }
    bool takeChar(QChar c)
    {
        if (skipSpace() == m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    bool takeLiteral()
    {
        if (skipSpace() == m_text.size() || m_text[m_at] != u'\'')
            return false;
        for (qsizetype i = m_at + 1; i < m_text.size(); ++i) {
            if (m_text[i] != u'\'')
                continue;
            if (i + 1 < m_text.size() && m_text[i + 1] == u'\'') {
                ++i; // a doubled quote
                continue;
            }
            m_at = i + 1;
            return true;
        }
        return false; // not closed
    }
    qsizetype position() const { return m_at; }
    void rewind(qsizetype at) { m_at = at; }

private:
    const QString& m_text;
    qsizetype m_at = 0;
};

// One token of the condition; false at the first that is none of its own.
bool takeConditionToken(Tokens& tokens)
{
    if (tokens.takeChar(u'(') || tokens.takeChar(u')') || tokens.takeWord(u"AND") ||
        tokens.takeWord(u"OR"))
        return true;
    return (tokens.takeWord(u"TITLE") || tokens.takeWord(u"CONTENT")) && tokens.takeWord(u"LIKE") &&
           tokens.takeLiteral();
}

} // namespace

std::optional<QString> RowwiseCondition(const QString& statement)
{
    Tokens tokens(statement);
    if (!(tokens.takeWord(u"SELECT") && tokens.takeChar(u'*') && tokens.takeWord(u"FROM") &&
          tokens.takeWord(u"LOG") && tokens.takeWord(u"WHERE")))
        return std::nullopt;
    const qsizetype start = tokens.skipSpace();
    qsizetype end = start;
    for (;;) {
        const qsizetype before = tokens.position();
        if (tokens.takeWord(u"ORDER") && tokens.takeWord(u"BY") && tokens.takeWord(u"LNO") &&
            tokens.atEnd())
            break;
        tokens.rewind(before);
        if (!takeConditionToken(tokens))
            return std::nullopt;
        end = tokens.position();
    }
    if (end == start)
        return std::nullopt;
    return statement.mid(start, end - start);
}

} // namespace hmr
