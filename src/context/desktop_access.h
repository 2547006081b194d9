// DesktopAccess: how the screens reach beyond their own windows: the windows of other programs
// (one X connection for the driver, opened on first use) and the programs they start (a game's
// program, the browser, the recording scripts). The real ones serve by default; tests and the
// fuzzer put recording stand-ins in. A section of the driver context; window thread only. Owns
// both.
#pragma once

#include <memory>

namespace zindo::platform {
class OtherWindows;
class ProgramStarter;
}  // namespace zindo::platform

namespace zindo::context {

class DesktopAccess {
public:
    DesktopAccess();
    ~DesktopAccess();
    DesktopAccess(const DesktopAccess&) = delete;
    DesktopAccess& operator=(const DesktopAccess&) = delete;

    platform::OtherWindows& windows();
    platform::ProgramStarter& programs() { return *programs_; }

    // From now on the screens go through these.
    void useWindows(std::unique_ptr<platform::OtherWindows> windows);
    void usePrograms(std::unique_ptr<platform::ProgramStarter> programs);

private:
    std::unique_ptr<platform::OtherWindows> windows_;  // the X connection, made on first use
    std::unique_ptr<platform::ProgramStarter> programs_;
};

}  // namespace zindo::context
