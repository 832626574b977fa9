/*
 * Handles a plain Enter itself when that is switched on; other keys go to the base class, and the
 * current item before and after is compared to report a move.
 */
#include "ui/PaneTreeView.h"

#include <QKeyEvent>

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

} // namespace hmr
