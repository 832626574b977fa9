#include "ui/LogTreePane.h"

#include "browse/ExtractionList.h"
#include "browse/LogTree.h"
#include "browse/NodeKey.h"
#include "forms/MessageBoxes.h"
#include "store/StoreError.h"
#include "store/StoreHandles.h"
#include "ui/ImageLists.h"
#include "ui/PaneTreeView.h"
#include "ui/RightButtonFilter.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace hmr {
namespace {

// The threads of a category read at once: its first expansion reads one
// range, and scrolling to its end the next. A few thousand rows are read in
// milliseconds and are many pages.
constexpr int ThreadRange = 5000;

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

} // namespace

LogTreePane::LogTreePane(PaneTreeView* trvLog, LogTreeHost& host, const ImageList& images,
                         QObject* parent)
    : QObject(parent), m_host(host), m_tree(trvLog), m_model(new LogTreeModel(this))
{
    m_tree->setModel(m_model);
    // Every row is one line of text beside one picture: the tree can lay out
    // a category of many threads without measuring each row.
    m_tree->setUniformRowHeights(true);
    // A title is never cut short: the column is as wide as the widest open
    // level, and the tree scrolls sideways.
    m_tree->setTextElideMode(Qt::ElideNone);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    m_tree->setEnterToggles(true);
    m_tree->setScrollsToText(true);
    // The viewport is kept from here: the filter still sees its events while
    // the tree is being destroyed, when the tree can no longer be asked.
    m_viewport = m_tree->viewport();
    m_viewport->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_model->setIcons(images.icon(QStringLiteral("Cat")), messageIcon(images));
    // The right button is handled here alone: it neither moves the selection
    // nor asks the window for a context menu of its own. The view never sees
    // it, so it does not select the node under it; the tree still takes the
    // focus like on any click.
    new RightButtonFilter(m_tree, [this](const QPoint& pos, const QPoint& globalPos) {
        m_tree->setFocus(Qt::MouseFocusReason);
        rightButtonDown(pos, globalPos);
    });

    // expanded is emitted inside expand() as well, so a node expanded from
    // code is filled when the call returns.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& node) {
        ExpandCategoryNode(node);
        widenFor(node);
    });
    connect(m_tree, &QTreeView::clicked, this, &LogTreePane::nodeClicked);
    // The next threads of a large category as its end comes into view:
    // scrolled to, or brought up by a layout that changed the range.
    m_model->setFetcher([this](const QModelIndex& node) { fetchThreads(node); });
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this, &LogTreePane::fetchInView,
            Qt::QueuedConnection);
    connect(m_tree->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LogTreePane::fetchInView,
            Qt::QueuedConnection);
    connect(m_tree, &PaneTreeView::currentMovedByKey, this, &LogTreePane::nodeClicked);
}

LogTreePane::~LogTreePane() = default;

QString LogTreePane::nodeKey(const QModelIndex& node)
{
    return node.data(KeyRole).toString();
}

qint32 LogTreePane::nodeNumber(const QModelIndex& node)
{
    return node.data(NumberRole).toInt();
}

bool LogTreePane::isPlaceholder(const QModelIndex& node)
{
    return node.isValid() && !node.data(NumberRole).isValid();
}

bool LogTreePane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        applyWidth();
    else if (watched == m_tree && event->type() == QEvent::FontChange)
        refit();
    return QObject::eventFilter(watched, event);
}

void LogTreePane::applyImages(const ImageList& images)
{
    m_tree->setIconSize(QSize(images.size(), images.size()));
    m_model->setIcons(images.icon(QStringLiteral("Cat")), messageIcon(images),
                      messageIconWithExpanded(images));
    refit();
}

QModelIndex LogTreePane::selectedNode() const
{
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() && m_tree->selectionModel()->isSelected(current) ? current
                                                                              : QModelIndex();
}

void LogTreePane::BuildCategoryNodes()
{
    m_host.setWaitPointer(true);
    m_model->clear();
    m_host.clearListAndMessage();
    m_contentWidth = 0;
    // With the store released (the window has unloaded) there is nothing to
    // list.
    if (!StoreDatabase) {
        m_host.setWaitPointer(false);
        return;
    }

    StoreResult<std::vector<TreeNode>> categories = CategoryNodes(*StoreDatabase);
    if (!categories) {
        // The tree stays as far as it was built (empty); the program goes on.
        m_host.setWaitPointer(false);
        const StoreError& error = categories.error();
        m_host.messageBoxes().error(error.number, error.description, error.detail);
        return;
    }
    m_model->setCategories(std::move(categories).value());
    refit();
    m_host.setWaitPointer(false);
}

