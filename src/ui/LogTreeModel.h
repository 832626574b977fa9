#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hmr {

struct TreeNode;

// The log tree as an item model over compact nodes. A category node, or a
// message node with its number and its title in UTF-8, costs some forty
// bytes; keys and texts are made when asked for. Every node is created with
// one placeholder child (text "@", key the node's key followed by "@") until
// its children are installed, which happens once until the next rebuild.
// A node's children may come in ranges: installed with more to follow, the
// node can fetch more (canFetchMore), and its fetcher appends the next
// range when asked, so that a category of millions of threads holds, and
// its view lays out, only the threads scrolled to.
class LogTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role
    {
        KeyRole = Qt::UserRole, // the node key, QString
        NumberRole,             // the node number (its Tag): 0 for a category, LNO
                                // for a message, none for a placeholder
        CategoryRole,           // the category the node belongs to, QString
    };

    struct Node;

    // The children of one node, gathered before they are installed.
    class Children
    {
    public:
        void add(qint32 number, std::string_view title);
        int size() const { return int(m_nodes.size()); }
        // Puts the children in ascending number, if they are not.
        void sort();
        // Whether more children follow these, above the last of them.
        void setMore(bool more) { m_more = more; }

    private:
        friend class LogTreeModel;
        // The nodes as they are installed, and their titles back to back.
        std::vector<LogTreeModel::Node> m_nodes;
        std::string m_text;
        int m_widest = -1;
        int m_widestEstimate = -1;
        bool m_more = false;
    };

    // Reads the next range of a node's children and appends it (append);
    // called by fetchMore.
    using Fetcher = std::function<void(const QModelIndex& node)>;

    explicit LogTreeModel(QObject* parent = nullptr);
    ~LogTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The foreground and background colours of one node.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A filled node whose children come in ranges, until the last has come.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void setFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }

    // Rebuilds the model with these category nodes alone, each unfilled.
    void setCategories(const std::vector<TreeNode>& categories);
    void clear();

    // The node of a key (a category, message or placeholder key); invalid
    // when the model holds none.
    QModelIndex find(const QString& key) const;
    bool isPlaceholder(const QModelIndex& index) const;
    // Whether the node still has its placeholder.
    bool isUnfilled(const QModelIndex& index) const;
    // Whether a message of the node's category already has a node.
    bool holds(const QModelIndex& node, qint32 number) const;

    // Takes an unfilled node's placeholder away while its children are read,
    // so that no view draws it meanwhile: the node then has no rows and is
    // no longer unfilled, so it is not filled twice. install ends it.
    void beginFill(const QModelIndex& node);
    // Installs the children of an unfilled node in place of its placeholder.
    // With inPlace the placeholder's row becomes the first child (for a view
    // whose layout is deferred, and to spare the views' persistent indexes a
    // removal); otherwise it is removed and the children inserted.
    void install(const QModelIndex& node, Children children, bool inPlace);
    // Appends children above the last ones of a node whose children came
    // with more to follow; children says whether more follow still.
    void append(const QModelIndex& node, Children children);
    // Whether more children of a filled node are to come, and the number of
    // its last child (nothing: it has none).
    bool hasMore(const QModelIndex& node) const;
    std::optional<qint32> lastChild(const QModelIndex& node) const;

    // The icons of category nodes and of message nodes: those added from
    // now on take message, those already there reimaged when given (the
    // large-icon switch gives them its picture of an expanded node too).
    void setIcons(const QIcon& category, const QIcon& message, const QIcon& reimaged = {});
    // One colour for every node there is; nodes added later take their
    // parent's.
    void setAllColours(const QColor& colour, int role);

    // The row among its node's children whose text looks widest (-1: none),
    // and the depth of those children (the threads of a category: 1).
    int widestChild(const QModelIndex& node) const;
    int childDepth(const QModelIndex& node) const;
    // Calls visit for every node whose children are installed, top first.
    void forEachFilled(const std::function<void(const QModelIndex& node)>& visit) const;

private:
    struct Level;

public:
    // One node of the tree (public only for Children's sake).
    struct Node
    {
        Node* parent = nullptr;
        std::unique_ptr<Level> children; // null: unfilled, the placeholder shows
        quint32 title = 0;               // a message: where its title starts; a category: its index
        qint32 number = 0;
        qint32 row = 0;        // among its parent's children
        quint8 foreground = 0; // indexes into m_colours, 0 for none
        quint8 background = 0;
        bool reimaged = false; // shows m_reimagedIcon
        bool filling = false;  // unfilled, its placeholder taken away (beginFill)
    };

private:
    struct Level
    {
        // A deque: appending a range leaves the nodes where they are, for
        // the pointers to them that the indexes and replies hold.
        std::deque<Node> nodes;
        std::string text; // the nodes' titles back to back
        int shown = 0;    // rows the views have been told of
        int depth = 0;
        int widest = -1;
        int widestEstimate = -1;
        quint32 category = 0;
        bool more = false; // more children to fetch
    };
    struct Category
    {
        QString name;
        QString key;
        QString text;
        // Every message node below the threads, by number; the threads are
        // found in their level, which is in ascending number.
        QHash<qint32, Node*> replies;
    };

    Node* nodeOf(const QModelIndex& index) const;
    Node* parentOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    static int rowOf(const Node* node) { return node->row; }
    // Takes children's nodes into level after the nodes there, as the
    // children of node.
    void adopt(Node* node, Level& level, Children& children);
    bool isCategory(const Node* node) const { return node->parent == &m_root; }
    quint32 categoryOf(const Node* node) const;
    QString keyOf(const Node* node) const;
    QString textOf(const Node* node) const;
    Node* findMessage(quint32 category, qint32 number) const;
    quint8 colourIndex(const QColor& colour);
    void forEachFilled(const Node* node,
                       const std::function<void(const QModelIndex&)>& visit) const;

    mutable Node m_root;
    std::vector<Category> m_categories;
    QHash<QString, quint32> m_categoryOfName;
    std::vector<QColor> m_colours{QColor()};
    QIcon m_categoryIcon;
    QIcon m_messageIcon;
    QIcon m_reimagedIcon;
    Fetcher m_fetcher;
    bool m_inserting = false; // the views are being told of new rows
};

} // namespace hmr
