// Reading a custom geometry string ("mode, x, y, w, h[, extra[, workspace height]]") into a
// plan of what to change: a hole, an absolute or relative window rectangle, a video area
// inside the window, the sixth-item extra and the seventh-item workspace. Pure functions;
// any thread. The screen window applies the plan.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

#include "screens/screen_settings.h"

namespace zindo::screens {

enum class GeometryChange {
    None,       // fewer than five items, unknown mode, or a relative screen without a position
    Hole,       // rect: the hole in window pixels
    Window,     // rect: the window's new rectangle in desktop pixels (modes 100 and 0..98)
    VideoArea,  // rect: the video area inside the window
};

// Sixth-item extras.
enum class GeometryExtra { None, Rotate, PerPixelAlpha, ChildScreen, SoftwareDrawing };

struct GeometryPlan {
    QStringList items;
    int mode = -1;
    GeometryChange change = GeometryChange::None;
    QRect rect;
    GeometryExtra extra = GeometryExtra::None;
    int rotation_deg = 0;     // for GeometryExtra::Rotate
    int parentScreen = -1;    // for GeometryExtra::ChildScreen (= mode)
    bool workspace = false;   // seven items: SetWorkspace(workspaceWidth, workspaceHeight)
    int workspaceWidth = 1920;
    int workspaceHeight = 1080;
};

// A number item with "." as decimal point; def when missing, not a number or not finite.
double GeometryNumber(const QStringList& items, int index, double def);
// pct % of total, rounded half to even and kept in the X11 coordinate range.
int PercentOfPx(double pct, int total_px);

// Plans the change for text on a window of the given size; storedRect(n) gives screen n's
// configured rectangle (GetScreenPositions).
GeometryPlan PlanCustomGeometry(const QString& text, QSize window_px,
                                const std::function<ScreenRect(int)>& storedRect);

}  // namespace zindo::screens
