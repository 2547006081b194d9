// A real screen window on a scripted player, for tests of what commands do to a screen:
// numbered n, with the game "Game" and its playlist "clips" (rest interval 0), shown. GUI
// thread only; the caller owns the window.
#pragma once

#include <memory>
#include <vector>

#include "context/driver_context.h"
#include "screens/screen_window.h"
#include "scripted_player.h"

namespace zindo::testing {

inline std::unique_ptr<screens::TVLCForm> MakeScriptedScreen(context::DriverContext& ctx, std::vector<ScriptedPlayer*>& players,
                                                             int n) {
    auto f = std::make_unique<screens::TVLCForm>(ctx, [&players](QObject* owner, const QString&) {
        return std::make_unique<ScriptedPlayer>(owner, &players);
    });
    f->setScreenNumber(n);
    f->InitRoot("Game");
    f->loadINISettings();
    f->addPlayList("clips", 0, 0, 100);
    f->showWindow();
    return f;
}

}  // namespace zindo::testing
