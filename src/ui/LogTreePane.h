#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtGlobal>

class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace hmr {

class ImageList;
class frmHMR;

// The log tree trvLog as the main window drives it: the category level built
// from the store, each node filled with its children on its first expansion,
// a click showing the node's message, and the Node menu as the tree's context
// menu. Every node keeps its key, its number (the Tag) and its category in
// the item's data, and the pane keeps a key → node table for lookups.
class LogTreePane : public QObject
{
    Q_OBJECT
public:
    // The item data of a node (column 0).
    enum Role
    {
        KeyRole = Qt::UserRole, // the node key, QString
        NumberRole,             // the node number: 0 for a category, LNO for a message
        CategoryRole,           // the category the node belongs to, QString
    };

    explicit LogTreePane(frmHMR& window);
    ~LogTreePane() override;

    // Rebuilds the tree with the category level only and empties the
    // extraction list and the message pane. A store error is shown.
    void BuildCategoryNodes();
    // Fills a node with its children on its first expansion; later calls
    // find no placeholder and change nothing.
    void ExpandCategoryNode(QTreeWidgetItem* node);
    // Expands node and, for a message node, every node below it.
    void ExpandBelow(QTreeWidgetItem* node);

    // Gives every node its picture from images: "Cat" for a category, "Log1"
    // for a message, which shows "Log2" while it is selected or expanded.
    // Nodes added later by an expansion show "Log2" only while selected.
    void applyImages(const ImageList& images);

    // The node of a key; null when the tree holds none.
    QTreeWidgetItem* node(const QString& key) const { return m_nodes.value(key); }
    // The tree's selected node, null when none is selected.
    QTreeWidgetItem* selectedNode() const;

    static QString nodeKey(const QTreeWidgetItem* node);
    static qint32 nodeNumber(const QTreeWidgetItem* node);
    static QString nodeCategory(const QTreeWidgetItem* node);
    static bool isPlaceholder(const QTreeWidgetItem* node);

private:
    // A right-button press at pos in the viewport: the Node menu, offered
    // only on the node that is already selected, and never while busy.
    void rightButtonDown(const QPoint& pos, const QPoint& globalPos);
    void nodeClicked(QTreeWidgetItem* node);
    // Gives node its placeholder child and enters both in the key table.
    void addPlaceholder(QTreeWidgetItem* node, const QString& key);

    frmHMR& m_window;
    QTreeWidget* m_tree;
    QHash<QString, QTreeWidgetItem*> m_nodes;
};

} // namespace hmr
