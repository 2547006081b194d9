/*
 * Fills the driver's hook table with calls into the screen factory and the sound system returned
 * by ProcessSound, and wires a form's screen host back to the driver and to sound. attach keeps
 * the form so shutdown can reach its host; shutdown detaches the post-back callback, deletes each
 * screen left in the table and shuts sound down.
 */
#include "driver_wiring.h"

#include <QObject>

#include "screens/screen_factory.h"
#include "screens/screen_table.h"
#include "sound/sound_system.h"

namespace zindo {

driver::DriverHooks DriverWiring::hooks() {
    driver::DriverHooks h;
    h.newScreen = [](int n, screens::ScreenHost& host) { return screens::CreateScreenWindow(n, host); };
    h.freeScreen = screens::FreeScreenWindow;
    h.playPositionalSound = [](const QString& ns, int x, int y, int z, int vol, const QString& sp) {
        sound::ProcessSound().PlayPositionalSound(ns, x, y, z, vol, sp);
    };
    h.playSoundTrigger = [](const QString& name, const QString& position, int volume) {
        sound::ProcessSound().PlaySoundTrigger(name, position, volume);
    };
    h.closeGame = [] { sound::ProcessSound().FreeGameSounds(); };
    return h;
}

void DriverWiring::attach(driver::TMainDisplayForm& form) {
    form_ = &form;
    screens::ScreenHost& host = form.Host();
    // A screen's "CustomFunc" play hands its text to the driver like a received command.
    host.postToDriver = [this](const QString& text) {
        if (form_) form_->SendSelfZnDMSG(text);
    };
    // The first screen of a game opens the sound device and loads the game's effect sounds.
    host.initSoundSystem = [] { sound::ProcessSound().InitSoundSystem(); };
    host.loadGameSounds = [](const QString& folder) { sound::ProcessSound().LoadGameSounds(folder); };
}

void DriverWiring::shutdown() {
    if (form_) {
        screens::ScreenHost& host = form_->Host();
        // Detached before the screens are deleted below, so none of them reaches the form through
        // it any more.
        host.postToDriver = nullptr;
        for (int i = 0; i < screens::kScreenSlots; ++i) {
            screens::ScreenWindowApi* w = host.Screens().at(i);
            // The slot is emptied before the delete so the table never points at a window being
            // destroyed.
            host.Screens().set(i, nullptr);
            if (w) delete w;
        }
    }
    sound::ProcessSound().ShutdownSound();
}

}  // namespace zindo
