// PreciseTimer: a periodic timer timed by a thread of its own on absolute deadlines; each tick
// is posted to the event loop of the thread that created the timer and runs there. A tick not
// yet run when the next one is due is not posted twice (the loop never floods), and a timer
// thread that falls behind skips the deadlines it missed. Create, start, stop and destroy it on
// the thread whose loop runs the ticks; it owns its thread.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/clock.h"

namespace zindo::common {

class PreciseTimer : public Timer {
public:
    explicit PreciseTimer(std::function<void()> onTimeout);
    ~PreciseTimer() override;

    void start(int interval_ms) override;
    void stop() override;
    bool isActive() const override { return active_; }
    int interval_ms() const override { return interval_; }
    void setInterval(int interval_ms) override;

    // Deadlines the timer thread missed (it was late by a whole period or more).
    uint64_t missedDeadlines() const { return missed_.load(); }

private:
    void run(int interval_ms);
    void post();

    std::function<void()> fn_;
    std::unique_ptr<QObject> context_;  // lives on the creating thread; posted ticks run on it
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool active_ = false;
    int interval_ = 0;
    std::atomic<bool> pending_{false};
    std::atomic<uint64_t> missed_{0};
};

}  // namespace zindo::common
