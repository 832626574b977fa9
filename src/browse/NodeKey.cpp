#include "browse/NodeKey.h"

namespace hmr {
namespace {

constexpr QChar Separator = u'@';

// Splits key after its category: the decoded category, and the index of the
// separating "@" (key.size() when there is none).
qsizetype splitCategory(const QString& key, QString* category)
{
    qsizetype i = 0;
    const qsizetype size = key.size();
    while (i < size) {
        const QChar c = key.at(i);
        if (c == Separator) {
            if (i + 1 < size && key.at(i + 1) == Separator) {
                if (category)
                    category->append(Separator);
                i += 2;
                continue;
            }
            return i;
        }
        if (category)
            category->append(c);
        ++i;
    }
    return size;
}

// LNO as the tree writes it: an optional "-", decimal digits without leading
// zeros, within 32 bits.
std::optional<qint32> parseNumber(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || QString::number(value) != text)
        return std::nullopt;
    return value;
}

} // namespace

QString CategoryKey(const QString& category)
{
    if (!category.contains(Separator))
        return category;
    QString key = category;
    key.replace(Separator, QStringLiteral("@@"));
    return key;
}

QString MessageKey(const QString& category, qint32 number)
{
    return CategoryKey(category) + Separator + QString::number(number);
}

QString PlaceholderKey(const QString& parentKey)
{
    return parentKey + Separator;
}

QString CategoryOfKey(const QString& key)
{
    // Keys without a doubled "@" are cut at their first "@", shared and
    // without a copy for a category key.
    if (!key.contains(QStringLiteral("@@"))) {
        const qsizetype at = key.indexOf(Separator);
        return at < 0 ? key : key.left(at);
    }
    QString category;
    splitCategory(key, &category);
    return category;
}

std::optional<NodeKey> ParseNodeKey(const QString& key)
{
    NodeKey node;
    const qsizetype at = splitCategory(key, &node.category);
    if (node.category.isEmpty())
        return std::nullopt;
    if (at == key.size())
        return node;

    QStringView rest = QStringView(key).mid(at + 1);
    if (rest.isEmpty()) {
        node.kind = NodeKind::Placeholder;
        return node;
    }
    const bool placeholder = rest.endsWith(Separator);
    if (placeholder)
        rest.chop(1);
    const std::optional<qint32> number = parseNumber(rest);
    if (!number)
        return std::nullopt;
    node.kind = placeholder ? NodeKind::Placeholder : NodeKind::Message;
    node.number = *number;
    return node;
}

} // namespace hmr
