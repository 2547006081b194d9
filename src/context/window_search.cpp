/*
 * Runs one shared title search for all waits. wait registers a Pending and starts the timer, and
 * each tick searches the distinct titles once, then ends the waits that were found or ran past
 * their limit. Pending records are shared by the list and weak handles, so a wait dropped through
 * its handle is only flagged here and is erased at the next tick.
 */
#include "context/window_search.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

#include "common/clock.h"
#include "platform/other_windows.h"

namespace zindo::context {

WindowSearch::Handle::~Handle() {
    // Lock fails once a tick has already erased the wait, and then there is nothing to end.
    if (const auto p = pending_.lock()) {
        p->over = true;
        p->done = nullptr;  // what it holds goes now, not at the next tick
    }
}

bool WindowSearch::Handle::pending() const {
    const auto p = pending_.lock();
    return p && !p->over;
}

WindowSearch::WindowSearch(common::Clock& clock, std::function<platform::OtherWindows&()> windows)
    : clock_(clock), windows_(std::move(windows)), timer_(clock_.createTimer([this] { tick(); })) {}

WindowSearch::~WindowSearch() = default;

std::unique_ptr<WindowSearch::Handle> WindowSearch::wait(const QString& title, int limit_s,
                                                         std::function<void(uint32_t)> done) {
    auto p = std::make_shared<Pending>();
    p->title = title;
    p->start_ms = clock_.monotonicMs();
    p->limit_s = limit_s;
    p->done = std::move(done);
    pending_.push_back(p);
    if (!timer_->isActive()) timer_->start(kLook_ms);
    return std::make_unique<Handle>(p);
}

int WindowSearch::pendingCount() const {
    return static_cast<int>(std::count_if(pending_.begin(), pending_.end(), [](const auto& p) { return !p->over; }));
}

void WindowSearch::tick() {
    std::erase_if(pending_, [](const auto& p) { return p->over; });
    if (pending_.empty()) {
        timer_->stop();
        return;
    }
    QStringList titles;
    QSet<QString> seen;
    for (const auto& p : pending_)
        if (!p->title.isEmpty() && !seen.contains(p->title)) {
            seen.insert(p->title);
            titles.append(p->title);
        }
    QHash<QString, uint32_t> found;
    if (!titles.isEmpty()) {
        found = windows_().findWindowsByTitles(titles);
        ++searches_;
    }
    const int64_t now_ms = clock_.monotonicMs();
    // A call may start or drop waits: it works on this tick's list, and what it adds is looked
    // for from the next tick on.
    const std::vector<std::shared_ptr<Pending>> due = pending_;
    for (const auto& p : due) {
        if (p->over) continue;
        const uint32_t window = found.value(p->title, 0);
        // A wait is kept while nothing was found and the whole elapsed seconds are at most the
        // limit. With limit 0, for example, it runs out once 1000 ms have passed, after about ten
        // ticks.
        if (!window && (now_ms - p->start_ms) / 1000 <= p->limit_s) continue;
        p->over = true;
        // The call is moved out and cleared before it runs, so it runs only once even when it
        // starts new waits or drops handles.
        const auto done = std::move(p->done);
        p->done = nullptr;
        if (done) done(window);
    }
    std::erase_if(pending_, [](const auto& p) { return p->over; });
    if (pending_.empty()) timer_->stop();
}

}  // namespace zindo::context
