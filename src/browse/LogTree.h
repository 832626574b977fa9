#pragma once

#include "browse/NodeKey.h"
#include "store/StoreError.h"
#include "store/StoreResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace hmr {

class Database;

// One node for the log tree to add. Every category node and every message
// node is added with one placeholder child, key placeholderKey() and text
// PlaceholderText(), which marks it as not yet filled.
struct TreeNode
{
    QString key;
    QString text;
    QString category;
    qint32 number = 0;     // the node number kept in the node's Tag
    QString image;         // "Cat" or "Log1"
    QString selectedImage; // empty (not set) for a category, "Log2" for a message

    QString placeholderKey() const { return PlaceholderKey(key); }
};

// The category level: one node per distinct category of LOG, in the Japanese
// collating order, its text from GetCategoryAlias; or the store's error.
StoreResult<std::vector<TreeNode>> CategoryNodes(Database& database);

// The children of a node read on its first expansion: the messages of
// category whose RES is number, in ascending LNO. A store error stops the
// reading; the nodes read before it are kept and the error is handed back.
struct NodeFill
{
    std::vector<TreeNode> nodes;
    std::optional<StoreError> error;
};

// progress, when given, is called with the count of nodes read each time
// that count reaches a multiple of 100.
NodeFill ChildNodes(Database& database, const QString& category, qint32 number,
                    const std::function<void(int count)>& progress = {});

// The children of the node whose key is given, as its first expansion adds
// them: the threads of a category node, the replies of a message node. A
// message node numbered 0 has none: the rows whose RES is 0 are the threads
// of its category, which hang under the category node already, the message
// itself among them. A text that is no node's key has none either.
NodeFill NodeChildren(Database& database, const QString& key,
                      const std::function<void(int count)>& progress = {});

// The same children handed one at a time to child, without making nodes:
// each message's number and its title in UTF-8 (valid during the call only).
// progress as for ChildNodes. The store error that stopped the reading, if
// any, comes back; the children before it have been handed out. With
// ChildOrder::Any they come in the order the index gives them, which spares
// the store a sort of a large category; the caller sorts them. With a limit
// (ChildOrder::Any only) at most that many come, the first the index gives.
enum class ChildOrder
{
    ByNumber,
    Any
};
StoreResult<>
VisitNodeChildren(Database& database, const QString& key,
                  const std::function<void(qint32 number, std::string_view title)>& child,
                  const std::function<void(int count)>& progress = {},
                  ChildOrder order = ChildOrder::ByNumber, int limit = 0);

// The threads of category (the rows whose RES is 0) in ascending LNO, from
// the first above after (none: from the first) through the last at most
// through (none: to the end), at most limit of them (0: no limit), handed
// out as VisitNodeChildren hands them, progress likewise. The category's
// primary key is walked in number order, so a range costs what it reads,
// however many threads the category holds. The store error that stopped
// the reading, if any, comes back.
StoreResult<> VisitThreads(Database& database, const QString& category, std::optional<qint32> after,
                           std::optional<qint32> through, int limit,
                           const std::function<void(qint32 number, std::string_view title)>& child,
                           const std::function<void(int count)>& progress = {});

// The message's chain through the store for revealing it: its own number,
// then the number it answers, and so on up to the top of its thread (the
// first row with RES 0), or up to the first number that has no row in the
// category. The walk also stops before a number would repeat, at a Null RES
// and at a store error; it never fails.
QList<qint32> AncestorChain(Database& database, const QString& category, qint32 number);

// Whether the message is reachable from a thread of its category, that is,
// has a node once the levels above it are expanded. Store errors throw
// StoreFailure.
bool MessageInTree(Database& database, const QString& category, qint32 number);

// The tree as "key\ttext" lines: with an empty key the category level, else
// the nodes under the node KEY once it is expanded. Nothing when the tree
// would hold no node of that key; or the store's error.
StoreResult<std::optional<QStringList>> TreeLines(Database& database, const QString& key);
// The same lines handed one at a time to line, as they are read; false when
// the tree would hold no node of that key; or the store's error, the lines
// before it handed out.
StoreResult<bool> StreamTreeLines(Database& database, const QString& key,
                                  const std::function<void(const QString& line)>& line);

} // namespace hmr
