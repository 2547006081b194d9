/*
 * Holds the desktop's window access, program starter and window search; the X connection is made
 * only when windows() is first called.
 */
#include "context/desktop_access.h"

#include "platform/program_launch.h"
#include "platform/x11_windows.h"

namespace zindo::context {

DesktopAccess::DesktopAccess(common::Clock& clock)
    : programs_(std::make_unique<platform::DetachedPrograms>()), search_(clock, [this]() -> platform::OtherWindows& { return windows(); }) {}

DesktopAccess::~DesktopAccess() = default;

platform::OtherWindows& DesktopAccess::windows() {
    if (!windows_) windows_ = std::make_unique<platform::X11Windows>();
    return *windows_;
}

void DesktopAccess::useWindows(std::unique_ptr<platform::OtherWindows> windows) { windows_ = std::move(windows); }

void DesktopAccess::usePrograms(std::unique_ptr<platform::ProgramStarter> programs) { programs_ = std::move(programs); }

}  // namespace zindo::context
