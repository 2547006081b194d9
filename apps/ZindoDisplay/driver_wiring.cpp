#include "driver_wiring.h"

#include <QObject>

#include "screens/screen_factory.h"
#include "screens/screen_table.h"
#include "sound/sound_system.h"

namespace zindo {

DriverHooks DriverWiring::hooks() {
    DriverHooks h;
    h.newScreen = [](int n, ScreenHost& host) { return CreateScreenWindow(n, host); };
    h.freeScreen = FreeScreenWindow;
    h.playPositionalSound = [](const QString& ns, int x, int y, int z, int vol, const QString& sp) {
        ProcessSound().PlayPositionalSound(ns, x, y, z, vol, sp);
    };
    h.playSoundTrigger = [](const QString& name, const QString& position, int volume) {
        ProcessSound().PlaySoundTrigger(name, position, volume);
    };
    h.closeGame = [] { ProcessSound().FreeGameSounds(); };
    return h;
}

void DriverWiring::attach(TMainDisplayForm& form) {
    form_ = &form;
    ScreenHost& host = form.Host();
    // A screen's "CustomFunc" play hands its text to the driver like a received command.
    host.postToDriver = [this](const QString& text) {
        if (form_) form_->SendSelfZnDMSG(text);
    };
    // The first screen of a game opens the sound device and loads the game's effect sounds.
    host.initSoundSystem = [] { ProcessSound().InitSoundSystem(); };
    host.loadGameSounds = [](const QString& folder) { ProcessSound().LoadGameSounds(folder); };
}

void DriverWiring::shutdown() {
    if (form_) {
        ScreenHost& host = form_->Host();
        host.postToDriver = nullptr;
        for (int i = 0; i < kScreenSlots; ++i) {
            ScreenWindowApi* w = host.Screens().at(i);
            host.Screens().set(i, nullptr);
            if (w) delete w;
        }
    }
    ProcessSound().ShutdownSound();
}

}  // namespace zindo
