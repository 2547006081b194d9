// WindowSearch: waits for other programs' windows by title, for every screen at once. While
// any wait is pending, one search of the desktop every 100 ms looks for the titles of all of
// them (each title once), so the cost of a tick does not grow with the number of waits. A wait
// ends when its window is found or when the whole seconds since its start exceed its limit;
// dropping its handle ends it without a call. A section of the desktop access; window thread
// only. Owns the pending waits and their timer, not the windows it searches.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zindo::common {
class Clock;
class Timer;
}  // namespace zindo::common
namespace zindo::platform {
class OtherWindows;
}

namespace zindo::context {

class WindowSearch {
    struct Pending;

public:
    // A pending wait: destroying it ends the wait (its call never comes).
    class Handle {
    public:
        explicit Handle(std::weak_ptr<Pending> pending) : pending_(std::move(pending)) {}
        ~Handle();
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        // The wait still looks (its call has not come).
        bool pending() const;

    private:
        std::weak_ptr<Pending> pending_;
    };

    // windows: the desktop searched, asked for at each tick (it may be replaced meanwhile).
    WindowSearch(common::Clock& clock, std::function<platform::OtherWindows&()> windows);
    ~WindowSearch();
    WindowSearch(const WindowSearch&) = delete;
    WindowSearch& operator=(const WindowSearch&) = delete;

    // Looks for a top-level window titled title from the next tick on; done(window) runs once,
    // with the first window found, or with 0 once the whole seconds since now exceed limit_s
    // (0 gives about ten looks). An empty title is never found: the wait just lasts its time.
    [[nodiscard]] std::unique_ptr<Handle> wait(const QString& title, int limit_s, std::function<void(uint32_t window)> done);

    // Waits still looking, over all screens.
    int pendingCount() const;
    // Searches of the desktop made so far (one per tick with a titled wait pending).
    uint64_t searches() const { return searches_; }

    static constexpr int kLook_ms = 100;

private:
    struct Pending {
        QString title;
        int64_t start_ms = 0;
        int limit_s = 0;
        std::function<void(uint32_t)> done;
        bool over = false;  // called, or its handle dropped
    };

    void tick();

    common::Clock& clock_;
    std::function<platform::OtherWindows&()> windows_;
    std::unique_ptr<common::Timer> timer_;
    std::vector<std::shared_ptr<Pending>> pending_;
    uint64_t searches_ = 0;
};

}  // namespace zindo::context
