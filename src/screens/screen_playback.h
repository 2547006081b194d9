// ScreenPlayback: the glue between a screen window and its media player - the player's
// lifetime and drawing driver, the reading of the player's state reports, the screen's three
// timers (first run, 50 ms playing, 100 ms video, the one-shot restart after a re-fit) and the
// "DELAY" wait. The window acts on
// what it reports. Window thread only; owns the player and the timers.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "screens/screen_player.h"

class QObject;

namespace zindo::common {
class Clock;
class Timer;
}

namespace zindo::screens {


// What a player state report asks of the window.
enum class PlayerReport {
    None,         // nothing (a stale end report, a buffered file started here, other states)
    ItemEnded,    // "stopped" or "ended": the current item ends
    Playing,      // the player reached the playing state
    CloseScreen,  // the driver closes this screen (12345)
};

class ScreenPlayback {
public:
    static constexpr int kFirstRunDelay_ms = 1000;
    static constexpr int kPlayingTick_ms = 50;

    struct Ticks {
        std::function<void()> firstRun;
        std::function<void()> playing;
        std::function<void()> video;
        std::function<void()> restart;  // the delayed restart is due
    };

    // factory makes the screen's player when it needs one.
    ScreenPlayback(common::Clock& clock, ScreenPlayerFactory factory, Ticks ticks);
    ~ScreenPlayback();

    ScreenPlayer* player() const { return player_.get(); }
    // Makes the player once: owner receives its events, name is the window caption. A wanted
    // GPU driver falls back to software drawing where the platform has no OpenGL windows.
    void Create(QObject* owner, const QString& name, video::TZnDDriver wanted, bool transparent,
                const QString& tracePrefix);
    // Stops the playing and video timers, then stops (silently) and frees the player.
    void Destroy();
    void StopTimers();
    bool Playing() const;
    // At the end of playback: stop (stopMode 1) or pause the player.
    void StopOrPause(int stopMode);
    // Reads a WM_PLAYER_STATE report; a buffered file (999) is started here.
    PlayerReport OnState(int state);

    void startFirstRunTimer();
    void stopFirstRunTimer();
    void startPlayingTimer();
    void stopPlayingTimer();
    void startVideoTimer(int interval_ms);
    void stopVideoTimer();
    bool videoTimerActive() const;
    // Calls the restart tick once, delay_ms from now (a later call re-arms it).
    void scheduleRestart(int delay_ms);
    void cancelRestart();
    bool restartPending() const;

    // Waits wait_ms with the event loop running; ends early once cancelled() is true.
    void Delay(int wait_ms, const std::function<bool()>& cancelled);

private:
    common::Clock& clock_;
    ScreenPlayerFactory factory_;
    std::unique_ptr<ScreenPlayer> player_;
    std::unique_ptr<common::Timer> firstRunTimer_;
    std::unique_ptr<common::Timer> playingTimer_;
    std::unique_ptr<common::Timer> videoTimer_;
    std::unique_ptr<common::Timer> restartTimer_;
};

}  // namespace zindo::screens
