// The placement window's arithmetic: the monitor a window belongs to, the boundary rule that
// keeps it inside that monitor, the usual placements of its buttons and which border a mouse
// press grabs. Pure functions on rectangles in desktop pixels; any thread.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zindo::setup {

// The monitor that holds the window's centre; when none does, the nearest one (by the
// distance from the centre to the monitor). An empty rectangle when there are no monitors.
QRect MonitorOf(const QRect& window_px, const QList<QRect>& monitors_px);

// The boundary rule: a window not entirely inside its monitor M has its top and left raised
// to M's, and its width and height cut so that it ends at M's right and bottom edges. A
// window inside M is returned unchanged.
QRect KeepInsideMonitor(const QRect& window_px, const QRect& monitor_px);

// The placement buttons (integer divisions, halves of the ratio heights to even).
enum class Placement { FullWidth, CenterHorizontally, FullHeight, CenterVertically, FullScreen, Ratio16x9, Ratio4x1 };
QRect Place(Placement how, const QRect& window_px, const QRect& monitor_px);

// Which edges a press at p (window coordinates) grabs on a window of that size, with a border
// band of border_px: a corner within the band on both axes, an edge within it on one, none
// inside (the press then moves the window).
struct GrabbedEdges {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    bool any() const { return left || top || right || bottom; }
};
GrabbedEdges HitBorder(const QPoint& p, const QSize& window, int border_px);

// The window rectangle after dragging the grabbed edges by delta (a window never gets
// smaller than min_px in either direction; the opposite edges stay where they were).
QRect DragEdges(const QRect& start_px, const GrabbedEdges& edges, const QPoint& delta, int min_px);

}  // namespace zindo::setup
