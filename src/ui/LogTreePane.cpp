#include "ui/LogTreePane.h"

#include "browse/LogTree.h"
#include "browse/NodeKey.h"
#include "core/MessageBoxes.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "ui/ExtractionListPane.h"
#include "ui/ImageLists.h"
#include "ui/RightButtonFilter.h"
#include "ui/WaitPanel.h"
#include "ui/frmHMR.h"

#include <QLabel>
#include <QMenu>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace hmr {
namespace {

// A message node's picture: "Log1", and "Log2" while it is selected.
QIcon messageIcon(const ImageList& images)
{
    QIcon icon(images.image(QStringLiteral("Log1")));
    icon.addPixmap(images.image(QStringLiteral("Log2")), QIcon::Selected);
    return icon;
}

// The same with "Log2" as the picture of an expanded node too (the view
// draws an expanded row's icon in its On state).
QIcon messageIconWithExpanded(const ImageList& images)
{
    QIcon icon = messageIcon(images);
    const QPixmap expanded = images.image(QStringLiteral("Log2"));
    icon.addPixmap(expanded, QIcon::Normal, QIcon::On);
    icon.addPixmap(expanded, QIcon::Selected, QIcon::On);
    return icon;
}

// Copies one colour role of the parent; a parent that has no colour of its
// own leaves the child with the tree's.
void copyColour(const QTreeWidgetItem* parent, QTreeWidgetItem* child, int role)
{
    const QVariant colour = parent->data(0, role);
    if (colour.isValid())
        child->setData(0, role, colour);
}

} // namespace

LogTreePane::LogTreePane(frmHMR& window)
    : QObject(&window), m_window(window), m_tree(window.trvLog())
{
    // Every row is one line of text beside one picture: the tree can lay out
    // a category of many threads without measuring each row.
    m_tree->setUniformRowHeights(true);
    // The right button is handled here alone: it neither moves the selection
    // nor asks the window for a context menu of its own. The view never sees
    // it, so it does not select the node under it; the tree still takes the
    // focus like on any click.
    new RightButtonFilter(m_tree, [this](const QPoint& pos, const QPoint& globalPos) {
        m_tree->setFocus(Qt::MouseFocusReason);
        rightButtonDown(pos, globalPos);
    });

    // itemExpanded is emitted inside setExpanded(true) as well, so a node
    // expanded from code is filled when the call returns.
    connect(m_tree, &QTreeWidget::itemExpanded, this, &LogTreePane::ExpandCategoryNode);
    connect(m_tree, &QTreeWidget::itemClicked, this, &LogTreePane::nodeClicked);
}

LogTreePane::~LogTreePane() = default;

QString LogTreePane::nodeKey(const QTreeWidgetItem* node)
{
    return node->data(0, KeyRole).toString();
}

qint32 LogTreePane::nodeNumber(const QTreeWidgetItem* node)
{
    return node->data(0, NumberRole).toInt();
}

QString LogTreePane::nodeCategory(const QTreeWidgetItem* node)
{
    return node->data(0, CategoryRole).toString();
}

bool LogTreePane::isPlaceholder(const QTreeWidgetItem* node)
{
    return !node->data(0, NumberRole).isValid();
}

void LogTreePane::applyImages(const ImageList& images)
{
    const QIcon category = images.icon(QStringLiteral("Cat"));
    const QIcon message = messageIconWithExpanded(images);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if (!isPlaceholder(node))
            node->setIcon(0, node->parent() ? message : category);
    }
}

QTreeWidgetItem* LogTreePane::selectedNode() const
{
    QTreeWidgetItem* current = m_tree->currentItem();
    return current && current->isSelected() ? current : nullptr;
}

void LogTreePane::addPlaceholder(QTreeWidgetItem* node, const QString& key)
{
    auto* placeholder = new QTreeWidgetItem(node);
    const QString placeholderKey = PlaceholderKey(key);
    placeholder->setText(0, PlaceholderText());
    placeholder->setData(0, KeyRole, placeholderKey);
    m_nodes.insert(placeholderKey, placeholder);
}

