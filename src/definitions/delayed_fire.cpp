#include "definitions/delayed_fire.h"

namespace zindo::definitions {

void DelayedFires::Clear() { records_.clear(); }  // never touches the records: they may be gone

void DelayedFires::Tick(int interval_ms, const std::function<void(TZndEvent&)>& fire) {
    for (size_t i = records_.size(); i-- > 0;) {
        if (i >= records_.size()) continue;  // a firing shortened the list
        TZndEvent* r = records_[i];
        r->FireDelayMS -= interval_ms;
        if (r->FireDelayMS >= 0) continue;
        // Off the list before firing, so whatever the firing does, the record is not seen again.
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
        r->FireDelayMS = 0;
        fire(*r);
    }
}

}  // namespace zindo::definitions
