// Creating and freeing screen windows for the driver (message type 1). Window thread only.
// The created window is owned by Qt (freed with FreeScreenWindow or when it closes itself);
// the context's screen table holds it without owning it.
#pragma once

#include "context/screen_api.h"

namespace zindo::context {
class DriverContext;
}

namespace zindo::screens {

// A new screen window (TVLCForm) of the driver context with ScreenNumber n, built-in defaults,
// hidden. The caller puts it into the screen table and then calls InitRoot and loadINISettings.
context::ScreenWindowApi* CreateScreenWindow(int n, context::DriverContext& ctx);

// Frees a window taken out of its slot: hides it and stops its timers now, deletes it on the
// event loop (deleteLater). A window that is no Qt object is left to its owner.
void FreeScreenWindow(context::ScreenWindowApi* window);

}  // namespace zindo::screens