void LogTreePane::BuildCategoryNodes()
{
    m_window.setBusyPointer(true);
    m_tree->clear();
    m_nodes.clear();
    m_window.extractionList().Clear();
    m_window.rtxLog()->clear();
    // With the store released (the window has unloaded) there is nothing to
    // list.
    if (!StoreDatabase) {
        m_window.setBusyPointer(false);
        return;
    }

    try {
        const std::vector<TreeNode> categories = CategoryNodes(*StoreDatabase);
        const QIcon icon = m_window.treeImages().icon(QStringLiteral("Cat"));
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(categories.size()));
        for (const TreeNode& category : categories) {
            auto* item = new QTreeWidgetItem;
            item->setText(0, category.text);
            item->setIcon(0, icon);
            item->setData(0, KeyRole, category.key);
            item->setData(0, NumberRole, 0);
            item->setData(0, CategoryRole, category.category);
            m_nodes.insert(category.key, item);
            addPlaceholder(item, category.key);
            items.append(item);
        }
        m_tree->addTopLevelItems(items);
    } catch (const StoreFailure& failure) {
        // The tree stays as far as it was built (empty); the program goes on.
        m_window.setBusyPointer(false);
        m_window.boxes().error(failure.number(), failure.description());
        return;
    }
    m_window.setBusyPointer(false);
}

void LogTreePane::ExpandCategoryNode(QTreeWidgetItem* node)
{
    if (!node || !StoreDatabase)
        return;
    const QString key = nodeKey(node);
    // No placeholder: the node was filled before.
    QTreeWidgetItem* placeholder = m_nodes.take(PlaceholderKey(key));
    if (!placeholder)
        return;
    delete placeholder;

    // The wait panel is on screen before the query runs.
    m_window.setBusyPointer(true);
    m_window.picWait()->show();
    m_window.repaintNow();
    // A repaint of the window does not reach a child it has just shown.
    m_window.picWait()->repaint();

    QLabel* fileCount = m_window.fileCountPanel();
    const QString fileCountText = fileCount->text();
    fileCount->clear();
    QString marks;
    NodeFill fill = NodeChildren(*StoreDatabase, key, [&](int) {
        marks += u'|';
        fileCount->setText(marks);
    });

    // The children are made apart from the tree and added in one step, with
    // the colours of the node they hang under.
    const QIcon icon = messageIcon(m_window.treeImages());
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(fill.nodes.size()));
    m_nodes.reserve(m_nodes.size() + 2 * qsizetype(fill.nodes.size()));
    for (const TreeNode& message : fill.nodes) {
        // A message is shown once. Only a message numbered 0 can come back
        // here (as a thread it would be its own child, and expanding below
        // it would never end); its second appearance is left out.
        if (m_nodes.contains(message.key))
            continue;
        auto* child = new QTreeWidgetItem;
        child->setText(0, message.text);
        child->setIcon(0, icon);
        child->setData(0, KeyRole, message.key);
        child->setData(0, NumberRole, message.number);
        child->setData(0, CategoryRole, message.category);
        copyColour(node, child, Qt::ForegroundRole);
        copyColour(node, child, Qt::BackgroundRole);
        m_nodes.insert(message.key, child);
        addPlaceholder(child, message.key);
        children.append(child);
    }
    node->addChildren(children);

    // The pointer, the wait panel and the FileCount text are given back
    // before an error is shown, so the box does not come up under the
    // hourglass. The node keeps what was read and, having no placeholder, is
    // not filled again.
    m_window.setBusyPointer(false);
    m_window.picWait()->hide();
    fileCount->setText(fileCountText);
    if (fill.error)
        m_window.boxes().error(fill.error->number, fill.error->description);
}

void LogTreePane::ExpandBelow(QTreeWidgetItem* node)
{
    if (!node)
        return;
    node->setExpanded(true);
    // A category opens one level only: its threads stay collapsed.
    const std::optional<NodeKey> key = ParseNodeKey(nodeKey(node));
    if (!key || key->kind != NodeKind::Message)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        ExpandBelow(node->child(i));
}

void LogTreePane::nodeClicked(QTreeWidgetItem* node)
{
    if (!node)
        return;
    m_window.ShowMessage(CategoryOfKey(nodeKey(node)), nodeNumber(node));
}

void LogTreePane::rightButtonDown(const QPoint& pos, const QPoint& globalPos)
{
    if (m_window.busy() || m_window.operationRunning())
        return;
    const QTreeWidgetItem* hit = m_tree->itemAt(pos);
    const QTreeWidgetItem* selected = selectedNode();
    if (!hit || !selected || nodeKey(hit) != nodeKey(selected))
        return;
    if (nodeNumber(selected) == 0)
        return; // a category node has no menu
    m_window.mnuNode()->popup(globalPos);
}

} // namespace hmr
