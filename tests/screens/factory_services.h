// A DriverServices for tests that drive real screen windows through the command dispatcher:
// screen creation goes to the screen factory on the test's driver context, the rest is recorded
// or ignored. GUI thread only; owns nothing (the windows belong to the context's table until
// freed).
#pragma once

#include <QStringList>

#include "context/driver_context.h"
#include "screens/screen_factory.h"
#include "../support/null_services.h"

namespace zindo::testing {

class FactoryServices : public NullServices {
public:
    explicit FactoryServices(context::DriverContext& ctx) : ctx_(ctx) {}
    context::ScreenWindowApi* CreateScreenWindow(int n) override {
        if (!context::ScreenTable::valid(n)) return nullptr;
        if (context::ScreenWindowApi* old = ctx_.screens.at(n)) {
            ctx_.screens.set(n, nullptr);
            screens::FreeScreenWindow(old);
        }
        context::ScreenWindowApi* w = screens::CreateScreenWindow(n, ctx_);
        ctx_.screens.set(n, w);
        return w;
    }
    void RunInitBatch(const QString& mediaFolder) override { batchFolders.append(mediaFolder); }

    QStringList batchFolders;

private:
    context::DriverContext& ctx_;
};

// Frees every screen window of the table.
inline void FreeAllScreens(context::ScreenTable& screens) {
    for (int n = 0; n < context::kScreenSlots; ++n) {
        if (context::ScreenWindowApi* w = screens.at(n)) {
            screens.set(n, nullptr);
            screens::FreeScreenWindow(w);
        }
    }
}

}  // namespace zindo::testing
