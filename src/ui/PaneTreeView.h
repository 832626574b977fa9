#pragma once

#include <QTreeView>

namespace hmr {

// The tree view both panes use. It tells when the keyboard has moved the
// current item, so that a pane can show that item as a click does; Enter
// opens or closes the current item when asked to; and a pane that expands
// many nodes at once can defer the view's layout until they are all open.
class PaneTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit PaneTreeView(QWidget* parent = nullptr);

    // Enter (or Return) opens a closed current item and closes an open one.
    void setEnterToggles(bool toggles) { m_enterToggles = toggles; }

    // An item scrolled to (the current item moved by a key or a click, or
    // revealed from code) also has its text brought into view sideways: an
    // item indented deeper than the view is wide shows its text, not an
    // empty highlighted bar.
    void setScrollsToText(bool scrolls) { m_scrollsToText = scrolls; }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Lays the items out once, later, instead of at each change until then:
    // expanding a node then only marks it.
    void deferLayout() { scheduleDelayedItemsLayout(); }

signals:
    // A key moved the current item to current.
    void currentMovedByKey(const QModelIndex& current);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_enterToggles = false;
    bool m_scrollsToText = false;
};

} // namespace hmr
