#include "browse/LogTree.h"

#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/JapaneseCollation.h"
#include "store/Statement.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace hmr {
namespace {

// The index RES on (CAT, RES) finds the rows, which are then sorted by LNO.
// The "+" keeps the planner from walking the whole category along the
// primary key to spare that sort: on a large category it made expanding a
// message with one reply take 100 ms instead of 0.1 ms. CAT and RES equal
// the bound values in every row, so only LNO and TITLE are read back.
constexpr const char* ChildrenSql =
    "SELECT LNO, TITLE FROM LOG WHERE CAT = ?1 AND RES = ?2 ORDER BY +LNO";

// The same rows in the index's order.
constexpr const char* UnorderedChildrenSql =
    "SELECT LNO, TITLE FROM LOG WHERE CAT = ?1 AND RES = ?2";

// A range of threads along the primary key (CAT, LNO), in its order: the
// "+" keeps the planner off the index RES, whose rows for RES 0 would all be
// read and sorted to give the first few. LNO is a 32-bit number, so the
// bounds' defaults take every row.
constexpr const char* ThreadRangeSql =
    "SELECT LNO, TITLE FROM LOG WHERE CAT = ?1 AND +RES = 0 AND LNO > ?2 AND LNO <= ?3"
    " ORDER BY LNO LIMIT ?4";

// The first rows in the index's order, up to a bound.
constexpr const char* FirstChildrenSql =
    "SELECT LNO, TITLE FROM LOG WHERE CAT = ?1 AND RES = ?2 LIMIT ?3";

constexpr const char* ParentSql = "SELECT RES FROM LOG WHERE CAT = ?1 AND LNO = ?2";
constexpr const char* CategoryExistsSql = "SELECT 1 FROM LOG WHERE CAT = ?1 LIMIT 1";

constexpr int ProgressStep = 100;

struct Walk
{
    // Starts with the number asked for, whether or not it has a row; no number occurs twice.
    QList<qint32> chain;
    // Set only when a row with RES 0 is read, so a missing row, a Null RES and a loop all leave it
    // false.
    bool reachesThread = false;
};

// Follows RES upwards from number; throws StoreFailure with walk holding the
// chain read so far.
void walkUp(Database& database, const QString& category, qint32 number, Walk& walk)
{
    walk.chain = {number};
    QSet<qint32> seen{number};
    Statement& query = database.cached(ParentSql);
    for (;;) {
        // One statement serves every level, so it is rewound before the next number is bound.
        query.reset();
        query.bind(1, category).bind(2, walk.chain.last());
        // With no row, the number is already in the chain: if 12 answers 7 and 7 is gone, the
        // chain is 12, 7 and reachesThread stays false.
        if (!query.step() || query.isNull(0))
            break;
        const auto res = qint32(query.int64(0));
        if (res == 0) {
            walk.reachesThread = true;
            break;
        }
        // Replies that answer each other would keep the loop going for ever: 5 answering 8 and 8
        // answering 5 ends here with the chain 5, 8.
        if (seen.contains(res))
            break;
        seen.insert(res);
        walk.chain.append(res);
    }
    query.reset();
}

bool categoryExists(Database& database, const QString& category)
{
    Statement& query = database.cached(CategoryExistsSql);
    query.bind(1, category);
    const bool found = query.step();
    query.reset();
    return found;
}

// The key, tab, text form must stay the same as the one StreamTreeLines builds for messages.
QStringList linesOf(const std::vector<TreeNode>& nodes)
{
    QStringList lines;
    lines.reserve(qsizetype(nodes.size()));
    for (const TreeNode& node : nodes)
        lines.append(node.key + u'\t' + node.text);
    return lines;
}

} // namespace

StoreResult<std::vector<TreeNode>> CategoryNodes(Database& database)
{
    // The few categories, sorted in the Japanese collating order.
    StoreResult<QStringList> read = CatchStoreFailure([&] { return DistinctCategories(database); });
    if (!read)
        return read.error();
    QStringList categories = std::move(read).value();
    std::sort(categories.begin(), categories.end(), [](const QString& a, const QString& b) {
        const QByteArray x = a.toUtf8();
        const QByteArray y = b.toUtf8();
        return CompareJapanese(x.constData(), int(x.size()), y.constData(), int(y.size())) < 0;
    });
    std::vector<TreeNode> nodes;
    nodes.reserve(size_t(categories.size()));
    for (const QString& category : categories) {
        TreeNode& node = nodes.emplace_back();
        node.key = CategoryKey(category);
        node.text = GetCategoryAlias(database, category);
        node.category = category;
        node.image = QStringLiteral("Cat");
    }
    return nodes;
}

NodeFill ChildNodes(Database& database, const QString& category, qint32 number,
                    const std::function<void(int count)>& progress)
{
    NodeFill fill;
    // CategoryKey doubles any "@" in the name, so message 12 of category a@b gets the key a@@b@12
    // and ParseNodeKey can split it again.
    const QString prefix = CategoryKey(category) + u'@';
    const QString image = QStringLiteral("Log1");
    const QString selectedImage = QStringLiteral("Log2");
    try {
        Statement& query = database.cached(ChildrenSql);
        query.bind(1, category).bind(2, number);
        while (query.step()) {
            const auto lno = qint32(query.int64(0));
            const QString digits = QString::number(lno);
            // The reference holds only until the next emplace_back, which may move the nodes, as
            // their number is not known beforehand.
            TreeNode& node = fill.nodes.emplace_back();
            node.key = prefix + digits;
            node.text = digits + u'-' + query.text(1);
            node.category = category;
            node.number = lno;
            node.image = image;
            node.selectedImage = selectedImage;
            // Counted after the node is added: 250 children report 100 and 200, and the final 250
            // is not reported.
            const int count = int(fill.nodes.size());
            if (progress && count % ProgressStep == 0)
                progress(count);
        }
        query.reset();
    } catch (const StoreFailure& failure) {
        fill.error = failure.error();
    }
    return fill;
}

