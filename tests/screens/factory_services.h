// A DriverServices for tests that drive real screen windows through the command dispatcher:
// screen creation goes to the screen factory, the rest is recorded or ignored. GUI thread only;
// owns nothing (the windows belong to the host's table until freed).
#pragma once

#include <QStringList>

#include "common/clock.h"
#include "context/driver_services.h"
#include "screens/screen_factory.h"
#include "context/driver_context.h"
#include "context/screen_table.h"

namespace zindo::testing {
using namespace zindo::screens;

class FactoryServices : public context::DriverServices {
public:
    FactoryServices(ScreenHost& host, common::Clock& clock) : host_(host), clock_(clock) {}
    ScreenWindowApi* CreateScreenWindow(int n) override {
        if (!ScreenTable::valid(n)) return nullptr;
        if (ScreenWindowApi* old = host_.Screens().at(n)) {
            host_.Screens().set(n, nullptr);
            FreeScreenWindow(old);
        }
        ScreenWindowApi* w = zindo::screens::CreateScreenWindow(n, host_, clock_);
        host_.Screens().set(n, w);
        return w;
    }
    void RunInitBatch(const QString& mediaFolder) override { batchFolders.append(mediaFolder); }
    void PlayPositionalSound(const QString&, int, int, int, int, const QString&) override {}
    void B2SInitMsg(const QString&, const QString&) override {}
    bool GameScriptActive() const override { return false; }
    void ScriptSendMsg(const QString&) override {}
    void EnableMsgQTimer() override {}

    QStringList batchFolders;

private:
    ScreenHost& host_;
    common::Clock& clock_;
};

// Frees every screen window of the host's table.
inline void FreeAllScreens(ScreenHost& host) {
    for (int n = 0; n < kScreenSlots; ++n) {
        if (ScreenWindowApi* w = host.Screens().at(n)) {
            host.Screens().set(n, nullptr);
            FreeScreenWindow(w);
        }
    }
}

}  // namespace zindo::testing
