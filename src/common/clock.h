// The one seam through which code reads the time and arms timers. Production code uses
// SystemClock() (Qt timers on the calling thread's event loop); tests use ManualClock and move
// time forward instead of sleeping. Clocks and their timers belong to the thread that made them.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zindo::common {

class Timer {
public:
    virtual ~Timer() = default;
    // Starts (or restarts) the timer; it fires every interval_ms until stopped.
    virtual void start(int interval_ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval_ms() const = 0;
    virtual void setInterval(int interval_ms) = 0;  // keeps the running state
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t monotonicMs() const = 0;  // steady milliseconds since an arbitrary start
    virtual QDateTime localNow() const = 0;   // wall time, local zone
    virtual std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) = 0;
    // A timer timed on a thread of its own whose ticks run on the calling thread's event loop
    // (a tick not yet run is not posted again). By default an ordinary timer.
    virtual std::unique_ptr<Timer> createPreciseTimer(std::function<void()> onTimeout) {
        return createTimer(std::move(onTimeout));
    }
};

// The real clock: steady time, Qt timers on the calling thread's event loop. Process-wide.
Clock& SystemClock();

// A clock for tests: time stands still until advance() moves it; timers fire in due order
// during advance(), each as many times as its interval fits.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    ~ManualClock() override;

    int64_t monotonicMs() const override { return now_ms_; }
    QDateTime localNow() const override { return start_.addMSecs(now_ms_); }
    std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) override;

    void advance(int64_t delta_ms);

private:
    class ManualTimer;
    friend class ManualTimer;
    QDateTime start_;
    int64_t now_ms_ = 0;
    std::vector<ManualTimer*> timers_;
};

}  // namespace zindo::common
