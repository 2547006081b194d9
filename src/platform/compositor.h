// Whether a compositing manager runs on the desktop, so a window may be translucent per pixel.
// GUI thread only (it uses the application's X11 connection); owns nothing.
#pragma once

namespace zindo::platform {

// True when the X11 selection "_NET_WM_CM_S<screen>" has an owner (a compositing manager
// claims it). False on every other platform (offscreen, Wayland) and when no X11 connection
// is at hand.
bool CompositorRunning(int x11Screen = -1);

}  // namespace zindo::platform
