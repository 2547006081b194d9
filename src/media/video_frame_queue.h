// TVideoFrameQueue: decoded frames waiting to be shown, in decode order. Filled by the decode
// thread, emptied by the screen (normal path) or the render thread (late frames). Every
// operation takes the queue's lock, so any thread may call it. The queue owns its records,
// never the pool pictures they point at.
#pragma once

#include "video/video_frame.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace zindo::media {

class TVideoFrameQueue {
public:
    // What the render thread needs of the head record, copied under the lock so that the
    // record may be taken by the screen at any moment.
    struct HeadInfo {
        int FrameCounter = 0;
        double PTS = 0.0;
        video::PVideoFrame Frame = nullptr;  // identity only; not to be dereferenced
    };

    TVideoFrameQueue();
    ~TVideoFrameQueue();
    TVideoFrameQueue(const TVideoFrameQueue&) = delete;
    TVideoFrameQueue& operator=(const TVideoFrameQueue&) = delete;

    void Push(video::PVideoFrame Frame);  // takes ownership of the record
    video::PVideoFrame Peek();            // the first record, or nullptr
    void Pop();                    // frees the first record (not its picture)
    int Count();
    void Clear();

    bool PeekInfo(HeadInfo& info);

    // Every change (and every Wake) raises the version. WaitForChange returns once the
    // version differs from `seen` or after timeout_ms, so waiting threads need not poll.
    uint64_t Version();
    void WaitForChange(uint64_t seen, int timeout_ms);
    void Wake();  // stop, pause and end-of-input requests for the waiting threads
    // Pops the head only when it is still the frame with this counter; true when popped.
    bool PopIfCounter(int frame_counter);

private:
    void Changed();  // under FCrit

    std::mutex FCrit;
    std::condition_variable FChanged;
    std::deque<video::PVideoFrame> FList;
    uint64_t FVersion = 0;
};

}  // namespace zindo::media
