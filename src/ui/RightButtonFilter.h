#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QAbstractItemView;

namespace hmr {

// Takes every right-button event of an item view's viewport, so the view
// neither moves its selection nor asks for a context menu, and reports each
// press: the point in the viewport and on the screen.
class RightButtonFilter : public QObject
{
public:
    using Press = std::function<void(const QPoint& pos, const QPoint& globalPos)>;
    RightButtonFilter(QAbstractItemView* view, Press press);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* m_viewport;
    Press m_press;
};

} // namespace hmr
