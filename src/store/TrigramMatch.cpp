#include "store/TrigramMatch.h"

#include "store/TrigramPostings.h"

#include <QList>
#include <algorithm>
#include <iterator>
#include <limits>

namespace hmr {
namespace {

// A set of messages; nothing: every message.
using Rows = std::optional<std::vector<qint64>>;

// The messages named, as their rowids.
struct RowSets
{
    using Leaf = std::vector<qint64>;
    static void unite(std::vector<qint64>& rows, const std::vector<qint64>& other)
    {
        std::vector<qint64> both;
        both.reserve(rows.size() + other.size());
        std::set_union(rows.begin(), rows.end(), other.begin(), other.end(),
                       std::back_inserter(both));
        rows = std::move(both);
    }
    static void intersect(std::vector<qint64>& rows, const std::vector<qint64>& other)
    {
        std::vector<qint64> both;
        std::set_intersection(rows.begin(), rows.end(), other.begin(), other.end(),
                              std::back_inserter(both));
        rows = std::move(both);
    }
};

// At most how many messages are named: an OR names at most the sum of its
// sides, an AND at most the fewer.
struct RowCounts
{
    using Leaf = qint64;
    static void unite(qint64& rows, qint64 other)
    {
        rows = other > std::numeric_limits<qint64>::max() - rows
                   ? std::numeric_limits<qint64>::max()
                   : rows + other;
    }
    static void intersect(qint64& rows, qint64 other) { rows = std::min(rows, other); }
};

template <class Sets> class Parser
{
public:
    using Leaf = typename Sets::Leaf;
    using Rows = std::optional<Leaf>;

    Parser(const QString& query, const std::function<Leaf(std::uint64_t key)>& listOf)
        : m_text(query), m_listOf(listOf)
    {}

    std::optional<Rows> parse()
    {
        Rows rows = orExpression();
        skipSpace();
        if (m_failed || m_at != m_text.size())
            return std::nullopt;
        return rows;
    }

private:
    // Deeper than any query the program writes, far shallower than the
    // stack allows.
    static constexpr int MaxDepth = 256;

    void skipSpace()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }
    bool takeWord(QStringView word)
    {
        skipSpace();
        if (QStringView(m_text).mid(m_at, word.size()) != word)
            return false;
        const qsizetype end = m_at + word.size();
        if (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_'))
            return false;
        m_at = end;
        return true;
    }
    bool takeChar(QChar c)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    Rows orExpression()
    {
        Rows rows = andExpression();
        while (!m_failed && takeWord(u"OR")) {
            Rows other = andExpression();
            if (!rows || !other) {
                rows.reset();
                continue;
            }
            Sets::unite(*rows, *other);
        }
        return rows;
    }
    Rows andExpression()
    {
        Rows rows = primary();
        while (!m_failed && takeWord(u"AND")) {
            Rows other = primary();
            if (!other)
                continue;
            if (!rows) {
                rows = std::move(other);
                continue;
            }
            Sets::intersect(*rows, *other);
        }
        return rows;
    }
    Rows primary()
    {
        if (takeChar(u'(')) {
            if (++m_depth > MaxDepth) {
                m_failed = true;
                return std::nullopt;
            }
            Rows rows = orExpression();
            --m_depth;
            if (!takeChar(u')'))
                m_failed = true;
            return rows;
        }
        if (!takeChar(u'"')) {
            m_failed = true;
            return std::nullopt;
        }
        QString phrase;
        for (;;) {
            if (m_at >= m_text.size()) {
                m_failed = true;
                return std::nullopt;
            }
            const QChar c = m_text[m_at++];
            if (c == u'"') {
                if (m_at < m_text.size() && m_text[m_at] == u'"') {
                    phrase += c;
                    ++m_at;
                    continue;
                }
                break;
            }
            phrase += c;
        }
        const QList<uint> chars = phrase.toUcs4();
        if (chars.size() != 3)
            return std::nullopt;
        return m_listOf(TrigramKey(chars[0], chars[1], chars[2]));
    }

    const QString& m_text;
    const std::function<Leaf(std::uint64_t key)>& m_listOf;
    qsizetype m_at = 0;
    int m_depth = 0;
    bool m_failed = false;
};

} // namespace

std::optional<std::vector<qint64>>
MatchTrigramQuery(const QString& query,
                  const std::function<std::vector<qint64>(std::uint64_t key)>& listOf)
{
    std::optional<Rows> rows = Parser<RowSets>(query, listOf).parse();
    if (!rows || !*rows)
        return std::nullopt;
    return std::move(**rows);
}

std::optional<qint64> TrigramQueryBound(const QString& query,
                                        const std::function<qint64(std::uint64_t key)>& countOf)
{
    std::optional<std::optional<qint64>> rows = Parser<RowCounts>(query, countOf).parse();
    if (!rows || !*rows)
        return std::nullopt;
    return **rows;
}

} // namespace hmr
