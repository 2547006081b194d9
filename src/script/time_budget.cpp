#include "script/time_budget.h"

#include <algorithm>

namespace zindo::script {

void TimeBudget::Add(int64_t end_ms, int64_t spent_ms) {
    if (budget_ms_ <= 0 || spent_ms <= 0) return;
    // The call's script time is taken as the stretch just before its end: waits inside it
    // were time the window thread served other work.
    spans_.push_back({end_ms - spent_ms, end_ms});
    while (!spans_.empty() && spans_.front().end_ms <= end_ms - window_ms_) spans_.pop_front();
}

int64_t TimeBudget::SpentIn(int64_t now_ms) const {
    const int64_t from_ms = now_ms - window_ms_;
    int64_t spent_ms = 0;
    for (const Span& s : spans_) spent_ms += std::max<int64_t>(0, s.end_ms - std::max(s.start_ms, from_ms));
    return spent_ms;
}

}  // namespace zindo::script
