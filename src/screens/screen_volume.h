// The volume of the screen windows: ScreenVolume, the volume fields of one screen (its current
// and default volume and the mark to apply an item's volume again), and the rules they share -
// the duck level a file name asks for, one step of a duck fade, and the routines that duck or
// set the volume of every screen in a screen table (through the screens' peer interface).
// Window thread only.
#pragma once

#include <QString>

namespace zindo::context {
class ScreenTable;
}

namespace zindo::screens {

// The volume of one screen, 1..200 like the media items' volumes (the screen's volume scale
// is a setting, see ScreenSettings::volumeMax).
struct ScreenVolume {
    int volume = 100;            // the screen's current volume
    int DefaultVol = 100;        // volume of the items the screen makes itself; saved as "volume"
    bool wasStoppedVol = false;  // the item's volume must be applied again once the next item runs
};

// The duck level of a media path: when the path holds "-" and the file name begins with "-",
// the two characters after it as a number ("00" gives 1, not a number gives duckDefault);
// -1 when the file asks for no duck.
int DuckLevelFromPath(const QString& path, int duckDefault);

// One 100 ms step of a duck fade from current towards target by step; done is set when the
// target was reached or passed (value is then the target).
struct DuckFadeStep {
    int value = 0;
    bool done = false;
};
DuckFadeStep StepDuckFade(int current, int target, int step);

// Ducks every screen but `screen` to dVol percent (screen becomes the duck master), or
// restores them with dVol -1. A duck while some screen is already the master is ignored.
void DuckAllScreens(const context::ScreenTable& screens, int dVol, int screen);

// SetVolume(Vol) on every existing screen.
void SetVolumeAllScreens(const context::ScreenTable& screens, int Vol);

}  // namespace zindo::screens
