/*
 * Implements the two clocks behind the Clock interface. The real clock is a single lazily made
 * instance that reads a QElapsedTimer and hands out QTimer-backed timers or precise timers.
 * ManualClock keeps a list of raw pointers to its live timers: each timer adds itself when made
 * and removes itself when destroyed, and advance() walks that list to fire whatever falls due.
 */
#include "common/clock.h"

#include "common/precise_timer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace zindo::common {

namespace {

class QtTimer : public Timer {
public:
    // Precise timer type so Qt does not coarsen intervals; negative intervals are clamped to 0
    // here and in setInterval.
    explicit QtTimer(std::function<void()> fn) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [f = std::move(fn)] { f(); });
    }
    void start(int interval_ms) override { timer_.start(std::max(0, interval_ms)); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    int interval_ms() const override { return timer_.interval(); }
    void setInterval(int interval_ms) override { timer_.setInterval(std::max(0, interval_ms)); }

private:
    QTimer timer_;
};

class RealClock : public Clock {
public:
    RealClock() { elapsed_.start(); }
    int64_t monotonicMs() const override { return elapsed_.elapsed(); }
    QDateTime localNow() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) override {
        return std::make_unique<QtTimer>(std::move(onTimeout));
    }
    std::unique_ptr<Timer> createPreciseTimer(std::function<void()> onTimeout) override {
        return std::make_unique<PreciseTimer>(std::move(onTimeout));
    }

private:
    QElapsedTimer elapsed_;
};

}  // namespace

Clock& SystemClock() {
    // Function-local static, made on the first call and shared by every caller afterwards.
    static RealClock clock;
    return clock;
}

class ManualClock::ManualTimer : public Timer {
public:
    ManualTimer(ManualClock* clock, std::function<void()> fn) : clock_(clock), fn_(std::move(fn)) {
        clock_->timers_.push_back(this);
    }
    ~ManualTimer() override {
        // The clock's destructor nulls clock_, so a timer that outlives its clock skips touching
        // the freed list.
        if (clock_) {
            auto& v = clock_->timers_;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
    }
    void start(int interval_ms) override {
        interval_ = std::max(0, interval_ms);
        active_ = true;
        // A zero interval is still due 1 ms ahead (now 100, start(0) gives due 101), so advance()
        // cannot loop forever at one instant.
        due_ = clock_->now_ms_ + std::max(1, interval_);
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    int interval_ms() const override { return interval_; }
    void setInterval(int interval_ms) override {
        interval_ = std::max(0, interval_ms);
        if (active_) due_ = clock_->now_ms_ + std::max(1, interval_);
    }

    ManualClock* clock_;
    std::function<void()> fn_;
    int interval_ = 0;
    bool active_ = false;
    int64_t due_ = 0;
};

ManualClock::ManualClock(QDateTime start) : start_(std::move(start)) {}

ManualClock::~ManualClock() {
    for (ManualTimer* t : timers_) t->clock_ = nullptr;
}

std::unique_ptr<Timer> ManualClock::createTimer(std::function<void()> onTimeout) {
    return std::make_unique<ManualTimer>(this, std::move(onTimeout));
}

void ManualClock::advance(int64_t delta_ms) {
    const int64_t target = now_ms_ + std::max<int64_t>(0, delta_ms);
    while (true) {
        ManualTimer* next = nullptr;
        for (ManualTimer* t : timers_)
            if (t->active_ && t->due_ <= target && (!next || t->due_ < next->due_)) next = t;
        if (!next) break;
        now_ms_ = next->due_;
        // Rescheduled before the callback runs, so a start() or stop() inside the callback
        // overrides this. For example, an interval of 250 started at 0 and then advance(600) fires
        // at 250 and 500 and leaves now at 600.
        next->due_ += std::max(1, next->interval_);
        auto fn = next->fn_;  // the callback may delete its own timer
        fn();
    }
    now_ms_ = target;
}

}  // namespace zindo::common
