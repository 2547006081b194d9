// A DriverServices double: screen windows are RecordingScreens put into the given table (and
// taken out again when the double goes); every other call is logged, and command texts go to
// processJSON when a test sets it. A game double: game start-up and script messages logged.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "context/driver_services.h"
#include "context/screen_table.h"
#include "game/game_init.h"
#include "recording_screen.h"

namespace zindo::testing {

class FakeServices : public context::DriverServices {
public:
    FakeServices(context::ScreenTable& t, QStringList* log) : table_(t), log_(log) {}
    ~FakeServices() override {
        for (const auto& s : owned_) table_.clearIf(s->ScreenNumber(), s.get());
    }
    context::ScreenWindowApi* CreateScreenWindow(int n) override {
        log_->append(QString("Create %1").arg(n));
        owned_.push_back(std::make_unique<RecordingScreen>(log_));
        owned_.back()->setScreenNumber(n);
        table_.set(n, owned_.back().get());
        return owned_.back().get();
    }
    void RunInitBatch(const QString& f) override { log_->append("RunInitBatch " + f); }
    void EnableMsgQTimer() override { log_->append("EnableTimer"); }
    void ProcessJSONMsg(const QString& text, bool force) override {
        if (processJSON) processJSON(text, force);
    }
    void CloseAllDisplays() override { log_->append("CloseAllDisplays"); }

    std::function<void(const QString& text, bool force)> processJSON;

private:
    context::ScreenTable& table_;
    QStringList* log_;
    std::vector<std::unique_ptr<RecordingScreen>> owned_;
};

// The game the dispatcher reaches, with its start-up and script messages logged instead of
// carried out.
class RecordingGame : public game::GameInit {
public:
    RecordingGame(context::DriverContext& ctx, context::DriverServices& services, QStringList* log)
        : GameInit(ctx, services), log_(log) {}
    void B2SInitMsg(const QString& tn, const QString& rn) override { log_->append("B2SInit " + tn + "|" + rn); }
    void SendScriptMsg(const QString& m) override { log_->append("Script " + m); }

private:
    QStringList* log_;
};

}  // namespace zindo::testing
