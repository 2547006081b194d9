// DesktopAccess: how the screens reach beyond their own windows: the windows of other programs
// (one X connection for the driver, opened on first use), the programs they start (a game's
// program, the browser, the recording scripts) and the waits for those programs' windows (one
// search of the desktop per tick for every screen). The real ones serve by default; tests and
// the fuzzer put recording stand-ins in. A section of the driver context; window thread only.
// Owns all three.
#pragma once

#include <memory>

#include "context/window_search.h"

namespace zindo::common {
class Clock;
}

namespace zindo::platform {
class OtherWindows;
class ProgramStarter;
}  // namespace zindo::platform

namespace zindo::context {

class DesktopAccess {
public:
    // clock times the window waits.
    explicit DesktopAccess(common::Clock& clock);
    ~DesktopAccess();
    DesktopAccess(const DesktopAccess&) = delete;
    DesktopAccess& operator=(const DesktopAccess&) = delete;

    platform::OtherWindows& windows();
    platform::ProgramStarter& programs() { return *programs_; }
    // Waits for windows by title, searched in whatever windows() is at each tick.
    WindowSearch& windowSearch() { return search_; }

    // From now on the screens go through these.
    void useWindows(std::unique_ptr<platform::OtherWindows> windows);
    void usePrograms(std::unique_ptr<platform::ProgramStarter> programs);

private:
    std::unique_ptr<platform::OtherWindows> windows_;  // the X connection, made on first use
    std::unique_ptr<platform::ProgramStarter> programs_;
    WindowSearch search_;  // last: its waits go before the windows they search
};

}  // namespace zindo::context
