#include "driver_wiring.h"

#include <QObject>

#include "screens/playback_hooks.h"
#include "screens/screen_factory.h"
#include "screens/screen_process.h"
#include "screens/screen_table.h"
#include "sound/sound_system.h"

namespace zindo {

DriverHooks DriverWiring::hooks() {
    DriverHooks h;
    h.newScreen = [](int n) { return CreateScreenWindow(n); };
    h.freeScreen = FreeScreenWindow;
    h.playPositionalSound = [](const QString& ns, int x, int y, int z, int vol, const QString& sp) {
        ProcessSound().PlayPositionalSound(ns, x, y, z, vol, sp);
    };
    h.playSoundTrigger = [](const QString& name, const QString& position, int volume) {
        ProcessSound().PlaySoundTrigger(name, position, volume);
    };
    h.closeGame = [] { ProcessSound().FreeGameSounds(); };
    // The first screen of a game opens the sound device and loads the game's effect sounds.
    ScreenProcess().InitSoundSystem = [] { ProcessSound().InitSoundSystem(); };
    ScreenProcess().LoadGameSounds = [](const QString& folder) { ProcessSound().LoadGameSounds(folder); };
    return h;
}

void DriverWiring::attach(TMainDisplayForm& form) {
    form_ = &form;
    // A screen's "CustomFunc" play hands its text to the driver like a received command.
    PlaybackHooks().PostToDriver = [this](const QString& text) {
        if (form_) form_->SendSelfZnDMSG(text);
    };
}

void DriverWiring::shutdown() {
    PlaybackHooks().PostToDriver = nullptr;
    for (int i = 0; i < kScreenSlots; ++i) {
        ScreenWindowApi* w = ScreenForms().at(i);
        ScreenForms().set(i, nullptr);
        if (w) delete w;
    }
    ProcessSound().ShutdownSound();
}

}  // namespace zindo
