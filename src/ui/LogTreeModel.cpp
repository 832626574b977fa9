#include "ui/LogTreeModel.h"

#include "browse/LogTree.h"
#include "browse/NodeKey.h"
#include "forms/TextWidthEstimate.h"

#include <QBrush>
#include <algorithm>
#include <numeric>

namespace hmr {

namespace {

// Set while the views are told of new rows.
struct Inserting
{
    explicit Inserting(bool& flag) : flag(flag) { flag = true; }
    ~Inserting() { flag = false; }
    Inserting(const Inserting&) = delete;
    Inserting& operator=(const Inserting&) = delete;
    bool& flag;
};

} // namespace

void LogTreeModel::Children::add(qint32 number, std::string_view title)
{
    // The widest text: the number's digits, "-", the title.
    int digits = number < 0 ? 2 : 1;
    // Counting is done in 64 bits because the absolute value of the smallest qint32 does not fit
    // in 32. For -123 the count starts at 2 for the sign and one digit, and two divisions bring it
    // to 4.
    for (qint64 rest = qAbs(qint64(number)); rest >= 10; rest /= 10)
        ++digits;
    const int estimate = digits + 1 + EstimatedTextWidth(title);
    if (estimate > m_widestEstimate) {
        m_widestEstimate = estimate;
        // size() is the row the new node is about to get, so this has to come before the node is
        // added. On equal estimates the earlier row stays.
        m_widest = size();
    }
    Node& node = m_nodes.emplace_back();
    node.number = number;
    // Only the start is stored, so it must be taken before the title is appended. A title's length
    // follows from the next node's start.
    node.title = quint32(m_text.size());
    m_text.append(title);
}

void LogTreeModel::Children::sort()
{
    const auto byNumber = [](const Node& a, const Node& b) { return a.number < b.number; };
    if (std::is_sorted(m_nodes.begin(), m_nodes.end(), byNumber))
        return;
    // Each title's extent first: it ends where the next one in reading
    // order starts.
    struct Entry
    {
        qint32 number;
        quint32 start;
        quint32 size;
        quint32 index;
    };
    // The extents are copied out before anything is rewritten, as the last loop overwrites the
    // starts they are computed from. Numbers 7 and 3 with titles "ab" and "c" give extents (0, 2)
    // and (2, 1); after sorting the text is "cab" and the starts are 0 and 1.
    std::vector<Entry> entries(m_nodes.size());
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const std::size_t end = i + 1 < m_nodes.size() ? m_nodes[i + 1].title : m_text.size();
        entries[i] = {m_nodes[i].number, m_nodes[i].title, quint32(end - m_nodes[i].title),
                      quint32(i)};
    }
    // Stable, so children with the same number keep the order in which they were added.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.number < b.number; });
    std::string text;
    text.reserve(m_text.size());
    int widest = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Only number and title move between nodes; add sets nothing else, so the other fields
        // still have their defaults.
        m_nodes[i].number = entries[i].number;
        m_nodes[i].title = quint32(text.size());
        text.append(m_text, entries[i].start, entries[i].size);
        // m_widest names a row of the old order and is carried over to the row where that child
        // now stands.
        if (int(entries[i].index) == m_widest)
            widest = int(i);
    }
    m_text = std::move(text);
    m_widest = widest;
}

LogTreeModel::LogTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The root has a level from the start, so a top-level index is never taken for a placeholder.
    m_root.children = std::make_unique<Level>();
}

LogTreeModel::~LogTreeModel() = default;

LogTreeModel::Node* LogTreeModel::parentOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : &m_root;
}

// Gives the root for an invalid index and null for a placeholder row; callers must tell these two
// apart from a real node.
LogTreeModel::Node* LogTreeModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return &m_root;
    Node* parent = parentOf(index);
    if (!parent->children)
        return nullptr; // the placeholder
    return &parent->children->nodes[std::size_t(index.row())];
}

QModelIndex LogTreeModel::indexOf(const Node* node) const
{
    if (!node || node == &m_root)
        return {};
    return createIndex(rowOf(node), 0, node->parent);
}

quint32 LogTreeModel::categoryOf(const Node* node) const
{
    // A category's title field holds its index in m_categories; a message reads the index from the
    // level it lies in. Not for the root, which has no parent.
    return isCategory(node) ? node->title : node->parent->children->category;
}

QModelIndex LogTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // The row check also rejects a placeholder as parent, since its row count is 0; so nodeOf
    // below does not return null.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    return createIndex(row, 0, nodeOf(parent));
}

