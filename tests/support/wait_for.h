// Waiting in tests for something another thread or process does, with Qt events handled
// meanwhile (so this thread's endpoints and timers keep working).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace zindo::testing {

// Runs the event loop until pred() holds (true) or budget_ms have passed (false).
template <typename Pred>
bool WaitFor(Pred pred, int budget_ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < budget_ms) {
        if (pred()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

// Sleeps until pred() holds (true) or budget_ms have passed (false), without handling this
// thread's events (for waits that must not answer for an endpoint of this thread).
template <typename Pred>
bool SleepUntil(Pred pred, int budget_ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() >= budget_ms) return false;
        QThread::msleep(1);
    }
    return true;
}

}  // namespace zindo::testing
