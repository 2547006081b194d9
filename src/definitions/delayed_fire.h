// DelayedFireList: trigger records waiting for a delayed firing, each counting down its
// FireDelayMS on the driver's 100 ms msgQTimer tick. Driver window thread only. The list
// refers to records it does not own: clear it before the definitions that hold them are freed.
#pragma once

#include <functional>
#include <vector>

#include "definitions/game_definitions.h"

namespace zindo::definitions {

class DelayedFires {
public:
    void Add(TZndEvent* record) { records_.push_back(record); }
    // Forgets every pending firing without touching the records (call it when the definitions
    // that hold them are freed, before or after).
    void Clear();

    // One timer tick of interval_ms: from last to first, FireDelayMS -= interval_ms; a record
    // whose count went below 0 is taken off the list, its FireDelayMS set to 0, and fired.
    void Tick(int interval_ms, const std::function<void(TZndEvent&)>& fire);

    bool empty() const { return records_.empty(); }
    size_t size() const { return records_.size(); }
    const std::vector<TZndEvent*>& records() const { return records_; }

private:
    std::vector<TZndEvent*> records_;
};

}  // namespace zindo::definitions
