// ScreenStacking: where one screen window goes in the desktop's stacking order whenever an
// item starts - brought to the front (and its label overlay with it) or pushed to the back.
// Plain data set by the driver and the screen's commands. Window thread only.
#pragma once

namespace zindo::screens {

struct ScreenStacking {
    bool ForceFocus = true;         // bring the window to the front when an item starts
    bool ForceFocusOverlay = true;  // bring the label overlay to the front too
    bool ForceZBack = false;        // push the window to the bottom when an item starts
};

}  // namespace zindo::screens
