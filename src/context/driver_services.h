// What the driver core offers the command dispatcher, game start-up and trigger firing besides
// the driver context: screen creation, the start batch, the delay-queue timer, and (for game
// start-up) the dispatcher itself and closing all displays. Sound and whether a script runs are
// the context's sections; game start-up and the script's messages are the game's
// (game::GameInit), which the dispatcher reaches directly. The driver's main window implements
// it; tests use a recording double. Window thread only.
#pragma once

#include <QString>

namespace zindo::context {

class ScreenWindowApi;

class DriverServices {
public:
    virtual ~DriverServices() = default;

    // Frees any window in slot n, creates a new screen window numbered n and puts it there.
    virtual ScreenWindowApi* CreateScreenWindow(int n) = 0;
    // Runs the game's start batch once per game.
    virtual void RunInitBatch(const QString& mediaFolder) = 0;
    // Enables the 100 ms delay-queue timer (it is never disabled again).
    virtual void EnableMsgQTimer() = 0;

    // Game start-up: a command text through the dispatcher (the screens of a game), and the
    // end of every screen when another game replaces the running one.
    virtual void ProcessJSONMsg(const QString& text, bool force) = 0;
    virtual void CloseAllDisplays() = 0;
};

}  // namespace zindo::context