QModelIndex LogTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return indexOf(parentOf(index));
}

int LogTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node* node = nodeOf(parent);
    if (!node)
        return 0; // a placeholder has no children
    if (node->children)
        return node->children->shown;
    return node->filling ? 0 : 1;
}

int LogTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool LogTreeModel::hasChildren(const QModelIndex& parent) const
{
    // True for an unfilled node, so a view offers to expand it before its children are known;
    // false once an empty set has been installed.
    return rowCount(parent) > 0;
}

Qt::ItemFlags LogTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString LogTreeModel::keyOf(const Node* node) const
{
    const Category& category = m_categories[categoryOf(node)];
    // A message's key has the category and the number but not the thread, so a number must be
    // unique within its category for find to return the same node.
    return isCategory(node) ? category.key : category.key + u'@' + QString::number(node->number);
}

QString LogTreeModel::textOf(const Node* node) const
{
    if (isCategory(node))
        return m_categories[node->title].text;
    const Level& level = *node->parent->children;
    const std::size_t row = std::size_t(rowOf(node));
    const std::size_t end =
        row + 1 < level.nodes.size() ? level.nodes[row + 1].title : level.text.size();
    return QString::number(node->number) + u'-' +
           QString::fromUtf8(level.text.data() + node->title, qsizetype(end - node->title));
}

QVariant LogTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    if (!node) {
        // A placeholder has no node of its own, so its answers come from the node above it.
        const Node* parent = parentOf(index);
        switch (role) {
        case Qt::DisplayRole:
            return PlaceholderText();
        case KeyRole:
            return PlaceholderKey(keyOf(parent));
        case CategoryRole:
            return m_categories[categoryOf(parent)].name;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return textOf(node);
    case Qt::DecorationRole:
        return isCategory(node) ? m_categoryIcon : node->reimaged ? m_reimagedIcon : m_messageIcon;
    case Qt::ForegroundRole:
        // Index 0 gives an empty variant, which leaves the colour to the view.
        return node->foreground ? QVariant(m_colours[node->foreground]) : QVariant();
    case Qt::BackgroundRole:
        return node->background ? QVariant(m_colours[node->background]) : QVariant();
    case KeyRole:
        return keyOf(node);
    case NumberRole:
        return node->number;
    case CategoryRole:
        return m_categories[categoryOf(node)].name;
    default:
        return {};
    }
}

quint8 LogTreeModel::colourIndex(const QColor& colour)
{
    if (!colour.isValid())
        return 0;
    // The search skips entry 0, which stands for no colour.
    const auto found = std::find(m_colours.begin() + 1, m_colours.end(), colour);
    if (found != m_colours.end())
        return quint8(found - m_colours.begin());
    // Node colours are 8-bit indexes, so the table stops at 256 entries; a further new colour gets
    // the last entry, 255.
    if (m_colours.size() == 256)
        return quint8(m_colours.size() - 1); // a tree has a colour or two
    m_colours.push_back(colour);
    return quint8(m_colours.size() - 1);
}

bool LogTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Node* node = index.isValid() ? nodeOf(index) : nullptr;
    if (!node || (role != Qt::ForegroundRole && role != Qt::BackgroundRole))
        return false;
    // Accepts a brush or a colour. An empty variant becomes an invalid colour, hence index 0, and
    // so removes the node's colour.
    const QColor given = value.metaType() == QMetaType::fromType<QBrush>()
                             ? value.value<QBrush>().color()
                             : value.value<QColor>();
    const quint8 colour = colourIndex(given);
    (role == Qt::ForegroundRole ? node->foreground : node->background) = colour;
    emit dataChanged(index, index, {role});
    return true;
}

void LogTreeModel::setAllColours(const QColor& colour, int role)
{
    const quint8 index = colourIndex(colour);
    // Every row's look changes, none moves.
    emit layoutAboutToBeChanged();
    // Walks the tree with its own stack, so a long chain of replies does not deepen the call
    // stack. The root itself is left uncoloured.
    std::vector<Node*> pending{&m_root};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node != &m_root)
            (role == Qt::ForegroundRole ? node->foreground : node->background) = index;
        if (node->children) {
            for (Node& child : node->children->nodes)
                pending.push_back(&child);
        }
    }
    emit layoutChanged();
}

