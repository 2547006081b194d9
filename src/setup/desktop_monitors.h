// The monitors of the desktop as the setup lists them: one rectangle per monitor in desktop
// device pixels, left to right (then top to bottom), from Qt's screens (RandR monitors on
// X11). Window (GUI) thread only.
#pragma once

#include <QList>
#include <QRect>

namespace zindo::setup {

QList<QRect> DesktopMonitors();

}  // namespace zindo::setup
