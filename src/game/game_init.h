// Game initialisation (message type 1000) and trigger data intake ("*W25=1"). Owns the current
// game's definitions, the B2SReady/GameScriptActive/HideForce flags, the delayed firings and the
// trigger engine. Driver window thread only; the main window is its host.
#pragma once

#include <QString>
#include <memory>

#include "game/trigger_engine.h"
#include "game/delayed_fire.h"

namespace zindo::common {
class Clock;
}

namespace zindo::game {


// What game initialisation needs from the driver core and the sound mixer.
class B2SHost {
public:
    virtual ~B2SHost() = default;
    virtual void ProcessJSONMsg(const QString& text, bool force) = 0;
    virtual void CloseAllDisplays() = 0;
    virtual void SendSelfZnDMSG(const QString& text) = 0;
    virtual bool VantorMode() const = 0;
    virtual void EnableMsgQTimer() = 0;
    virtual void AppendMemo(const QString& line) = 0;
    virtual bool DebugMemo() const = 0;
    virtual void PlaySoundTrigger(const QString& name, const QString& position, int volume) = 0;
};

class GameInit : private TriggerFiringHost {
public:
    GameInit(B2SHost& host, const common::Clock& clock, screens::ScreenTable& screens,
                SwitchTables& tables = ProcessSwitchTables());
    ~GameInit() override;

    void B2SInitMsg(const QString& TN, const QString& RN);
    void HandleTriggerData(const QString& text);
    // The DelayedFireList part of a delay-queue tick.
    void TickDelayedFires(int interval_ms);
    // The game part of closing all displays: definitions, delayed firings, script, HideForce.
    void CloseGame();

    bool B2SReady() const { return b2sReady_; }
    bool GameScriptActive() const { return gameScriptActive_; }
    bool HideForce() const { return hideForce_; }
    definitions::TZndInterface* Definitions() const { return defs_.get(); }
    // The game script that would run ("" when none): the host for scripts comes later.
    const QString& GameScriptPath() const { return scriptPath_; }
    const DelayedFires& DelayedFireList() const { return delayed_; }
    TriggerEngine& Engine() { return engine_; }

private:
    // TriggerFiringHost
    void PlaySoundTrigger(const QString& name, const QString& position, int volume) override;
    void AddDelayedFire(definitions::TZndEvent* record) override;
    void AppendMemo(const QString& line) override;
    bool DebugMemo() const override;

    void freeDefinitions();
    // Initialisation steps: create the switched-on screens, hand them every playlist and apply
    // their modes; then look for the game's script in its folder.
    void setUpScreens(const QString& game);
    void findGameScript(const QString& folder);
    void applyScreenMode(const definitions::TZndScreen& s, screens::ScreenWindowApi& w);

    B2SHost& host_;
    const common::Clock& clock_;
    screens::ScreenTable& screens_;
    SwitchTables& tables_;
    TriggerEngine engine_;
    DelayedFires delayed_;
    std::unique_ptr<definitions::TZndInterface> defs_;
    QString scriptPath_;
    bool b2sReady_ = false;
    bool gameScriptActive_ = false;
    bool hideForce_ = false;
};

}  // namespace zindo::game
