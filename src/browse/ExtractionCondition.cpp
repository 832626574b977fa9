#include "browse/ExtractionCondition.h"

#include "store/TrigramIndex.h"

#include <vector>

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
    // The text of the literal taken last, its doubled quotes made single.
    QString literalText() const
    {
        QString text = m_text.mid(m_literalStart + 1, m_at - m_literalStart - 2);
        text.replace(QStringLiteral("''"), QStringLiteral("'"));
        return text;
    }
    bool takeLiteral()
    {
        m_literalStart = skipSpace();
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
    qsizetype m_literalStart = 0;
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

// The condition read as a tree, each node as the FTS5 query that names
// every message it may find, or nothing when that is every message.
class TrigramQueryParser
{
public:
    explicit TrigramQueryParser(const QString& condition) : m_tokens(condition) {}

    // Nothing also when the condition does not read as a whole.
    std::optional<QString> parse()
    {
        const std::optional<QString> query = orExpression();
        return m_failed || !m_tokens.atEnd() ? std::nullopt : query;
    }

private:
    std::optional<QString> orExpression()
    {
        std::optional<QString> query = andExpression();
        bool everything = !query;
        while (!m_failed && m_tokens.takeWord(u"OR")) {
            const std::optional<QString> right = andExpression();
            everything = everything || !right;
            if (!everything)
                query = u'(' + *query + QStringLiteral(") OR (") + *right + u')';
        }
        return everything ? std::nullopt : query;
    }
    std::optional<QString> andExpression()
    {
        std::optional<QString> query = primary();
        while (!m_failed && m_tokens.takeWord(u"AND")) {
            const std::optional<QString> right = primary();
            if (!query)
                query = right;
            else if (right)
                query = u'(' + *query + QStringLiteral(") AND (") + *right + u')';
        }
        return query;
    }
    std::optional<QString> primary()
    {
        if (m_tokens.takeChar(u'(')) {
            std::optional<QString> query = orExpression();
            if (!m_tokens.takeChar(u')'))
                m_failed = true;
            return query;
        }
        const bool content = m_tokens.takeWord(u"CONTENT");
        if (!(content || m_tokens.takeWord(u"TITLE")) || !m_tokens.takeWord(u"LIKE") ||
            !m_tokens.takeLiteral()) {
            m_failed = true;
            return std::nullopt;
        }
        return content ? TrigramQuery(m_tokens.literalText()) : std::nullopt;
    }

    Tokens m_tokens;
    bool m_failed = false;
};

} // namespace

std::optional<QString> ContentTrigramQuery(const QString& condition)
{
    return TrigramQueryParser(condition).parse();
}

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
