// PlaybackShared: what the player shares with the decode and render threads of the file it
// plays: the stop, end and pause flags, the demux lock, the frame pool and queue, the master
// clock, the sound and the counters. The player owns it and keeps it for its whole life;
// the threads use it from Play to UnLoadMedia. Each member says which threads use it.
// PlaybackHost is what the threads report back to the player.
#pragma once

#include "media/audio_track.h"
#include "media/media_clock.h"
#include "media/media_time.h"
#include "media/player_events.h"
#include "media/position_stamp.h"
#include "media/video_frame_queue.h"
#include "video/video_frame.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <QString>
#include <array>
#include <atomic>
#include <mutex>

struct AVFrame;

namespace zindo::media {

inline constexpr int kFramePoolSize = 7;    // pictures the decode thread writes in turn
inline constexpr int kFrameQueueDepth = 6;  // frames queued at most

// Measurements of one posted frame, for benchmarks and tests (render thread).
struct FramePostInfo {
    int FrameCounter = 0;
    double PTS = 0.0;
    double target_s = 0.0;  // when the frame was due on the master clock
    double master_s = 0.0;  // master clock at the moment of posting
};

// The video stream's timing, fixed while a file plays.
struct VideoTiming {
    AVRational time_base{0, 1};
    double duration_s = 0.0;        // of the file; 0 when unknown
    double frame_duration_s = 0.0;  // 1 / frames per second
};

struct PlaybackShared {
    explicit PlaybackShared(MediaTime& source) : time(source), clock(source) {}

    MediaTime& time;                          // any thread
    std::atomic<bool> stopping{false};        // raised by the GUI thread around an unload
    std::atomic<bool> decode_eof{false};      // decode thread: the input has been read to its end
    std::atomic<bool> paused{false};          // GUI thread
    std::atomic<video::TZnDDriver> driver{video::TZnDDriver::pdOpenGL};  // GUI thread; the decode thread reads
    std::atomic<int> decoded_frames{0};       // decode thread (GUI thread on seeks)
    std::atomic<int> dropped_frames{0};       // render thread
    // Size software (BGRA) pictures are scaled to, before any quarter turn; 0 x 0: the
    // video's own size. GUI thread writes; the decode thread reads at every picture.
    std::atomic<int> sw_width_px{0};
    std::atomic<int> sw_height_px{0};
    // Software mode: decoder pictures go to the window as they are, and the window converts
    // them straight into what it paints. GUI thread writes; the decode thread reads.
    std::atomic<bool> sw_paint_converts{false};
    // The file is likely to play again once it ends (a loop, a background): the decode thread
    // reads its start ahead. GUI thread writes; the decode thread reads at the end of the input.
    std::atomic<bool> replay_expected{false};
    // A pass of such a file ends as soon as its last picture is on its way, while that picture
    // still shows; the render thread puts here when the picture's time is up (seconds of the
    // time source) and the replay hands it on to the next pass. -1: none. Render thread writes;
    // the GUI thread takes it after the threads have ended.
    std::atomic<double> pass_end_s{-1.0};
    // The first picture of this pass is held until then (seconds of the time source), so the
    // next pass of a loop starts exactly one frame after the last picture of the pass before.
    // -1: shown when due. GUI thread writes before the threads start; the render thread reads.
    std::atomic<double> first_frame_due_s{-1.0};
    std::mutex demux_lock;                    // the input and decoders: decode thread against seeks
    std::array<AVFrame*, kFramePoolSize> pool{};  // made by Play; written by the decode thread only
    TVideoFrameQueue queue;                   // any thread
    MediaClock clock;                         // any thread
    AudioTrack audio;                         // any thread
    PositionStamp stamp;                      // decode thread writes, GUI thread reads
};

class PlaybackHost {
public:
    // Render thread: a state change made at once (first frame, end of the video); the
    // owner hears of it on the player's thread.
    virtual void ReportState(TVideoState state) = 0;
    // Decode thread: a state change carried out on the player's thread.
    virtual void QueueStateChange(TVideoState state) = 0;
    // Render thread: the frame at the head of the queue is due; the owner is told on the
    // player's thread.
    virtual void PostFrame(const FramePostInfo& info, video::PVideoFrame frame) = 0;
    // Any thread: a line for the debugger output.
    virtual void DebuggerOutput(const QString& text) const = 0;

protected:
    ~PlaybackHost() = default;
};

}  // namespace zindo::media
