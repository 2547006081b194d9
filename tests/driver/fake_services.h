// A DriverServices double: screen windows are RecordingScreens put into the given table.
#pragma once

#include <memory>
#include <vector>

#include "context/driver_services.h"
#include "recording_screen.h"
#include "context/screen_table.h"

namespace zindo::testing {
using namespace zindo::driver;

class FakeServices : public DriverServices {
public:
    FakeServices(context::ScreenTable& t, QStringList* log) : table_(t), log_(log) {}
    context::ScreenWindowApi* CreateScreenWindow(int n) override {
        log_->append(QString("Create %1").arg(n));
        owned_.push_back(std::make_unique<RecordingScreen>(log_));
        owned_.back()->setScreenNumber(n);
        table_.set(n, owned_.back().get());
        return owned_.back().get();
    }
    void RunInitBatch(const QString& f) override { log_->append("RunInitBatch " + f); }
    void PlayPositionalSound(const QString& ns, int x, int y, int z, int v, const QString& sp) override {
        log_->append(QString("Sound %1 %2 %3 %4 %5 %6").arg(ns).arg(x).arg(y).arg(z).arg(v).arg(sp));
    }
    void B2SInitMsg(const QString& tn, const QString& rn) override { log_->append("B2SInit " + tn + "|" + rn); }
    bool GameScriptActive() const override { return scriptActive; }
    void ScriptSendMsg(const QString& m) override { log_->append("Script " + m); }
    void EnableMsgQTimer() override { log_->append("EnableTimer"); }
    bool scriptActive = false;

private:
    context::ScreenTable& table_;
    QStringList* log_;
    std::vector<std::unique_ptr<RecordingScreen>> owned_;
};

}  // namespace zindo::testing
