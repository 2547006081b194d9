// TVideoRenderThread: paces the frames at the head of the shared queue against the master
// clock, drops frames more than a second late, has the host post each due frame and reports
// the end of a video once its last frame has been shown for a frame's duration; a file the
// screen will play again ends as soon as its last frame is on its way, and its next pass
// holds its first frame until the last one has had its time (a loop without a gap). Started by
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
    // The end of a pass that will be played again: reported now, with the moment the last
    // frame's time is up handed on to the next pass.
    void EndPassForReplay();
    // A next pass's first frame waits until the last frame of the pass before has had its
    // time, and the master clock starts there.
    void WaitForPassStart(const TVideoFrameQueue::HeadInfo& head);
    void Show(const TVideoFrameQueue::HeadInfo& head);

    PlaybackShared& FShared;
    PlaybackHost& FHost;
    const bool FHasAudio;
    const double FFrameDuration_s;
    double FShownUntil_s = 0.0;  // master clock time at which the frame shown last has had its time
};

}  // namespace zindo::media
