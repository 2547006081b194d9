// ScreenFader: the volume fades of one screen - the duck fade (lowering this screen while
// another screen's media ducks it, and bringing it back) and the timed fade-out of opacity and
// volume. Holds the fields and computes each 100 ms step; the screen window runs the timer and
// applies the results to its player and window. Window thread only; owns no objects.
#pragma once

namespace zindo::screens {

// What one tick of the screen's video timer asks the window to do.
struct FaderTick {
    int playerVolume = -1;    // >= 1: set the player to this volume
    bool stopTimer = false;
    double opacity = -1.0;    // >= 0: the window's opacity
    bool fadeOutEnded = false;  // the fade-out reached 0: act by fadeType, then restore
    int fadeType = 0;
};

class ScreenFader {
public:
    static constexpr int kDefaultInterval_ms = 100;

    // Duck to dVol percent of playerVolume_pct (the player's volume in percent, truncated) or
    // restore with dVol -1. True when a duck fade was started (the timer must run).
    bool Duck(int dVol, int playerVolume_pct);
    void StartDuckFade(int startVol, int endVol, int step);
    // Starts the fade-out (custom command FN 29): FT what happens at its end, FI the tick
    // interval in ms when above 30. The caller ignores it while its timer runs.
    void StartFadeOut(int FT, int FI);
    // One tick for a screen whose volume is `volume`.
    FaderTick Step(int volume);
    // An item ended: a running duck fade is cancelled. True when the timer may stop (no
    // fade-out runs besides).
    bool CancelDuckFade();
    // The item of a duck master ended (or any item): not ducked, not master.
    void ResetDuck() {
        IsDuckMaster = false;
        DUckVol = 100;
    }
    int fadeOutLevel() const { return fadeLevel_; }
    bool fadeOutRunning() const { return fadeLevel_ >= 0; }
    int interval_ms() const { return interval_ms_; }

    int DUckVol = 100;      // the player volume before this screen was ducked; 100 = not ducked
    int DuckVolOrig = 100;  // the ducked volume this screen faded down to
    int DuckDefault = 60;   // duck level of a file whose prefix is not a number
    bool IsDuckMaster = false;
    int AudioFadeStart = -1;  // the running duck fade's value; -1 = none
    int AudioFadeEnd = 0;
    int AudioFadeStep = 0;
    int fadeType = 0;
    int fadeTimeIN = 0;

private:
    int fadeLevel_ = -1;  // the fade-out level of this screen, 255 down to 0; -1 when none runs
    int interval_ms_ = kDefaultInterval_ms;
};

}  // namespace zindo::screens
