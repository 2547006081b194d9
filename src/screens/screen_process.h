// The driver's modes and state the screen windows share (held by their ScreenHost): front-end
// menu mode, configuration mode, the shutdown flag, the first-run and mouse-disabled flags and
// the current game name; and the process-wide shuffle random generator (seeded once). Window
// thread only. The driver core sets the mode flags at start.
#pragma once

#include <QString>
#include <random>

namespace zindo::common {
class Clock;
}

namespace zindo::screens {


struct ScreenProcessState {
    bool VantorMode = false;        // front-end menu mode (driver argument 2)
    bool ConfigMode = false;        // "/config" or the setup dialog is open
    bool ShuttingDown = false;      // set when the driver starts closing screens
    int FirstRun = 0;               // 1 when the settings file is missing or says so
    bool MouseDisabled = false;     // clicking a screen no longer drags it
    QString CurrentGameName;        // the root most recently given to InitRoot
};

// The generator behind playlist shuffling. Seeded from the clock by the first screen window
// (SeedScreenRandomOnce); later calls do nothing. Tests may reseed it with ReseedScreenRandom.
std::mt19937& ScreenRandom();
void SeedScreenRandomOnce(const common::Clock& clock);
void ReseedScreenRandom(uint32_t seed);

}  // namespace zindo::screens