void LogTreeModel::setCategories(const std::vector<TreeNode>& categories)
{
    beginResetModel();
    m_root.children = std::make_unique<Level>();
    m_categories.clear();
    m_categoryOfName.clear();
    m_colours.resize(1);
    Level& level = *m_root.children;
    level.nodes.resize(categories.size());
    level.depth = 0;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        Category& category = m_categories.emplace_back();
        category.name = categories[i].category;
        category.key = categories[i].key;
        category.text = categories[i].text;
        m_categoryOfName.insert(category.key, quint32(i));
        Node& node = level.nodes[i];
        node.parent = &m_root;
        node.title = quint32(i);
        node.row = qint32(i);
    }
    level.shown = int(level.nodes.size());
    endResetModel();
}

void LogTreeModel::clear()
{
    setCategories({});
}

LogTreeModel::Node* LogTreeModel::findMessage(quint32 category, qint32 number) const
{
    const Node& categoryNode = m_root.children->nodes[category];
    if (categoryNode.children) {
        const std::deque<Node>& threads = categoryNode.children->nodes;
        const auto found =
            std::lower_bound(threads.begin(), threads.end(), number,
                             [](const Node& node, qint32 n) { return node.number < n; });
        if (found != threads.end() && found->number == number)
            return const_cast<Node*>(&*found);
    }
    return m_categories[category].replies.value(number);
}

QModelIndex LogTreeModel::find(const QString& key) const
{
    const auto placeholderOf = [this](const Node* node) {
        return node->children || node->filling ? QModelIndex() : createIndex(0, 0, node);
    };
    // A category's key and its placeholder's (the category held in Null or
    // an empty text has the empty key).
    if (const auto category = m_categoryOfName.constFind(key);
        category != m_categoryOfName.constEnd())
        return indexOf(&m_root.children->nodes[*category]);
    if (key.endsWith(u'@')) {
        const auto category = m_categoryOfName.constFind(key.chopped(1));
        if (category != m_categoryOfName.constEnd())
            return placeholderOf(&m_root.children->nodes[*category]);
    }
    const std::optional<NodeKey> parsed = ParseNodeKey(key);
    if (!parsed || parsed->kind == NodeKind::Category)
        return {};
    const auto category = m_categoryOfName.constFind(CategoryKey(parsed->category));
    if (category == m_categoryOfName.constEnd())
        return {};
    const Node* node = findMessage(*category, parsed->number);
    if (!node)
        return {};
    return parsed->kind == NodeKind::Placeholder ? placeholderOf(node) : indexOf(node);
}

bool LogTreeModel::isPlaceholder(const QModelIndex& index) const
{
    // A valid index whose parent has no level can only be the placeholder row.
    return index.isValid() && !parentOf(index)->children;
}

bool LogTreeModel::isUnfilled(const QModelIndex& index) const
{
    const Node* node = index.isValid() ? nodeOf(index) : nullptr;
    return node && !node->children && !node->filling;
}

void LogTreeModel::beginFill(const QModelIndex& index)
{
    Node* node = isUnfilled(index) ? nodeOf(index) : nullptr;
    if (!node)
        return;
    beginRemoveRows(index, 0, 0);
    node->filling = true;
    endRemoveRows();
}

bool LogTreeModel::holds(const QModelIndex& index, qint32 number) const
{
    const Node* node = index.isValid() ? nodeOf(index) : nullptr;
    return node && findMessage(categoryOf(node), number);
}

void LogTreeModel::install(const QModelIndex& index, Children children, bool inPlace)
{
    Node* node = index.isValid() ? nodeOf(index) : nullptr;
    if (!node || node->children)
        return;
    const bool placeholderShown = !node->filling;
    node->filling = false;
    const Inserting inserting(m_inserting);
    auto level = std::make_unique<Level>();
    const quint32 category = categoryOf(node);
    level->category = category;
    level->depth = isCategory(node) ? 1 : node->parent->children->depth + 1;
    adopt(node, *level, children);
    const int count = int(level->nodes.size());
    if (inPlace && placeholderShown && count > 0) {
        level->shown = 1;
        node->children = std::move(level);
        const QModelIndex first = createIndex(0, 0, node);
        emit dataChanged(first, first);
        if (count > 1) {
            beginInsertRows(index, 1, count - 1);
            node->children->shown = count;
            endInsertRows();
        }
        return;
    }
    if (placeholderShown) {
        beginRemoveRows(index, 0, 0);
        node->children = std::move(level);
        endRemoveRows();
    } else {
        node->children = std::move(level);
    }
    if (count > 0) {
        beginInsertRows(index, 0, count - 1);
        node->children->shown = count;
        endInsertRows();
    }
}