NodeFill NodeChildren(Database& database, const QString& key,
                      const std::function<void(int count)>& progress)
{
    const std::optional<NodeKey> node = ParseNodeKey(key);
    if (!node || node->kind == NodeKind::Placeholder)
        return {};
    if (node->kind == NodeKind::Message && node->number == 0)
        return {};
    return ChildNodes(database, node->category, node->number, progress);
}

QList<qint32> AncestorChain(Database& database, const QString& category, qint32 number)
{
    // Declared outside the try block so that the numbers walkUp stored before a throw can still be
    // returned. The chain is never empty, because walkUp puts number in before it touches the
    // store.
    Walk walk;
    try {
        walkUp(database, category, number, walk);
    } catch (const StoreFailure&) {
        // The chain ends where the store could not be read.
    }
    return walk.chain;
}

bool MessageInTree(Database& database, const QString& category, qint32 number)
{
    Walk walk;
    // Not caught here, unlike in AncestorChain: a read error must not pass for a message that is
    // outside the tree.
    walkUp(database, category, number, walk);
    return walk.reachesThread;
}

StoreResult<>
VisitNodeChildren(Database& database, const QString& key,
                  const std::function<void(qint32 number, std::string_view title)>& child,
                  const std::function<void(int count)>& progress, ChildOrder order, int limit)
{
    const std::optional<NodeKey> node = ParseNodeKey(key);
    if (!node || node->kind == NodeKind::Placeholder)
        return {};
    if (node->kind == NodeKind::Message && node->number == 0)
        return {};
    return CatchStoreFailure([&] {
        const bool limited = order == ChildOrder::Any && limit > 0;
        Statement& query = database.cached(limited                    ? FirstChildrenSql
                                           : order == ChildOrder::Any ? UnorderedChildrenSql
                                                                      : ChildrenSql);
        const ResetOnExit reset(query);
        query.bind(1, node->category).bind(2, node->number);
        if (limited)
            query.bind(3, limit);
        int count = 0;
        while (query.step()) {
            child(qint32(query.int64(0)), query.utf8View(1));
            if (progress && ++count % ProgressStep == 0)
                progress(count);
        }
    });
}

StoreResult<> VisitThreads(Database& database, const QString& category, std::optional<qint32> after,
                           std::optional<qint32> through, int limit,
                           const std::function<void(qint32 number, std::string_view title)>& child,
                           const std::function<void(int count)>& progress)
{
    return CatchStoreFailure([&] {
        Statement& query = database.cached(ThreadRangeSql);
        const ResetOnExit reset(query);
        query.bind(1, category)
            .bind(2, after ? std::int64_t{*after} : std::numeric_limits<std::int64_t>::min())
            .bind(3, through ? std::int64_t{*through} : std::numeric_limits<std::int64_t>::max())
            .bind(4, limit > 0 ? std::int64_t{limit} : std::int64_t{-1});
        int count = 0;
        while (query.step()) {
            child(qint32(query.int64(0)), query.utf8View(1));
            if (progress && ++count % ProgressStep == 0)
                progress(count);
        }
    });
}

namespace {

// StreamTreeLines with its store errors thrown.
bool streamTreeLines(Database& database, const QString& key,
                     const std::function<void(const QString& line)>& line)
{
    if (key.isEmpty()) {
        for (const QString& each : linesOf(CategoryNodes(database).valueOrThrow()))
            line(each);
        return true;
    }
    const std::optional<NodeKey> node = ParseNodeKey(key);
    if (!node || node->kind == NodeKind::Placeholder)
        return false;
    const bool present = node->kind == NodeKind::Category
                             ? categoryExists(database, node->category)
                             : MessageInTree(database, node->category, node->number);
    if (!present)
        return false;
    const QString prefix = CategoryKey(node->category) + u'@';
    VisitNodeChildren(database, key, [&](qint32 number, std::string_view title) {
        const QString digits = QString::number(number);
        line(prefix + digits + u'\t' + digits + u'-' +
             QString::fromUtf8(title.data(), qsizetype(title.size())));
    }).valueOrThrow();
    return true;
}

} // namespace

StoreResult<std::optional<QStringList>> TreeLines(Database& database, const QString& key)
{
    QStringList lines;
    const StoreResult<bool> found =
        StreamTreeLines(database, key, [&lines](const QString& line) { lines.append(line); });
    if (!found)
        return found.error();
    if (!*found)
        return std::optional<QStringList>();
    return std::optional<QStringList>(std::move(lines));
}

StoreResult<bool> StreamTreeLines(Database& database, const QString& key,
                                  const std::function<void(const QString& line)>& line)
{
    return CatchStoreFailure([&] { return streamTreeLines(database, key, line); });
}

} // namespace hmr
