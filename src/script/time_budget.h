// How much of the window thread a game script took lately: the time of each call into the
// script (less the time it waited on a message box or another program) is kept with the moment
// the call ended, and the budget is spent when the calls of the last window_ms took more than
// budget_ms together. A script that reports slow events often would otherwise freeze every
// screen for good, one call at a time within the limit of a call. Script thread only; owns its
// list of recent calls.
#pragma once

#include <cstdint>
#include <deque>

namespace zindo::script {

class TimeBudget {
public:
    // A budget of 0 or less is none.
    TimeBudget(int64_t window_ms, int64_t budget_ms) : window_ms_(window_ms), budget_ms_(budget_ms) {}

    // A call that ended at end_ms and ran for spent_ms (script time only).
    void Add(int64_t end_ms, int64_t spent_ms);
    // The script time of the calls in the window that ends at now_ms.
    int64_t SpentIn(int64_t now_ms) const;
    bool Exhausted(int64_t now_ms) const { return budget_ms_ > 0 && SpentIn(now_ms) > budget_ms_; }

    int64_t window_ms() const { return window_ms_; }
    int64_t budget_ms() const { return budget_ms_; }

private:
    struct Span {
        int64_t start_ms;
        int64_t end_ms;
    };
    const int64_t window_ms_;
    const int64_t budget_ms_;
    std::deque<Span> spans_;
};

}  // namespace zindo::script
