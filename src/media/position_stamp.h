// PositionStamp: the time stamp of the last decoded frame with its time base (audio when the
// file has sound, else video), for the position the screen reads. Written by the decode
// thread, read by the GUI thread; stamp and base are kept together under a lock.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <mutex>

namespace zindo::media {

class PositionStamp {
public:
    void Set(int64_t pts, AVRational time_base) {
        std::lock_guard lock(mu_);
        pts_ = pts;
        time_base_ = time_base;
    }
    void Clear() { Set(0, AVRational{0, 1}); }
    // The stamp in milliseconds; 0 while none is set.
    int64_t Ms() const;

private:
    mutable std::mutex mu_;
    int64_t pts_ = 0;
    AVRational time_base_{0, 1};
};

}  // namespace zindo::media
