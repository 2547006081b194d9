// What a screen needs to hand its rectangle to other programs: the request of an external
// program launch, the argument lists of the recording scripts, and a wait that keeps the event
// loop running (a look every 100 ms on a clock timer) for what a title search cannot tell.
// Window thread only; a wait owns its timer.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "screens/screen_settings.h"

namespace zindo::common {
class Clock;
class Timer;
}  // namespace zindo::common

namespace zindo::screens {

// The longest wait for a launched program's window: a larger TO is held to it. A program that
// has not shown its window within five minutes is not going to, and every pending wait costs a
// share of the desktop searches until it ends.
constexpr int kMaxLaunchWait_s = 300;

// An external program to start and the window it is expected to open.
struct LaunchRequest {
    QString EX;      // program, relative to the game's media folder and inside it
    QString PR;      // its command line parameters
    int SH = 1;      // show code: 0 hidden, 2/6/7 minimised, others shown
    QString WT;      // title of the window to wait for (empty: none)
    int TO = 0;      // how many whole seconds to wait (at most kMaxLaunchWait_s)
    int RS = 0;      // 1: lay the window over the screen
    int WZ = 0;      // its stacking then: 0 top, 1 bottom, -1 always on top, -2 not
    QString FT;      // title of a window to activate afterwards (empty: none)
};

// The recording scripts' file name argument: in double quotes, inner quotes doubled.
QString QuotedRecordingFile(const QString& file);
// The arguments of "recordstart": left, top, even width, even height, audio flag, quoted file,
// screen number, "DISPLAY" + number, rotation; each one argument.
QStringList RecordStartArguments(const ScreenRect& setup, int recAudio, const QString& file, int screenNumber,
                                 int rotation_deg);
// The arguments of "recordstop": quoted file, screen number, "DISPLAY" + number, rotation.
QStringList RecordStopArguments(const QString& file, int screenNumber, int rotation_deg);

// Looks every 100 ms until look() reports success or the whole seconds since the start exceed
// limit_s (so 0 gives about ten looks); then done(found) runs once. Destroying the wait stops
// it without calling done.
class DesktopWait {
public:
    DesktopWait(common::Clock& clock, int limit_s, std::function<bool()> look, std::function<void(bool found)> done);
    ~DesktopWait();
    DesktopWait(const DesktopWait&) = delete;
    DesktopWait& operator=(const DesktopWait&) = delete;
    bool finished() const { return finished_; }

    static constexpr int kLook_ms = 100;

private:
    void tick();

    common::Clock& clock_;
    int64_t start_ms_;
    int limit_s_;
    std::function<bool()> look_;
    std::function<void(bool)> done_;
    std::unique_ptr<common::Timer> timer_;
    bool finished_ = false;
};

}  // namespace zindo::screens
