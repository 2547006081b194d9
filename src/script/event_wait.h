// How an object call that waits for another program (a bus reply, a child process) keeps the
// calling thread's event loop running meanwhile, so that the driver goes on handling its
// endpoint while a script waits on the automation server. The script host passes its own wait,
// which also keeps the script from being re-entered and pauses the script's time limit.
#pragma once

#include <functional>

namespace zindo::script {

using EventWait = std::function<void(const std::function<bool()>& done)>;

// Runs the calling thread's events until done() holds. done() is checked after every event,
// so whatever ends the wait must arrive as an event (a reply, a socket, a timer).
void WaitWithEvents(const std::function<bool()>& done);

}  // namespace zindo::script
