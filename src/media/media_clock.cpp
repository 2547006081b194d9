#include "media/media_clock.h"

#include <cmath>

namespace zindo::media {

namespace {
// Beyond this the clock jumps to the sound instead of gliding towards it.
constexpr double kFollowJump_s = 0.1;
// Part of the distance to the sound made up at each look while gliding.
constexpr double kFollowGain = 0.3;
}  // namespace

double MediaClock::PositionLocked(double now_s) const { return (paused_ ? pause_start_s_ : now_s) - offset_s_; }

double MediaClock::Now() const {
    const double now_s = time_.NowSeconds();
    std::lock_guard lock(mu_);
    return PositionLocked(now_s);
}

bool MediaClock::Paused() const {
    std::lock_guard lock(mu_);
    return paused_;
}

void MediaClock::Start() {
    const double now_s = time_.NowSeconds();
    std::lock_guard lock(mu_);
    offset_s_ = now_s;
    paused_ = false;
}

void MediaClock::Pause() {
    const double now_s = time_.NowSeconds();
    std::lock_guard lock(mu_);
    if (paused_) return;
    pause_start_s_ = now_s;
    paused_ = true;
}

void MediaClock::Resume(double position_s) {
    const double now_s = time_.NowSeconds();
    std::lock_guard lock(mu_);
    if (paused_) offset_s_ += now_s - pause_start_s_;
    if (position_s >= 0) offset_s_ = now_s - position_s;
    paused_ = false;
}

void MediaClock::SetPosition(double position_s) {
    const double now_s = time_.NowSeconds();
    std::lock_guard lock(mu_);
    if (paused_) pause_start_s_ = now_s;
    offset_s_ = now_s - position_s;
}

void MediaClock::MoveBy(double delta_s) {
    std::lock_guard lock(mu_);
    offset_s_ -= delta_s;
}

void MediaClock::Follow(double heard_s) {
    const double now_s = time_.NowSeconds();
    std::lock_guard lock(mu_);
    if (paused_) return;
    // The heard position moves in device periods and with the device's own timing; follow
    // it closely (a device clock some percent off the system's is still followed within
    // milliseconds), but jump when far off (start of the sound, after a seek or an underrun).
    const double err_s = PositionLocked(now_s) - heard_s;
    offset_s_ += std::fabs(err_s) > kFollowJump_s ? err_s : err_s * kFollowGain;
}

}  // namespace zindo::media
