// A DriverServices double that does nothing: no screen windows, no start batch, no timer.
// Tests and benchmarks derive from it and override only what they watch.
#pragma once

#include "context/driver_services.h"

namespace zindo::testing {

class NullServices : public context::DriverServices {
public:
    context::ScreenWindowApi* CreateScreenWindow(int) override { return nullptr; }
    void RunInitBatch(const QString&) override {}
    void EnableMsgQTimer() override {}
    void ProcessJSONMsg(const QString&, bool) override {}
    void CloseAllDisplays() override {}
};

}  // namespace zindo::testing
