/*
 * Pure rectangle arithmetic for the placement window, in QRect terms, where right() and bottom()
 * are the last pixel inside. MonitorOf picks a monitor by the window's centre and
 * KeepInsideMonitor clips the window to it. Place computes the button placements, and HitBorder
 * with DragEdges turns a mouse press and drag into a new rectangle.
 */
#include "setup/placement_geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/rounding.h"

namespace zindo::setup {

namespace {

// Squared distance from p to the nearest point of r.
int64_t DistanceSquared(const QPoint& p, const QRect& r) {
    // right() is left + width - 1, so a point one pixel past the visible edge is at distance 1;
    // for a point inside, both terms are 0.
    const int64_t dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const int64_t dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

// The centre as the window's left + width / 2 (QRect::center rounds one pixel short).
QPoint Centre(const QRect& r) { return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2); }

}  // namespace

QRect MonitorOf(const QRect& window_px, const QList<QRect>& monitors_px) {
    const QPoint c = Centre(window_px);
    for (const QRect& m : monitors_px)
        if (m.contains(c)) return m;
    QRect nearest;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const QRect& m : monitors_px) {
        const int64_t d = DistanceSquared(c, m);
        // Strict less-than: of equally near monitors, the first in the list wins.
        if (d < best) {
            best = d;
            nearest = m;
        }
    }
    return nearest;
}

QRect KeepInsideMonitor(const QRect& window_px, const QRect& monitor_px) {
    // An empty monitor rectangle, as MonitorOf gives when there are no monitors, leaves the window
    // as it is.
    if (monitor_px.isEmpty() || monitor_px.contains(window_px)) return window_px;
    int left = window_px.x();
    int top = window_px.y();
    int width = window_px.width();
    int height = window_px.height();
    const int monitorRight = monitor_px.x() + monitor_px.width();
    const int monitorBottom = monitor_px.y() + monitor_px.height();
    // Raising the top or the left moves the window (its size stays); the far edges are cut
    // afterwards.
    top = std::max(top, monitor_px.y());
    left = std::max(left, monitor_px.x());
    // Example: monitor 0,0 1920x1080 and window 1500,-20 800x300 give top 0, left 1500, width 420
    // and height 300 unchanged.
    if (left + width > monitorRight) width = monitorRight - left;
    if (top + height > monitorBottom) height = monitorBottom - top;
    // Width and height never drop below 1, even for a window starting past the monitor's far edge.
    return QRect(left, top, std::max(width, 1), std::max(height, 1));
}

QRect Place(Placement how, const QRect& window_px, const QRect& monitor_px) {
    QRect r = window_px;
    const QRect& m = monitor_px;
    switch (how) {
        case Placement::FullWidth:
            r.setLeft(m.left());
            r.setWidth(m.width());
            break;
        // Example: a monitor at x 1920 with width 1920 and a window 800 wide give left (1920 -
        // 800) / 2 + 1920 = 2480.
        case Placement::CenterHorizontally: r.moveLeft((m.width() - r.width()) / 2 + m.left()); break;
        case Placement::FullHeight:
            r.setTop(m.top());
            r.setHeight(m.height());
            break;
        case Placement::CenterVertically: r.moveTop((m.height() - r.height()) / 2 + m.top()); break;
        case Placement::FullScreen: r = m; break;
        case Placement::Ratio16x9:
            // Only the height changes; the width and top stay. Width 1280 gives 720, and width 130
            // at 4:1 gives 32.5, rounded to even 32.
            r.setHeight(static_cast<int>(common::RoundHalfEven(r.width() / 1.7777777777)));
            break;
        case Placement::Ratio4x1: r.setHeight(static_cast<int>(common::RoundHalfEven(r.width() / 4.0))); break;
    }
    return r;
}

GrabbedEdges HitBorder(const QPoint& p, const QSize& window, int border_px) {
    GrabbedEdges e;
    const bool topBand = p.y() < border_px;
    const bool bottomBand = p.y() > window.height() - border_px;
    e.left = p.x() < border_px;
    // A window narrower than two bands grabs left before right, and top before bottom, so a press
    // never grabs opposite edges.
    e.right = !e.left && p.x() > window.width() - border_px;
    if (topBand) e.top = true;
    else if (bottomBand) e.bottom = true;
    return e;
}

QRect DragEdges(const QRect& start_px, const GrabbedEdges& edges, const QPoint& delta, int min_px) {
    int left = start_px.x();
    int top = start_px.y();
    int right = start_px.x() + start_px.width();
    int bottom = start_px.y() + start_px.height();
    // Each moved edge stops min_px short of the opposite one. Dragging the left edge of a 100-wide
    // window by +95 with min 10 stops it at right - 10.
    if (edges.left) left = std::min(left + delta.x(), right - min_px);
    if (edges.right) right = std::max(right + delta.x(), left + min_px);
    if (edges.top) top = std::min(top + delta.y(), bottom - min_px);
    if (edges.bottom) bottom = std::max(bottom + delta.y(), top + min_px);
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace zindo::setup