void LogTreePane::ExpandCategoryNode(const QModelIndex& node)
{
    // No placeholder: the node was filled before.
    if (!node.isValid() || !StoreDatabase || !m_model->isUnfilled(node))
        return;

    // The wait panel is on screen before the query runs. While many nodes
    // are expanded at once it was painted once before them all: a paint for
    // each would lay out the whole tree every time.
    m_host.setWaitPointer(true);
    if (m_deferred) {
        m_host.showWaitPanel(false);
    } else {
        // The window repaints from here until the children are in: the
        // placeholder is taken away first, so it is never drawn under the
        // open node.
        m_model->beginFill(node);
        showWaitPanel();
    }

    const QString fileCountText = m_host.fileCountText();
    m_host.setFileCountText({});
    QString marks;
    // A message is shown once: a child that has a node already (only
    // possible through a broken store) is left out.
    const bool replies = node.parent().isValid();
    // A category's threads may be many: they are read off the window's
    // thread while the window repaints. Replies are few, and ExpandBelow
    // fills thousands of nodes in a row, so those are read in the call.
    const bool offThread = !replies && !m_deferred;
    LogTreeModel::Children children;
    std::optional<StoreError> error;
    const QString key = nodeKey(node);
    const QString category = node.data(CategoryRole).toString();
    const auto add = [&](qint32 number, std::string_view title) {
        if (!replies || !m_model->holds(node, number))
            children.add(number, title);
    };
    const auto mark = [&](int) {
        marks += u'|';
        if (!offThread) {
            m_host.setFileCountText(marks);
            return;
        }
        // The panel belongs to the window's thread: the marks reach it as a
        // queued call.
        QMetaObject::invokeMethod(
            this, [this, shown = marks] { m_host.setFileCountText(shown); }, Qt::QueuedConnection);
    };
    const auto read = [&] {
        if (replies) {
            error = VisitNodeChildren(*StoreDatabase, key, add, mark, ChildOrder::Any).failure();
            children.sort();
            return;
        }
        // A category of more threads than one range opens with its first
        // range in number order, the rest fetched as they are scrolled to
        // (fetchThreads).
        error = VisitNodeChildren(*StoreDatabase, key, add, mark, ChildOrder::Any, ThreadRange + 1)
                    .failure();
        if (!error && children.size() > ThreadRange) {
            children = LogTreeModel::Children();
            error = VisitThreads(*StoreDatabase, category, std::nullopt, std::nullopt, ThreadRange,
                                 add, mark)
                        .failure();
            children.setMore(!error && children.size() == ThreadRange);
        }
        children.sort();
    };
    if (offThread)
        m_host.runStoreWork(read);
    else
        read();

    // The children are added in one step, with the colours of the node they
    // hang under. The node keeps what was read and, having no placeholder,
    // is not filled again.
    m_model->install(node, std::move(children), m_deferred);

    // The pointer, the wait panel and the FileCount text are given back
    // before an error is shown, so the box does not come up under the
    // hourglass.
    m_host.setWaitPointer(false);
    m_host.hideWaitPanel();
    m_host.setFileCountText(fileCountText);
    if (error)
        m_host.messageBoxes().error(error->number, error->description, error->detail);
}

void LogTreePane::fetchThreads(const QModelIndex& node, std::optional<qint32> through)
{
    if (!StoreDatabase || !m_model->hasMore(node))
        return;
    LogTreeModel::Children children;
    const std::optional<StoreError> error =
        VisitThreads(
            *StoreDatabase, node.data(CategoryRole).toString(), m_model->lastChild(node), through,
            through ? 0 : ThreadRange,
            [&children](qint32 number, std::string_view title) { children.add(number, title); })
            .failure();
    // After an error no more are fetched; those read before it stay.
    children.setMore(!error && (through || children.size() == ThreadRange));
    m_model->append(node, std::move(children));
    widenFor(node);
    if (error) {
        // Fetched from inside the view's layout or scrolling: the box comes
        // once that is over.
        QMetaObject::invokeMethod(
            this,
            [this, shown = *error] {
                m_host.messageBoxes().error(shown.number, shown.description, shown.detail);
            },
            Qt::QueuedConnection);
    }
}

void LogTreePane::fetchInView()
{
    const int reach = 2 * m_tree->viewport()->height();
    for (QModelIndex row = m_tree->indexAt(QPoint(1, 1)); row.isValid();
         row = m_tree->indexBelow(row)) {
        if (m_tree->visualRect(row).top() > reach)
            return;
        // The row, or the one above it on its way up, ends a level that has
        // more to come.
        for (QModelIndex at = row; at.parent().isValid(); at = at.parent()) {
            const QModelIndex level = at.parent();
            if (at.row() == m_model->rowCount(level) - 1 && m_model->canFetchMore(level)) {
                m_model->fetchMore(level);
                return;
            }
        }
    }
}

