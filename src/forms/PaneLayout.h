#pragma once

#include "forms/Twips.h"

#include <QtGlobal>
#include <optional>

namespace hmr {

// The band between the toolbar and the panes, where the main window paints
// its pair of separator lines.
constexpr double PaneBandHeight = 60;

// The layout numbers that select an arrangement.
constexpr qint32 FirstLayout = 0;
constexpr qint32 LastLayout = 5;
constexpr bool IsLayoutNumber(qint32 layout)
{
    return layout >= FirstLayout && layout <= LastLayout;
}

// What the arrangement reads from the main window, in twips.
struct PaneMetrics
{
    qint32 layout = 0;
    double clientWidth = 0;
    double clientHeight = 0;
    double toolbarHeight = 0;
    double statusBarHeight = 0;
};

// Where the three panes go, relative to the client area's top-left corner.
struct PaneRects
{
    TwipsRect tree;
    TwipsRect message;
    TwipsRect list;
    // Layout 0 puts the list directly below the tree, at the tree's top plus
    // the height the tree reports after its move: the window system may have
    // rounded the tree to whole pixels. list assumes the tree took its height
    // exactly.
    bool listBelowTree = false;

    // The list's rectangle once the tree has been moved and reports
    // treeHeight.
    TwipsRect listUnder(double treeHeight) const;
};

// The six arrangements over the whole client area: T is the toolbar's
// height plus the band, W the client width and H what is left between T and
// the status bar, each to the nearest whole twip; the column and row units
// are W and H divided (truncating toward zero) by 3, 2 or 1 as the layout
// says. Nothing for a layout number outside 0 to 5: the panes then stay
// where they are.
std::optional<PaneRects> ComputePaneLayout(const PaneMetrics& metrics);

// The same arrangement in an area starting at top, W wide and H high; in
// layouts 0 and 1 the list spans fullWidth. The settings dialog's sketches
// are drawn from this.
std::optional<PaneRects> PaneLayoutIn(qint32 layout, qint32 top, qint32 width, qint32 height,
                                      double fullWidth);

// A move to rect is refused when its width or height is negative (the
// window minimised, or lower than the toolbar, the band and the status bar
// together); a zero size is applied.
constexpr bool CanApply(const TwipsRect& rect)
{
    return rect.width >= 0 && rect.height >= 0;
}

// Where the wait panel's left edge lies inside the toolbar: the edge of the
// form design, or just right of the buttons when they reach past it (large
// icons make them wider).
constexpr double DesignWaitPanelLeft = 2925;
double WaitPanelLeft(double buttonsRight);

// The wait panel, relative to the toolbar: level with the toolbar's first
// button and as high as it, from left to the toolbar's right end.
TwipsRect WaitPanelRect(double left, double toolbarWidth, double buttonTop, double buttonHeight);

} // namespace hmr
