// ScreenPlayMode: how one screen window plays - whether it may have a media player at all,
// playlist mode (each item is followed by its playlist's next file), whether the end of
// playback stops or only pauses the player, and whether start and end are reported to the
// automation server. Plain data set by the settings load and the screen's commands. Window
// thread only.
#pragma once

namespace zindo::screens {

struct ScreenPlayMode {
    bool PlayerAllowed = false;     // the settings file existed: the screen may get a player
    bool isPlayListMode = false;    // at the end of an item the playlist's next file plays
    int PlayStopMode = 0;           // 1: the end of playback stops the player; 0: it pauses it
    bool SendPlayerStatus = false;  // send a status message at each start and end
};

}  // namespace zindo::screens