void LogTreePane::showWaitPanel()
{
    m_host.showWaitPanel(true);
}

void LogTreePane::expandDeferred(const QModelIndex& node)
{
    m_tree->deferLayout();
    m_deferred = true;
    m_tree->expand(node);
    m_deferred = false;
}

void LogTreePane::ExpandBelow(const QModelIndex& node)
{
    if (!node.isValid())
        return;
    showWaitPanel();
    // Hidden again however the walk ends: a node filled before, a category
    // opened one level only, or a whole thread.
    struct HideWaitPanel
    {
        LogTreeHost& host;
        ~HideWaitPanel() { host.hideWaitPanel(); }
    } hide{m_host};
    expandDeferred(node);
    // A category opens one level only: its threads stay collapsed.
    const std::optional<NodeKey> key = ParseNodeKey(nodeKey(node));
    if (!key || key->kind != NodeKind::Message)
        return;
    // Depth first, each node expanded (and so filled) before its children
    // are visited, first child first.
    std::vector<QModelIndex> pending;
    const auto pushChildren = [&](const QModelIndex& parent) {
        for (int row = m_model->rowCount(parent); row-- > 0;)
            pending.push_back(m_model->index(row, 0, parent));
    };
    pushChildren(node);
    while (!pending.empty()) {
        const QModelIndex next = pending.back();
        pending.pop_back();
        expandDeferred(next);
        pushChildren(next);
    }
}

void LogTreePane::RevealInTree(const QString& category, qint32 number)
{
    QModelIndex current = node(MessageKey(category, number));
    if (!current.isValid() && StoreDatabase) {
        showWaitPanel();
        // Expanding a node fills it, so the next level down can be found.
        for (const QString& key : RevealKeys(*StoreDatabase, category, number)) {
            QModelIndex found = node(key);
            // A thread past the range of its category read so far: the
            // threads up to it are fetched first.
            if (!found.isValid() && current.isValid() && m_model->hasMore(current)) {
                if (const std::optional<NodeKey> thread = ParseNodeKey(key);
                    thread && thread->kind == NodeKind::Message) {
                    fetchThreads(current, thread->number);
                    found = node(key);
                }
            }
            if (found.isValid()) {
                expandDeferred(found);
                current = found;
            }
        }
        m_host.hideWaitPanel();
    }
    if (!current.isValid())
        return;
    m_tree->setCurrentIndex(current);
    m_tree->scrollTo(current);
}

int LogTreePane::levelWidth(const QModelIndex& node) const
{
    const int widest = m_model->widestChild(node);
    if (widest < 0)
        return 0;
    const int indents = m_model->childDepth(node) + (m_tree->rootIsDecorated() ? 1 : 0);
    return m_tree->indentation() * indents +
           m_tree->sizeHintForIndex(m_model->index(widest, 0, node)).width();
}

void LogTreePane::widenFor(const QModelIndex& node)
{
    const int width = levelWidth(node);
    if (width > m_contentWidth) {
        m_contentWidth = width;
        applyWidth();
    }
}

void LogTreePane::refit()
{
    m_contentWidth = 0;
    const int indent = m_tree->rootIsDecorated() ? m_tree->indentation() : 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_contentWidth = std::max(
            m_contentWidth, indent + m_tree->sizeHintForIndex(m_model->index(row, 0)).width());
    m_model->forEachFilled([this](const QModelIndex& node) {
        if (m_tree->isExpanded(node))
            m_contentWidth = std::max(m_contentWidth, levelWidth(node));
    });
    applyWidth();
}

void LogTreePane::applyWidth()
{
    m_tree->header()->resizeSection(0, std::max(m_contentWidth, m_tree->viewport()->width()));
}

void LogTreePane::nodeClicked(const QModelIndex& node)
{
    if (!node.isValid())
        return;
    m_host.showMessage(CategoryOfKey(nodeKey(node)), nodeNumber(node));
}

void LogTreePane::rightButtonDown(const QPoint& pos, const QPoint& globalPos)
{
    if (m_host.isBusy())
        return;
    const QModelIndex hit = m_tree->indexAt(pos);
    const QModelIndex selected = selectedNode();
    if (!hit.isValid() || !selected.isValid() || nodeKey(hit) != nodeKey(selected))
        return;
    if (nodeNumber(selected) == 0)
        return; // a category node has no menu
    m_host.popupNodeMenu(globalPos);
}

} // namespace hmr
