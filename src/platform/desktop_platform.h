// The desktop the programs run on: which Qt platform they use and which of Qt's scaling
// variables they drop, decided from the environment before the Qt application object exists.
// Screen positions are device pixels of the X11 desktop, so the programs run as X11 clients
// whenever an X display is reachable (XWayland included) and nothing may scale them.
// Main thread only, before QGuiApplication/QApplication is constructed. Owns nothing.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <optional>
#include <utility>

namespace zindo::platform {

struct DesktopPlatformPlan {
    // The value QT_QPA_PLATFORM gets; empty when the user's own setting stays.
    QByteArray platform;
    // Variables to change: a value to set, or std::nullopt to remove the variable.
    QList<std::pair<QByteArray, std::optional<QByteArray>>> changes;
};

// What PrepareDesktopPlatform does for this environment (no side effects):
// - QT_QPA_PLATFORM set and not empty: kept; otherwise "xcb" when DISPLAY is set and not
//   empty (whatever XDG_SESSION_TYPE or WAYLAND_DISPLAY say), else "offscreen";
// - Qt's scaling variables removed, high-DPI scaling off and fonts at 96 dots per inch, so
//   neither the environment nor the X resource Xft.dpi moves or scales a window.
DesktopPlatformPlan PlanDesktopPlatform(const QProcessEnvironment& env);

// Applies the plan for the process environment; call it first thing in main().
void PrepareDesktopPlatform();

}  // namespace zindo::platform
