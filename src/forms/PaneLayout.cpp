#include "forms/PaneLayout.h"

#include <algorithm>

namespace hmr {

TwipsRect PaneRects::listUnder(double treeHeight) const
{
    if (!listBelowTree)
        return list;
    TwipsRect moved = list;
    moved.top = tree.top + treeHeight;
    return moved;
}

std::optional<PaneRects> ComputePaneLayout(const PaneMetrics& metrics)
{
    if (!IsLayoutNumber(metrics.layout))
        return std::nullopt;
    const qint32 top = RoundToLong(metrics.toolbarHeight + PaneBandHeight);
    const qint32 width = RoundToLong(metrics.clientWidth);
    const qint32 height = RoundToLong(metrics.clientHeight - top - metrics.statusBarHeight);
    return PaneLayoutIn(metrics.layout, top, width, height, metrics.clientWidth);
}

std::optional<PaneRects> PaneLayoutIn(qint32 layout, qint32 top, qint32 width, qint32 height,
                                      double fullWidth)
{
    // The units are 32-bit integer quotients (C++ division truncates toward
    // zero, as the arrangement wants); the sums are taken in double so that
    // no extreme size overflows.
    const double t = top;
    PaneRects r;
    switch (layout) {
    case 0: {
        const double w = width / 3;
        const double h = height / 3;
        r.tree = {0, t, w, 2 * h};
        r.message = {w, t, 2 * w, 2 * h};
        r.list = {0, t + 2 * h, fullWidth, h};
        r.listBelowTree = true;
        break;
    }
    case 1: {
        const double w = width / 2;
        const double h = height / 2;
        r.tree = {0, t, w, h};
        r.message = {w, t, w, h};
        r.list = {0, t + h, fullWidth, h};
        break;
    }
    case 2: {
        const double w = width / 3;
        const double h = height / 3;
        r.tree = {0, t, w, 3 * h};
        r.message = {w, t, 2 * w, 2 * h};
        r.list = {w, t + 2 * h, 2 * w, h};
        break;
    }
    case 3: {
        const double w = width / 2;
        const double h = height / 2;
        r.tree = {0, t, w, 2 * h};
        r.message = {w, t, w, h};
        r.list = {w, t + h, w, h};
        break;
    }
    case 4: {
        const double w = width;
        const double h = height / 3;
        r.tree = {0, t, w, h};
        r.message = {0, t + h, w, h};
        r.list = {0, t + 2 * h, w, h};
        break;
    }
    case 5: {
        const double w = width / 3;
        const double h = height;
        r.tree = {0, t, w, h};
        r.message = {w, t, w, h};
        r.list = {2 * w, t, w, h};
        break;
    }
    default:
        return std::nullopt;
    }
    return r;
}

double WaitPanelLeft(double buttonsRight)
{
    return std::max(DesignWaitPanelLeft, buttonsRight);
}

TwipsRect WaitPanelRect(double left, double toolbarWidth, double buttonTop, double buttonHeight)
{
    return {left, buttonTop, toolbarWidth - left, buttonHeight};
}

} // namespace hmr
