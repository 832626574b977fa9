#pragma once

#include "ui/LogTreeModel.h"

#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class QPoint;

namespace hmr {

class ImageList;
class MessageBoxes;
class PaneTreeView;

// What the log tree takes from the main window: the message boxes, the
// pointer, the wait panel, the FileCount panel, the Node menu, the store
// work off the window's thread and the operations of the other panes.
class LogTreeHost
{
public:
    virtual ~LogTreeHost() = default;

    virtual MessageBoxes& messageBoxes() = 0;
    // The hourglass pointer on or off.
    virtual void setWaitPointer(bool wait) = 0;
    // picWait shown, and painted at once when paintNow (the window
    // repainted first); or hidden.
    virtual void showWaitPanel(bool paintNow) = 0;
    virtual void hideWaitPanel() = 0;
    // The status-bar panel FileCount.
    virtual QString fileCountText() const = 0;
    virtual void setFileCountText(const QString& text) = 0;
    // Runs a store read and returns when it has ended; the window runs it
    // off its thread while it repaints.
    virtual void runStoreWork(const std::function<void()>& work) = 0;
    // True while a command or an operation (import, extraction) runs.
    virtual bool isBusy() const = 0;
    // Empties the extraction list and the message pane.
    virtual void clearListAndMessage() = 0;
    // The node's message (category, number) in the message pane.
    virtual void showMessage(const QString& category, qint32 number) = 0;
    // The Node menu as a pop-up at a screen position.
    virtual void popupNodeMenu(const QPoint& globalPos) = 0;
};

// The log tree trvLog as the main window drives it: the category level built
// from the store, each node filled with its children on its first expansion,
// a click or a move of the current node by key showing the node's message,
// Enter opening or closing the current node, and the Node menu as the tree's
// context menu. The nodes live in a LogTreeModel; the tree is as wide as its
// widest open level and scrolls sideways, so no title is cut short.
class LogTreePane : public QObject
{
    Q_OBJECT
public:
    // The item data of a node.
    enum Role
    {
        KeyRole = LogTreeModel::KeyRole,           // the node key, QString
        NumberRole = LogTreeModel::NumberRole,     // 0 for a category, LNO for a message
        CategoryRole = LogTreeModel::CategoryRole, // the category the node belongs to
    };

    // Sets up trvLog over a model of its own; the nodes take their pictures
    // from images (the small tree images until applyImages).
    LogTreePane(PaneTreeView* trvLog, LogTreeHost& host, const ImageList& images,
                QObject* parent = nullptr);
    ~LogTreePane() override;

    // Rebuilds the tree with the category level only and empties the
    // extraction list and the message pane. A store error is shown.
    void BuildCategoryNodes();
    // Fills a node with its children on its first expansion; later calls
    // find no placeholder and change nothing.
    void ExpandCategoryNode(const QModelIndex& node);
    // Expands node and, for a message node, every node below it. The view
    // lays the nodes out once, at the end, so the time is in proportion to
    // the nodes opened.
    void ExpandBelow(const QModelIndex& node);
    // Reveals the message (category, number): a node already there is
    // selected as it is, with no store query; otherwise the category node
    // and the nodes from the thread's top down to the message are expanded
    // in turn (which fills them), the last one found is selected and
    // scrolled into view. A missing node is passed over; without even the
    // category node nothing is selected.
    void RevealInTree(const QString& category, qint32 number);

    // Gives every node its picture from images: "Cat" for a category, "Log1"
    // for a message, which shows "Log2" while it is selected or expanded.
    // Nodes added later by an expansion show "Log2" only while selected.
    void applyImages(const ImageList& images);

    // The node of a key; invalid when the tree holds none.
    QModelIndex node(const QString& key) const { return m_model->find(key); }
    // The tree's selected node, invalid when none is selected.
    QModelIndex selectedNode() const;
    LogTreeModel& model() const { return *m_model; }

    static QString nodeKey(const QModelIndex& node);
    static qint32 nodeNumber(const QModelIndex& node);
    static bool isPlaceholder(const QModelIndex& node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A right-button press at pos in the viewport: the Node menu, offered
    // only on the node that is already selected, and never while busy.
    void rightButtonDown(const QPoint& pos, const QPoint& globalPos);
    void nodeClicked(const QModelIndex& node);
    // The wait panel shown and painted at once.
    void showWaitPanel();
    // Expands node from code: with the view's layout deferred, marked only.
    void expandDeferred(const QModelIndex& node);
    // The width the children of an open node need, their indentation
    // included; the tree's column is widened to the widest.
    int levelWidth(const QModelIndex& node) const;
    void widenFor(const QModelIndex& node);
    // Measures every open level again (another font or icon size).
    void refit();
    void applyWidth();
    // Appends the next range of a category's threads, or with through every
    // thread up to that number; a store error is shown once the view is
    // done with its work.
    void fetchThreads(const QModelIndex& category, std::optional<qint32> through = {});
    // Fetches the next range of a level whose last row is in view, or
    // within a page of it.
    void fetchInView();

    LogTreeHost& m_host;
    PaneTreeView* m_tree;
    QObject* m_viewport = nullptr;
    LogTreeModel* m_model;
    // Set while nodes are expanded in bulk with the layout deferred.
    bool m_deferred = false;
    int m_contentWidth = 0;
};

} // namespace hmr
