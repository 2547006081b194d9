// Game initialisation (message type 1000) and trigger data intake ("*W25=1"): loads a game's
// definitions into the context's game session, creates and sets up its screens, finds its
// script; stores reported switch values and fires the matching triggers. Keeps the
// B2SReady/HideForce flags and the trigger engine; everything per game lives in the session.
// Driver window thread only.
#pragma once

#include <QString>

#include "game/trigger_engine.h"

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

    void B2SInitMsg(const QString& TN, const QString& RN);
    void HandleTriggerData(const QString& text);
    // The delayed-firing part of a delay-queue tick.
    void TickDelayedFires(int interval_ms);
    // The game part of closing all displays: the game session closes, HideForce ends.
    void CloseGame();

    bool B2SReady() const { return b2sReady_; }
    bool HideForce() const { return hideForce_; }
    TriggerEngine& Engine() { return engine_; }

private:
    // Initialisation steps: create the switched-on screens, hand them every playlist and apply
    // their modes; then look for the game's script in its folder.
    void setUpScreens(const QString& game);
    void findGameScript(const QString& folder);
    void applyScreenMode(const definitions::TZndScreen& s, context::ScreenWindowApi& w);

    context::DriverContext& ctx_;
    context::DriverServices& services_;
    TriggerEngine engine_;
    bool b2sReady_ = false;
    bool hideForce_ = false;
};

}  // namespace zindo::game
