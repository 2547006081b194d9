// Where screen playback talks to the rest of the driver: the status text for the automation
// server's window and texts a screen posts to the driver's own main window. One set per
// process, set up by the driver at start (tests replace them); window thread only.
#pragma once

#include <QString>
#include <functional>

namespace zindo {

struct ScreenPlaybackHooks {
    // Posts a text to the window captioned "ZNDMainForm" over the legacy transport; nothing
    // when that window does not exist. Defaults to the named endpoint of that caption.
    std::function<void(const QString& text)> PostToServer;
    // Posts a command text to the driver's own main window (a "CustomFunc" play with a file
    // name). Nothing when unset.
    std::function<void(const QString& text)> PostToDriver;
};

ScreenPlaybackHooks& PlaybackHooks();

// The status text of a screen: {"MT":2, "SN":n , "ST":1 or 0 }.
QString PlayerStatusText(int screenNumber, bool playing);

}  // namespace zindo
