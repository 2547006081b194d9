/*
 * Frame timing as pure functions over FFmpeg rationals. ComputeFramePTS places a decoded picture
 * on the file's time line. StreamFps picks a sane rate, from which the frame duration is derived.
 * DecideFrame turns the distance to the master clock into drop, wait or show.
 */
#include "media/frame_timing.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace zindo::media {

double ComputeFramePTS(int64_t best_effort_timestamp, AVRational time_base, int frame_counter, double duration_secs,
                       double frame_duration_secs) {
    if (frame_counter == 0) return 0.0;
    if (best_effort_timestamp != AV_NOPTS_VALUE && best_effort_timestamp > 0 && time_base.den != 0) {
        const double t = static_cast<double>(best_effort_timestamp) * av_q2d(time_base);
        if (duration_secs > 0) {
            // Example: with time base 1/90000, stamp 450000 gives t = 5.0 s, which is kept for a
            // 10 s file; a stamp giving 10.3 s falls back to counter x frame duration.
            if (t >= 0 && t <= duration_secs + 0.2) return t;
        } else if (t > 0) {
            return t;
        }
    }
    return frame_counter * frame_duration_secs;
}

double StreamFps(AVRational avg_frame_rate, AVRational r_frame_rate) {
    double fps = kDefaultFps;
    if (avg_frame_rate.num >= 1 && avg_frame_rate.den >= 1)
        fps = av_q2d(avg_frame_rate);
    else if (r_frame_rate.num >= 1 && r_frame_rate.den >= 1)
        fps = av_q2d(r_frame_rate);
    if (fps < 1.0 || fps > 240.0) fps = kDefaultFps;
    return fps;
}

FrameDecision DecideFrame(double diff_secs) {
    FrameDecision d;
    if (diff_secs < -1.0) {
        d.drop = true;
        return d;
    }
    if (diff_secs > 1.0) diff_secs = 0.0;  // far too early: show it now
    // A frame due within 5 ms is shown at once; diff 0.02 s waits 20 ms.
    if (diff_secs > 0.005) d.wait_ms = diff_secs * 1000.0;
    return d;
}

}  // namespace zindo::media
