#include "ui/RightButtonFilter.h"

#include <QAbstractItemView>
#include <QMouseEvent>

namespace hmr {

RightButtonFilter::RightButtonFilter(QAbstractItemView* view, Press press)
    : QObject(view), m_viewport(view->viewport()), m_press(std::move(press))
{
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    m_viewport->installEventFilter(this);
}

bool RightButtonFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the filter also sees the viewport's last
    // events while the view is being destroyed.
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        if (event->type() == QEvent::MouseButtonPress)
            m_press(mouse->position().toPoint(), mouse->globalPosition().toPoint());
        return true;
    }
    default:
        return false;
    }
}

} // namespace hmr
