/*
 * Implements the two time sources. SteadyMediaTime reads std::chrono::steady_clock and waits on a
 * condition variable until a deadline or a raised stop flag. ManualMediaTime keeps its time value
 * under a lock, and its waits poll until Advance or Set carry that value past their deadline.
 */
#include "media/media_time.h"

#include <chrono>
#include <cmath>

namespace zindo::media {

namespace {

class SteadyMediaTime : public MediaTime {
public:
    double NowSeconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void PreciseWait(double ms, const std::atomic<bool>& stop) override {
        if (ms <= 0) return;
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double, std::milli>(ms));
        std::unique_lock lock(mu_);
        // The predicate is checked on every wakeup, so only a raised stop ends the wait before the
        // deadline.
        cv_.wait_until(lock, deadline, [&] { return stop.load(); });
    }

    void WakeWaiters() override {
        { std::lock_guard lock(mu_); }  // a waiter between its check and its wait sees the flag
        cv_.notify_all();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
};

}  // namespace

MediaTime& SystemMediaTime() {
    static SteadyMediaTime instance;
    return instance;
}

double ManualMediaTime::NowSeconds() const {
    std::lock_guard lock(mu_);
    return now_s_;
}

void ManualMediaTime::PreciseWait(double ms, const std::atomic<bool>& stop) {
    if (ms <= 0) return;
    std::unique_lock lock(mu_);
    const double deadline = now_s_ + ms / 1000.0;
    waiters_.fetch_add(1);
    while (now_s_ < deadline - 1e-9 && !stop.load()) cv_.wait_for(lock, std::chrono::milliseconds(1));
    waiters_.fetch_sub(1);
}

void ManualMediaTime::Advance(double secs) {
    {
        std::lock_guard lock(mu_);
        now_s_ += secs;
    }
    cv_.notify_all();
}

void ManualMediaTime::Set(double secs) {
    {
        std::lock_guard lock(mu_);
        now_s_ = secs;
    }
    cv_.notify_all();
}

}  // namespace zindo::media
