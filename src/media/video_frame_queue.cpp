/*
 * Keeps owned frame records in a deque under one mutex and counts each change in a version number
 * that a condition variable announces. The decode thread pushes, the screen peeks and pops, and
 * the render thread reads a copied head with PeekInfo and removes it only through PopIfCounter. A
 * waiter reads Version first and then passes it to WaitForChange, so a change made in between is
 * not lost.
 */
#include "media/video_frame_queue.h"

#include "common/debug_trace.h"

namespace zindo::media {

TVideoFrameQueue::TVideoFrameQueue() { common::DebugTrace(QStringLiteral("FF:  VideoFrame Queue Create")); }

TVideoFrameQueue::~TVideoFrameQueue() {
    common::DebugTrace(QStringLiteral("FF:  VideoFrame Queue Destroy"));
    // Frames still queued at destruction are freed here.
    Clear();
}

void TVideoFrameQueue::Changed() {
    ++FVersion;
    FChanged.notify_all();
}

void TVideoFrameQueue::Push(video::PVideoFrame Frame) {
    std::lock_guard lock(FCrit);
    FList.push_back(Frame);
    Changed();
}

video::PVideoFrame TVideoFrameQueue::Peek() {
    std::lock_guard lock(FCrit);
    return FList.empty() ? nullptr : FList.front();
}

void TVideoFrameQueue::Pop() {
    std::lock_guard lock(FCrit);
    if (FList.empty()) return;
    delete FList.front();
    FList.pop_front();
    Changed();
}

int TVideoFrameQueue::Count() {
    std::lock_guard lock(FCrit);
    return static_cast<int>(FList.size());
}

void TVideoFrameQueue::Clear() {
    std::lock_guard lock(FCrit);
    for (video::PVideoFrame f : FList) delete f;
    FList.clear();
    Changed();
}

bool TVideoFrameQueue::PeekInfo(HeadInfo& info) {
    std::lock_guard lock(FCrit);
    if (FList.empty()) return false;
    info.FrameCounter = FList.front()->FrameCounter;
    info.PTS = FList.front()->PTS;
    info.Frame = FList.front();
    return true;
}

// The counter check keeps the render thread from deleting a newer head after the screen has taken
// the one it saw.
bool TVideoFrameQueue::PopIfCounter(int frame_counter) {
    std::lock_guard lock(FCrit);
    if (FList.empty() || FList.front()->FrameCounter != frame_counter) return false;
    delete FList.front();
    FList.pop_front();
    Changed();
    return true;
}

uint64_t TVideoFrameQueue::Version() {
    std::lock_guard lock(FCrit);
    return FVersion;
}

void TVideoFrameQueue::WaitForChange(uint64_t seen, int timeout_ms) {
    std::unique_lock lock(FCrit);
    FChanged.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return FVersion != seen; });
}

void TVideoFrameQueue::Wake() {
    std::lock_guard lock(FCrit);
    Changed();
}

}  // namespace zindo::media
