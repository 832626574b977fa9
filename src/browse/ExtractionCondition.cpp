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
    // The literal taken last as it is written, in its quotes.
    QString literalSql() const { return m_text.mid(m_literalStart, m_at - m_literalStart); }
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
    const QString& text() const { return m_text; }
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

// What the readers of a condition share: its tokens, whether it failed to
// read, and how deep in parentheses the reading is.
class ConditionReader
{
protected:
    explicit ConditionReader(const QString& condition) : m_tokens(condition) {}

    // A condition nested deeper than this is not read at all (the store
    // refuses far less deep ones).
    static constexpr int MaxConditionDepth = 1000;

    // After an opening parenthesis: what inner reads, then the closing one.
    template <class Node, class Inner> Node parenthesized(const Inner& inner)
    {
        if (++m_depth > MaxConditionDepth) {
            m_failed = true;
            return {};
        }
        Node node = inner();
        --m_depth;
        if (!m_tokens.takeChar(u')'))
            m_failed = true;
        return node;
    }

    Tokens m_tokens;
    bool m_failed = false;
    int m_depth = 0;
};

// The condition read as a tree, each node as the FTS5 query that names
// every message it may find, or nothing when that is every message.
class TrigramQueryParser : ConditionReader
{
public:
    explicit TrigramQueryParser(const QString& condition) : ConditionReader(condition) {}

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
        if (m_tokens.takeChar(u'('))
            return parenthesized<Node>([this] { return orExpression(); });
        const bool content = m_tokens.takeWord(u"CONTENT");
        if (!(content || m_tokens.takeWord(u"TITLE") || m_tokens.takeWord(u"USER")) ||
            !m_tokens.takeWord(u"LIKE") || !m_tokens.takeLiteral()) {
            m_failed = true;
            return {};
        }
        return {content ? TrigramQuery(m_tokens.literalText()) : std::nullopt, 0};
    }
};

// The condition read as a tree and written again, each OR's comparisons of
// one field as one like_any call in the place of the first of them. OR and
// AND give the same result in any order of their operands, Null included,
// and like_any gives what an OR of its comparisons does.
class GroupingParser : ConditionReader
{
public:
    explicit GroupingParser(const QString& condition) : ConditionReader(condition) {}

    std::optional<QString> parse()
    {
        const Node node = orExpression();
        if (m_failed || !m_tokens.atEnd() || !m_grouped)
            return std::nullopt;
        return node.sql;
    }

private:
    struct Node
    {
        QString sql;
        bool comparison = false; // FIELD LIKE 'pattern'
        QString field;           // a comparison's, as written
        QString literal;         // a comparison's, as written
    };

    // An operand of AND or OR, in parentheses unless it is a comparison.
    static QString operand(const Node& node)
    {
        return node.comparison ? node.sql : u'(' + node.sql + u')';
    }

    Node orExpression()
    {
        std::vector<Node> operands{andExpression()};
        while (!m_failed && m_tokens.takeWord(u"OR"))
            operands.push_back(andExpression());
        if (operands.size() == 1)
            return operands.front();
        // Each field's comparisons, at the place of its first.
        struct Group
        {
            QString field;
            QStringList literals;
        };
        std::vector<Group> groups;
        std::vector<int> order; // a group (>= 0) or an operand (-1 - index)
        for (std::size_t i = 0; i < operands.size(); ++i) {
            const Node& node = operands[i];
            if (!node.comparison) {
                order.push_back(-1 - int(i));
                continue;
            }
            const auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
                return g.field.compare(node.field, Qt::CaseInsensitive) == 0;
            });
            if (same != groups.end()) {
                same->literals.append(node.literal);
                continue;
            }
            order.push_back(int(groups.size()));
            groups.push_back({node.field, {node.literal}});
        }
        QStringList parts;
        for (const int item : order) {
            if (item < 0) {
                parts.append(operand(operands[std::size_t(-1 - item)]));
                continue;
            }
            const Group& group = groups[std::size_t(item)];
            if (group.literals.size() == 1) {
                parts.append(group.field + QStringLiteral(" LIKE ") + group.literals.front());
                continue;
            }
            m_grouped = true;
            parts.append(QStringLiteral("like_any(") + group.field + QStringLiteral(", ") +
                         group.literals.join(QStringLiteral(", ")) + u')');
        }
        Node node;
        node.sql = parts.join(QStringLiteral(" OR "));
        return node;
    }
    Node andExpression()
    {
        std::vector<Node> operands{primary()};
        while (!m_failed && m_tokens.takeWord(u"AND"))
            operands.push_back(primary());
        if (operands.size() == 1)
            return operands.front();
        QStringList parts;
        for (const Node& node : operands)
            parts.append(operand(node));
        Node node;
        node.sql = parts.join(QStringLiteral(" AND "));
        return node;
    }
    Node primary()
    {
        if (m_tokens.takeChar(u'('))
            return parenthesized<Node>([this] { return orExpression(); });
        Node node;
        for (const char16_t* field : {u"TITLE", u"CONTENT", u"USER"}) {
            const qsizetype start = m_tokens.skipSpace();
            if (m_tokens.takeWord(field)) {
                node.field = m_tokens.text().mid(start, m_tokens.position() - start);
                break;
            }
        }
        if (node.field.isEmpty() || !m_tokens.takeWord(u"LIKE") || !m_tokens.takeLiteral()) {
            m_failed = true;
            return {};
        }
        node.comparison = true;
        node.literal = m_tokens.literalSql();
        node.sql = node.field + QStringLiteral(" LIKE ") + node.literal;
        return node;
    }

    bool m_grouped = false;
};

} // namespace

std::optional<QString> GroupedLikeCondition(const QString& condition)
{
    return GroupingParser(condition).parse();
}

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
