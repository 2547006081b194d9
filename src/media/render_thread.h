// TVideoRenderThread: paces the frames at the head of the player's queue against the master
// clock, drops frames more than a second late, posts WM_VIDEO_FRAME for each due frame and
// reports the end of a video. Started by the player's Play; leaves its loop when the player
// is stopping (not on its own interruption flag). The player owns and frees it.
#pragma once

#include "media/worker_thread.h"

namespace zindo {

class TFFmpegVideoPlayer;

class TVideoRenderThread : public WorkerThread {
public:
    TVideoRenderThread(TFFmpegVideoPlayer* owner, double frame_duration_secs);
    ~TVideoRenderThread() override { Join(); }

protected:
    void Run() override;

private:
    TFFmpegVideoPlayer* FOwner;
    double FFrameDuration;
};

}  // namespace zindo
