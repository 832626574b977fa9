#include "ui/PaneTreeView.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace hmr {

PaneTreeView::PaneTreeView(QWidget* parent) : QTreeView(parent) {}

void PaneTreeView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    if (m_enterToggles && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        before.isValid() && event->modifiers() == Qt::NoModifier) {
        setExpanded(before, !isExpanded(before));
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before)
        emit currentMovedByKey(after);
}

void PaneTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The view's own scroll shows the row; sideways it goes back to the
    // left edge whenever the column is wider than the view.
    QTreeView::scrollTo(index, hint);
    if (!m_scrollsToText || !index.isValid() || index.column() != 0)
        return;
    const QRect cell = visualRect(index);
    if (!cell.isValid())
        return;
    // The text starts where the row's indentation ends; the whole of it is
    // shown if it fits, else its start.
    QScrollBar* bar = horizontalScrollBar();
    const int start = bar->value() + cell.left();
    const int end = start + sizeHintForIndex(index).width();
    const int width = viewport()->width();
    int value = bar->value();
    if (end > value + width)
        value = end - width;
    if (start < value)
        value = start;
    bar->setValue(value);
}

} // namespace hmr
