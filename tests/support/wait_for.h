// Waiting in tests for something another thread or process does, with Qt events handled
// meanwhile (so this thread's endpoints and timers keep working).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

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

}  // namespace zindo::testing
