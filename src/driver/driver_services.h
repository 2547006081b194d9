// What the command dispatcher needs from the rest of the driver besides the screen table:
// screen creation, the start batch, the sound mixer, game initialisation, the game script and
// the delay-queue timer. The driver's main window implements it; tests use a recording double.
// Window thread only.
#pragma once

#include <QString>

namespace zindo::screens {
class ScreenWindowApi;
}

namespace zindo::driver {


class DriverServices {
public:
    virtual ~DriverServices() = default;

    // Frees any window in slot n, creates a new screen window numbered n and puts it there.
    virtual screens::ScreenWindowApi* CreateScreenWindow(int n) = 0;
    // Runs the game's start batch once per game.
    virtual void RunInitBatch(const QString& mediaFolder) = 0;
    virtual void PlayPositionalSound(const QString& ns, int sX, int sY, int sZ, int vol, const QString& sp) = 0;
    virtual void B2SInitMsg(const QString& TN, const QString& RN) = 0;
    virtual bool GameScriptActive() const = 0;
    virtual void ScriptSendMsg(const QString& msg) = 0;
    // Enables the 100 ms delay-queue timer (it is never disabled again).
    virtual void EnableMsgQTimer() = 0;
};

}  // namespace zindo::driver
