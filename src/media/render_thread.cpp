#include "media/render_thread.h"

#include "media/ffmpeg_video_player.h"
#include "media/frame_timing.h"


namespace zindo {

TVideoRenderThread::TVideoRenderThread(TFFmpegVideoPlayer* owner, double frame_duration_secs)
    : FOwner(owner), FFrameDuration(frame_duration_secs) {}

void TVideoRenderThread::Run() {
    TFFmpegVideoPlayer& p = *FOwner;
    if (!p.FHasVideo.load()) return;
    // Instead of polling every millisecond, waits for the queue to change (a frame pushed or
    // taken, or a stop, pause or end-of-input wake-up), at most 10 ms.
    int lastCounter = -1;
    bool first = true;
    while (!p.FStopping.load()) {
        const uint64_t seen = p.FVideoQueue.Version();
        if (p.FDecodeEOF.load() && p.FVideoQueue.Count() == 0) {
            p.SetState(TVideoState::vsEnded);
            return;
        }
        if (p.FIsPaused.load()) {
            p.FVideoQueue.WaitForChange(seen, 10);
            continue;
        }
        TVideoFrameQueue::HeadInfo head;
        if (!p.FVideoQueue.PeekInfo(head) || head.FrameCounter == lastCounter) {
            p.FVideoQueue.WaitForChange(seen, 10);
            continue;
        }
        lastCounter = head.FrameCounter;
        if (first) {
            p.SetState(TVideoState::vsPlaying);
            first = false;
        }
        // With sound playing the master clock follows the sound heard, which already counts
        // the audio still buffered; without it the clock runs on its own.
        if (p.FHasAudio.load()) p.FollowAudioClock();
        const double target = head.PTS;
        if (p.FStopping.load()) break;
        const double diff = target - p.MasterClock();
        const FrameDecision d = DecideFrame(diff);
        if (d.drop) {
            if (p.FVideoQueue.PopIfCounter(head.FrameCounter)) {
                p.FClockOffset.store(p.FClockOffset.load() - diff);
                p.FDroppedFrames.fetch_add(1);
                p.DebuggerOutput(QString::asprintf("***DROP  FrameCount= %d PTS=%.3f Diff=%.3f Target=%.3f Master=%.3f",
                                                   head.FrameCounter, head.PTS, diff, target, p.MasterClock()));
            }
            continue;
        }
        if (d.wait_ms > 0) p.FTime->PreciseWait(d.wait_ms, p.FStopping);
        QObject* form = p.FzndForm.load();
        if (form && !p.FStopping.load()) {
            if (p.FPostObserver) p.FPostObserver(FramePostInfo{head.FrameCounter, head.PTS, target, p.MasterClock()});
            PostPlayerMessage(form, WM_VIDEO_FRAME, reinterpret_cast<uintptr_t>(head.Frame), 0);
        }
    }
    (void)FFrameDuration;
}

}  // namespace zindo
