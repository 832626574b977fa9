#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace hmr {

// Keys of the log tree's nodes, shared with the extraction list:
//   category node     the category itself                    abc
//   message node      category key, "@", LNO in decimal      abc@12
//   placeholder node  its parent's key followed by "@"       abc@  abc@12@
// The first single "@" of a key ends its category. A category that itself
// holds "@" has every "@" doubled in its keys (category a@b: a@@b, a@@b@12),
// so it browses under its own name; the keys of every other category are
// exactly the texts above.

// The text of every placeholder node.
inline QString PlaceholderText()
{
    return QStringLiteral("@");
}

QString CategoryKey(const QString& category);
QString MessageKey(const QString& category, qint32 number);
QString PlaceholderKey(const QString& parentKey);

// The category of any node key or extraction-list key: a category key gives
// its category, a message key its CAT, a placeholder key the category of its
// parent. A text with no "@" is a category key and gives itself.
QString CategoryOfKey(const QString& key);

enum class NodeKind
{
    Category,
    Message,
    Placeholder
};

struct NodeKey
{
    NodeKind kind = NodeKind::Category;
    QString category;
    // The node number: 0 for a category node, LNO for a message node; for a
    // placeholder, the number of its parent.
    qint32 number = 0;
};

// Reads a key back; nothing when the text is no key the tree makes (an empty
// category, a number that is not LNO's decimal form, text after a
// placeholder's "@").
std::optional<NodeKey> ParseNodeKey(const QString& key);

} // namespace hmr
