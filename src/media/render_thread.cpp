#include "media/render_thread.h"

#include "media/frame_timing.h"

#include <algorithm>

namespace zindo::media {

namespace {
constexpr int kWaitForChange_ms = 10;  // the longest wait for the queue before looking again
}

TVideoRenderThread::TVideoRenderThread(PlaybackShared& shared, PlaybackHost& host, bool has_audio,
                                       double frame_duration_s)
    : FShared(shared), FHost(host), FHasAudio(has_audio), FFrameDuration_s(frame_duration_s) {}

void TVideoRenderThread::Run() {
    // Instead of polling every millisecond, waits for the queue to change (a frame pushed or
    // taken, or a stop, pause or end-of-input wake-up), at most 10 ms.
    int lastCounter = -1;
    bool first = true;
    while (!FShared.stopping.load()) {
        const uint64_t seen = FShared.queue.Version();
        if (FShared.paused.load()) {
            FShared.queue.WaitForChange(seen, kWaitForChange_ms);
            continue;
        }
        if (FShared.decode_eof.load() && FShared.queue.Count() == 0) {
            if (FShared.replay_expected.load() && lastCounter >= 0) {
                EndPassForReplay();
                return;
            }
            if (!LastFrameDone()) continue;
            FHost.ReportState(TVideoState::vsEnded);
            return;
        }
        TVideoFrameQueue::HeadInfo head;
        if (!FShared.queue.PeekInfo(head) || head.FrameCounter == lastCounter) {
            FShared.queue.WaitForChange(seen, kWaitForChange_ms);
            continue;
        }
        lastCounter = head.FrameCounter;
        if (first) {
            WaitForPassStart(head);
            if (FShared.stopping.load()) return;
            FHost.ReportState(TVideoState::vsPlaying);
            first = false;
        }
        Show(head);
    }
}

bool TVideoRenderThread::LastFrameDone() {
    // The end is reported once the last frame has been on the screen for its duration, so a
    // short clip set to loop never starts over sooner than it lasts.
    const double left_s = FShownUntil_s - FShared.clock.Now();
    if (left_s <= 0) return true;
    FShared.time.PreciseWait(std::min(left_s, 0.1) * 1000.0, FShared.stopping);
    return false;
}

void TVideoRenderThread::EndPassForReplay() {
    const double left_s = std::max(0.0, FShownUntil_s - FShared.clock.Now());
    FShared.pass_end_s.store(FShared.time.NowSeconds() + left_s);
    FHost.ReportState(TVideoState::vsEnded);
}

void TVideoRenderThread::WaitForPassStart(const TVideoFrameQueue::HeadInfo& head) {
    const double due_s = FShared.first_frame_due_s.exchange(-1.0);
    if (due_s < 0) return;
    const double wait_s = due_s - FShared.time.NowSeconds();
    if (wait_s > 0) FShared.time.PreciseWait(wait_s * 1000.0, FShared.stopping);
    FShared.clock.SetPosition(head.PTS);
}

void TVideoRenderThread::Show(const TVideoFrameQueue::HeadInfo& head) {
    // With sound playing the master clock follows the sound heard, which already counts the
    // audio still buffered; without it the clock runs on its own.
    if (FHasAudio) {
        const double heard_s = FShared.audio.HeardWhileSounding();
        if (heard_s >= 0) FShared.clock.Follow(heard_s);
    }
    const double target = head.PTS;
    if (FShared.stopping.load()) return;
    const double diff = target - FShared.clock.Now();
    const FrameDecision d = DecideFrame(diff);
    if (d.drop) {
        if (FShared.queue.PopIfCounter(head.FrameCounter)) {
            FShared.clock.MoveBy(diff);  // back to the dropped frame's time
            FShared.dropped_frames.fetch_add(1);
            FHost.DebuggerOutput(QString::asprintf("***DROP  FrameCount= %d PTS=%.3f Diff=%.3f Target=%.3f Master=%.3f",
                                                   head.FrameCounter, head.PTS, diff, target, FShared.clock.Now()));
        }
        return;
    }
    if (d.wait_ms > 0) FShared.time.PreciseWait(d.wait_ms, FShared.stopping);
    if (FShared.stopping.load()) return;
    const double shown_s = FShared.clock.Now();
    FShownUntil_s = shown_s + FFrameDuration_s;  // on time, late or early: a frame's time from now
    FHost.PostFrame(FramePostInfo{head.FrameCounter, head.PTS, target, shown_s}, head.Frame);
}

}  // namespace zindo::media