void LogTreeModel::adopt(Node* node, Level& level, Children& children)
{
    const std::size_t first = level.nodes.size();
    if (children.m_widest >= 0 && children.m_widestEstimate > level.widestEstimate) {
        level.widestEstimate = children.m_widestEstimate;
        level.widest = int(first) + children.m_widest;
    }
    level.more = children.m_more;
    const quint32 offset = quint32(level.text.size());
    level.text.append(children.m_text);
    const bool replies = !isCategory(node);
    QHash<qint32, Node*>& byNumber = m_categories[level.category].replies;
    if (replies)
        byNumber.reserve(byNumber.size() + qsizetype(children.m_nodes.size()));
    for (Node& each : children.m_nodes) {
        Node& child = level.nodes.emplace_back(std::move(each));
        child.parent = node;
        child.row = qint32(level.nodes.size() - 1);
        child.title += offset;
        child.foreground = node->foreground;
        child.background = node->background;
        if (replies)
            byNumber.insert(child.number, &child);
    }
    children.m_nodes.clear();
    children.m_text.clear();
}

void LogTreeModel::append(const QModelIndex& index, Children children)
{
    Node* node = index.isValid() ? nodeOf(index) : nullptr;
    if (!node || !node->children || !node->children->more)
        return;
    Level& level = *node->children;
    const int first = int(level.nodes.size());
    const int count = children.size();
    if (count == 0) {
        level.more = children.m_more;
        return;
    }
    // Told to the views once the nodes are in place.
    adopt(node, level, children);
    const Inserting inserting(m_inserting);
    beginInsertRows(index, first, first + count - 1);
    level.shown = first + count;
    endInsertRows();
}

bool LogTreeModel::hasMore(const QModelIndex& index) const
{
    const Node* node = index.isValid() ? nodeOf(index) : nullptr;
    return node && node->children && node->children->more;
}

std::optional<qint32> LogTreeModel::lastChild(const QModelIndex& index) const
{
    const Node* node = index.isValid() ? nodeOf(index) : nullptr;
    if (!node || !node->children || node->children->nodes.empty())
        return std::nullopt;
    return node->children->nodes.back().number;
}

bool LogTreeModel::canFetchMore(const QModelIndex& parent) const
{
    // Not while the views are told of rows: a view that lays them out at
    // once would start a change inside this one.
    return m_fetcher && !m_inserting && parent.isValid() && hasMore(parent);
}

void LogTreeModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        m_fetcher(parent);
}

void LogTreeModel::setIcons(const QIcon& category, const QIcon& message, const QIcon& reimaged)
{
    emit layoutAboutToBeChanged();
    m_categoryIcon = category;
    m_messageIcon = message;
    // Without a reimaged icon, nodes marked by an earlier call keep the mark and the picture that
    // goes with it.
    if (!reimaged.isNull()) {
        m_reimagedIcon = reimaged;
        // Categories are marked too, with no effect, since data tests for a category first.
        std::vector<Node*> pending{&m_root};
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            if (node != &m_root)
                node->reimaged = true;
            if (node->children) {
                for (Node& child : node->children->nodes)
                    pending.push_back(&child);
            }
        }
    }
    emit layoutChanged();
}

int LogTreeModel::widestChild(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    // Also -1 for the root, whose level has no widest row set.
    return node && node->children ? node->children->widest : -1;
}

int LogTreeModel::childDepth(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node && node->children ? node->children->depth : 0;
}

void LogTreeModel::forEachFilled(const Node* node,
                                 const std::function<void(const QModelIndex&)>& visit) const
{
    // A node is visited before its descendants, but siblings come last row first, as the stack is
    // taken from its end. visit must not rebuild the model, because the stack holds pointers to
    // its nodes.
    std::vector<const Node*> pending{node};
    while (!pending.empty()) {
        const Node* each = pending.back();
        pending.pop_back();
        if (!each->children)
            continue;
        if (each != &m_root)
            visit(indexOf(each));
        for (const Node& child : each->children->nodes) {
            if (child.children)
                pending.push_back(&child);
        }
    }
}

void LogTreeModel::forEachFilled(const std::function<void(const QModelIndex& node)>& visit) const
{
    forEachFilled(&m_root, visit);
}

} // namespace hmr
