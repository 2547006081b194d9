// TVideoRenderThread: paces the frames at the head of the shared queue against the master
// clock, drops frames more than a second late, has the host post each due frame and reports
// the end of a video once its last frame has been shown for a frame's duration. Started by
// the player's Play; leaves its loop when the player is stopping (not on its own
// interruption flag). The player owns and frees it.
#pragma once

#include "media/playback_shared.h"
#include "media/worker_thread.h"

namespace zindo::media {

class TVideoRenderThread : public WorkerThread {
public:
    TVideoRenderThread(PlaybackShared& shared, PlaybackHost& host, bool has_audio, double frame_duration_s);
    ~TVideoRenderThread() override { Join(); }

protected:
    void Run() override;

private:
    // True once the last frame shown has had its time; else waits a little for it.
    bool LastFrameDone();
    void Show(const TVideoFrameQueue::HeadInfo& head);

    PlaybackShared& FShared;
    PlaybackHost& FHost;
    const bool FHasAudio;
    const double FFrameDuration_s;
    double FShownUntil_s = 0.0;  // master clock time at which the frame shown last has had its time
};

}  // namespace zindo::media
