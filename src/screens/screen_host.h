// ScreenHost: everything a screen window needs from the driver, in one place - the table of
// screen windows (ducking, child screens), the driver's modes and shutdown state, posting a
// status text to the automation server and a command to the driver itself, the sound system
// and the line log. The driver owns one and hands it to every screen window it creates; tests
// build their own. Window thread only. Owns the screen table (not the windows in it).
#pragma once

#include <QString>
#include <functional>

#include "screens/screen_process.h"
#include "screens/screen_table.h"

namespace zindo::screens {

class ScreenHost {
public:
    ScreenHost();

    ScreenTable& Screens() { return screens_; }
    const ScreenTable& Screens() const { return screens_; }
    ScreenProcessState& State() { return state_; }
    const ScreenProcessState& State() const { return state_; }

    // Posts a text to the window captioned "ZNDMainForm" (the status of a screen); nothing
    // when that window does not exist.
    void PostToServer(const QString& text) const;
    // Posts a command text to the driver's own main window; nothing when unset.
    void PostToDriver(const QString& text) const;
    // Opens the sound device, once per host (the first game's first screen).
    void InitSoundSystemOnce();
    // Loads a game's effect sounds from its "ZNDSOUNDS/" folder.
    void LoadGameSounds(const QString& folder) const;
    // A line for the line log (written only while the log is switched on).
    void Log(const QString& line) const;

    // The driver connects these; unset ones do nothing. postToServer defaults to the named
    // endpoint of the automation server.
    std::function<void(const QString& text)> postToServer;
    std::function<void(const QString& text)> postToDriver;
    std::function<void()> initSoundSystem;
    std::function<void(const QString& folder)> loadGameSounds;

private:
    ScreenTable screens_;
    ScreenProcessState state_;
    bool soundInitialised_ = false;
};

}  // namespace zindo::screens
