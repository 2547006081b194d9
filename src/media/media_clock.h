// MediaClock: the master clock of one playing file, in seconds of the file. The GUI thread
// starts, pauses, resumes and seeks it; the render thread moves it back over dropped frames
// and keeps it on the sound heard. Each update is one step under the clock's own lock, so
// no thread's change overwrites another's. Any thread. Reads time from the MediaTime it is
// given and owns nothing else.
#pragma once

#include "media/media_time.h"

#include <mutex>

namespace zindo::media {

class MediaClock {
public:
    explicit MediaClock(MediaTime& time) : time_(time) {}

    // The clock's position now, in seconds of the file.
    double Now() const;
    bool Paused() const;

    void Start();  // running from 0 now
    void Pause();  // frozen at its position
    // Running again from where it was frozen, or from position_s when that is not negative
    // (the sound heard after a pause).
    void Resume(double position_s = -1.0);
    // Stands at position_s now, running or frozen as it was.
    void SetPosition(double position_s);
    // Moves the position by delta_s (a negative delta sets it back).
    void MoveBy(double delta_s);
    // Follows the sound heard (heard_s): closely when near, in one jump when more than
    // 100 ms off. Nothing while frozen.
    void Follow(double heard_s);

private:
    double PositionLocked(double now_s) const;

    MediaTime& time_;
    mutable std::mutex mu_;
    double offset_s_ = 0.0;       // time of the clock's 0 on the time source
    double pause_start_s_ = 0.0;  // time source reading when frozen
    bool paused_ = false;
};

}  // namespace zindo::media
