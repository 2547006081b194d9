// The time base of media playback: a high-resolution steady clock in seconds and a precise
// wait on it. The system source reads the steady clock and sleeps; tests use ManualMediaTime
// and move time forward instead of sleeping. Both may be used from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zindo::media {

class MediaTime {
public:
    virtual ~MediaTime() = default;
    virtual double NowSeconds() const = 0;
    // Waits until `ms` milliseconds have passed on this clock, or returns early once `stop`
    // is raised (checked at least every millisecond).
    virtual void PreciseWait(double ms, const std::atomic<bool>& stop) = 0;
    // Makes every waiting thread look at its stop flag now.
    virtual void WakeWaiters() = 0;
};

// The steady clock: a wait on the exact deadline (the kernel's high-resolution timers end it
// within tens of microseconds), cut short by WakeWaiters once the stop flag is up.
MediaTime& SystemMediaTime();

// A clock that stands still until Advance()/Set() moves it. Waits block until the clock has
// passed their deadline or the stop flag is raised.
class ManualMediaTime : public MediaTime {
public:
    double NowSeconds() const override;
    void PreciseWait(double ms, const std::atomic<bool>& stop) override;
    void WakeWaiters() override { cv_.notify_all(); }
    void Advance(double secs);
    void Set(double secs);
    int waiters() const { return waiters_.load(); }  // threads blocked in PreciseWait now

private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    double now_s_ = 0.0;
    std::atomic<int> waiters_{0};
};

}  // namespace zindo::media
