// Game initialisation (message type 1000) and trigger data intake ("*W25=1"): loads a game's
// definitions into the context's game session, creates and sets up its screens, starts its
// script; stores reported switch values, tells the script and fires the matching triggers.
// Keeps the B2SReady/HideForce flags, the trigger engine and the script host; everything else
// per game lives in the session. Driver window thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "game/trigger_engine.h"
#include "protocol/command.h"
#include "script/active_script_form.h"

namespace zindo::context {
class DriverContext;
class DriverServices;
class ScreenWindowApi;
}
namespace zindo::definitions {
struct TZndScreen;
}

namespace zindo::game {

class GameInit {
public:
    GameInit(context::DriverContext& ctx, context::DriverServices& services);
    // Virtual (with SendScriptMsg) so that a test of the dispatcher can stand a recording game in.
    virtual ~GameInit() = default;

    virtual void B2SInitMsg(const QString& TN, const QString& RN);
    // A switch report: stored, told to the script, its triggers fired (only once a game is set).
    void HandleTriggerData(const protocol::SwitchReport& report);
    // Trigger data as a text ("*W25=1"), read by the protocol's reader; nothing when unreadable.
    void HandleTriggerData(const QString& text);
    // The delayed-firing part of a delay-queue tick.
    void TickDelayedFires(int interval_ms);
    // The game part of closing all displays: the script ends, the game session closes,
    // HideForce ends.
    void CloseGame();
    // A script message (type 300) for the running script.
    virtual void SendScriptMsg(const QString& msg);
    // The script hears "ZnDClose" and its host retires: a call of it that waits for another
    // program gives up, so nothing holds the driver's end.
    void EndScript();

    // What game scripts get from the driver: its command-line parameters, the request that
    // ends it ("App.KillZND", an error in "TimerSecond"), the parent window of the script host
    // and the limits of a call into a script.
    void setScriptEnvironment(QStringList params, std::function<void()> terminate, QWidget* owner);
    void setScriptLimits(script::ScriptHostLimits limits) { scriptLimits_ = limits; }
    script::TActiveScriptForm* ScriptHost() const { return host_; }

    bool B2SReady() const { return b2sReady_; }
    bool HideForce() const { return hideForce_; }
    TriggerEngine& Engine() { return engine_; }

private:
    // Initialisation steps: create the switched-on screens, hand them every playlist and apply
    // their modes; then look for the game's script in its folder.
    void setUpScreens(const QString& game);
    void findGameScript(const QString& folder);
    void startScript(const QString& path, const QString& language);
    void applyScreenMode(const definitions::TZndScreen& s, context::ScreenWindowApi& w);

    context::DriverContext& ctx_;
    context::DriverServices& services_;
    TriggerEngine engine_;
    bool b2sReady_ = false;
    bool hideForce_ = false;
    QPointer<script::TActiveScriptForm> host_;
    QStringList scriptParams_;
    std::function<void()> terminate_;
    QWidget* scriptOwner_ = nullptr;
    script::ScriptHostLimits scriptLimits_;
};

}  // namespace zindo::game
