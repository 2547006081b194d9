/*
 * Runs a worker thread that waits on absolute steady-clock deadlines and, at each one, posts the
 * callback to the creating thread's event loop through context_. start and stop share mutex_ and
 * stopping_ with run, and stop joins the thread before anything else changes.
 */
#include "common/precise_timer.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>

namespace zindo::common {

PreciseTimer::PreciseTimer(std::function<void()> onTimeout)
    : fn_(std::move(onTimeout)), context_(std::make_unique<QObject>()) {}

PreciseTimer::~PreciseTimer() {
    stop();
    // context_ goes after the thread has ended; Qt drops ticks still posted to it.
}

void PreciseTimer::start(int interval_ms) {
    stop();
    // A zero or negative interval becomes 1 ms.
    interval_ = std::max(1, interval_ms);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    active_ = true;
    // The thread gets its own copy of the period, so a later change to interval_ never reaches a
    // running loop.
    thread_ = std::thread([this, period = interval_] { run(period); });
}

void PreciseTimer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    active_ = false;
}

void PreciseTimer::setInterval(int interval_ms) {
    if (active_)
        start(interval_ms);
    else
        interval_ = std::max(1, interval_ms);
}

void PreciseTimer::run(int interval_ms) {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(interval_ms);
    auto due = clock::now() + period;
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate makes a spurious wake-up keep waiting; the loop ends only once stopping_ is
    // set.
    while (!wake_.wait_until(lock, due, [this] { return stopping_; })) {
        lock.unlock();
        post();
        due += period;
        const auto now = clock::now();
        if (due <= now) {
            // Counts the skipped deadlines: with a 10 ms period and now 25 ms past due, 25/10 = 2
            // plus 1 gives 3, and the next deadline is now + 10 ms.
            missed_ += static_cast<uint64_t>((now - due) / period) + 1;
            due = now + period;
        }
        lock.lock();
    }
}

void PreciseTimer::post() {
    // Only one tick is ever queued; a deadline reached while one waits posts nothing.
    if (pending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            pending_ = false;
            auto fn = fn_;  // the tick may delete this timer
            fn();
        },
        Qt::QueuedConnection);
}

}  // namespace zindo::common
