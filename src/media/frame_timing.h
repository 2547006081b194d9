// The timing rules of video playback as plain functions: a frame's presentation time, the
// frame rate of a stream, and what the render thread does with the frame at the head of the
// queue. Pure; any thread.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>

namespace zindo::media {

inline constexpr double kDefaultFps = 30.0;

// Presentation time in seconds of a decoded picture. The first frame (counter 0) is at 0; a
// set, positive time stamp is used when it lies within the known duration + 0.2 s (or, with
// the duration unknown, when it is positive); otherwise counter x frame duration.
double ComputeFramePTS(int64_t best_effort_timestamp, AVRational time_base, int frame_counter, double duration_secs,
                       double frame_duration_secs);

// Frames per second of a stream: its average rate, else its real rate, else 30; a rate
// below 1 or above 240 becomes 30.
double StreamFps(AVRational avg_frame_rate, AVRational r_frame_rate);

// The render thread's decision for the head frame, diff = target - master clock in seconds.
struct FrameDecision {
    bool drop = false;     // more than a second late: not shown, the clock moves back by -diff
    double wait_ms = 0.0;  // otherwise wait this long, then post the frame
};
FrameDecision DecideFrame(double diff_secs);

}  // namespace zindo::media
