// Creating and freeing screen windows for the dispatcher (message type 1). Window thread only.
// The created window is owned by Qt (freed with FreeScreenWindow or when it closes itself);
// the host's screen table holds it without owning it.
#pragma once

#include "screens/screen_api.h"

namespace zindo::common {
class Clock;
}

namespace zindo::screens {

class ScreenHost;

// A new screen window (TVLCForm) of host with ScreenNumber n, built-in defaults, hidden. The
// caller puts it into the host's screen table and then calls InitRoot and loadINISettings.
ScreenWindowApi* CreateScreenWindow(int n, ScreenHost& host);
ScreenWindowApi* CreateScreenWindow(int n, ScreenHost& host, common::Clock& clock);

// Frees a window taken out of its slot: hides it and stops its timers now, deletes it on the
// event loop (deleteLater). A window created elsewhere is only handed to deleteLater.
void FreeScreenWindow(ScreenWindowApi* window);

}  // namespace zindo::screens
