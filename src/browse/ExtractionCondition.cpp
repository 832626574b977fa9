#include "browse/ExtractionCondition.h"

#include "store/TrigramIndex.h"

#include <QStringList>
#include <algorithm>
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
    return (tokens.takeWord(u"TITLE") || tokens.takeWord(u"CONTENT") || tokens.takeWord(u"USER")) &&
           tokens.takeWord(u"LIKE") && tokens.takeLiteral();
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
        const Node node = orExpression();
        return m_failed || !m_tokens.atEnd() ? std::nullopt : node.query;
    }

private:
    // FTS5's parser has a small stack: a query nested deeper stands for
    // every message instead, which is always right.
    static constexpr int MaxQueryDepth = 24;
    // And a condition nested deeper than this is not read at all (the store
    // refuses far less deep ones).
    static constexpr int MaxConditionDepth = 1000;

    struct Node
    {
        std::optional<QString> query; // nothing: every message
        int depth = 0;
    };

    // Operands joined flat, each in parentheses: a AND b AND c.
    static Node join(const std::vector<Node>& operands, const QString& op)
    {
        if (operands.size() == 1)
            return operands.front();
        Node node;
        QStringList parts;
        for (const Node& operand : operands) {
            parts.append(u'(' + *operand.query + u')');
            node.depth = std::max(node.depth, operand.depth + 1);
        }
        if (node.depth <= MaxQueryDepth)
            node.query = parts.join(op);
        return node;
    }

    Node orExpression()
    {
        std::vector<Node> operands{andExpression()};
        while (!m_failed && m_tokens.takeWord(u"OR"))
            operands.push_back(andExpression());
        // One operand that may be any message makes the whole OR so.
        for (const Node& operand : operands) {
            if (!operand.query)
                return {};
        }
        return join(operands, QStringLiteral(" OR "));
    }
    Node andExpression()
    {
        std::vector<Node> operands;
        do {
            Node operand = primary();
            if (operand.query) // one that may be any message leaves the others
                operands.push_back(std::move(operand));
        } while (!m_failed && m_tokens.takeWord(u"AND"));
        return operands.empty() ? Node{} : join(operands, QStringLiteral(" AND "));
    }
    Node primary()
    {
        if (m_tokens.takeChar(u'(')) {
            if (++m_depth > MaxConditionDepth) {
                m_failed = true;
                return {};
            }
            Node node = orExpression();
            --m_depth;
            if (!m_tokens.takeChar(u')'))
                m_failed = true;
            return node;
        }
        const bool content = m_tokens.takeWord(u"CONTENT");
        if (!(content || m_tokens.takeWord(u"TITLE") || m_tokens.takeWord(u"USER")) ||
            !m_tokens.takeWord(u"LIKE") || !m_tokens.takeLiteral()) {
            m_failed = true;
            return {};
        }
        return {content ? TrigramQuery(m_tokens.literalText()) : std::nullopt, 0};
    }

    Tokens m_tokens;
    bool m_failed = false;
    int m_depth = 0;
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

ConditionPhrases StatementPhrases(const QString& statement)
{
    ConditionPhrases phrases;
    const std::optional<QString> condition = RowwiseCondition(statement);
    if (!condition)
        return phrases;
    Tokens tokens(*condition);
    while (!tokens.atEnd()) {
        if (tokens.takeChar(u'(') || tokens.takeChar(u')') || tokens.takeWord(u"AND") ||
            tokens.takeWord(u"OR"))
            continue;
        const bool title = tokens.takeWord(u"TITLE");
        const bool content = !title && tokens.takeWord(u"CONTENT");
        if (!(title || content || tokens.takeWord(u"USER")) || !tokens.takeWord(u"LIKE") ||
            !tokens.takeLiteral())
            return {}; // RowwiseCondition read it whole, so this does not happen
        // A poster's name is neither in the title nor in the body.
        if (!title && !content)
            continue;
        QString phrase = tokens.literalText();
        if (phrase.startsWith(u'*'))
            phrase.remove(0, 1);
        if (phrase.endsWith(u'*'))
            phrase.chop(1);
        if (!phrase.isEmpty())
            (title ? phrases.title : phrases.content).append(phrase);
    }
    return phrases;
}

} // namespace hmr
