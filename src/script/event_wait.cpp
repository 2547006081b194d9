/*
 * Spins the thread's event loop, sleeping between events, until the condition holds; user input is
 * not handled meanwhile.
 */
#include "script/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace zindo::script {

void WaitWithEvents(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

}  // namespace zindo::script
