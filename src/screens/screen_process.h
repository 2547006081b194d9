// Process-wide values the screen windows share: front-end menu mode, configuration mode, the
// shutdown flag, the first-run and mouse-disabled flags, the current game name, the shuffle
// random generator (seeded once) and the hooks into the sound system. One instance per
// process; window thread only. The driver core sets the mode flags at start.
#pragma once

#include <QString>
#include <functional>
#include <random>

namespace zindo {

class Clock;

struct ScreenProcessState {
    bool VantorMode = false;        // front-end menu mode (driver argument 2)
    bool ConfigMode = false;        // "/config" or the setup dialog is open
    bool ShuttingDown = false;      // set when the driver starts closing screens
    int FirstRun = 0;               // 1 when the settings file is missing or says so
    bool MouseDisabled = false;     // clicking a screen no longer drags it
    QString CurrentGameName;        // the root most recently given to InitRoot

    // Sound system hooks, set by the sound part when it exists. InitSoundSystem runs once per
    // process (from the first InitRoot); LoadGameSounds gets a game's "ZNDSOUNDS/" folder.
    std::function<void()> InitSoundSystem;
    bool SoundSystemInitialised = false;
    std::function<void(const QString& folder)> LoadGameSounds;
};

ScreenProcessState& ScreenProcess();

// The generator behind playlist shuffling. Seeded from the clock by the first screen window
// (SeedScreenRandomOnce); later calls do nothing. Tests may reseed it with ReseedScreenRandom.
std::mt19937& ScreenRandom();
void SeedScreenRandomOnce(const Clock& clock);
void ReseedScreenRandom(uint32_t seed);

// Call before the QApplication is created: screen rectangles are device pixels of the X11
// desktop, so Qt's high-DPI scaling must not rescale them.
void UseDevicePixelsForScreens();

}  // namespace zindo
