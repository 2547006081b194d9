// The running game: its definitions with the trigger firings waiting on them, the font files
// and effect sounds its screens loaded, and its script. A section of the driver context that
// follows the game's life: a game initialisation opens it (another game's replaces it, a
// repeated one for the same game leaves it alone) and closing all displays closes it. Window
// thread only. Owns the definitions and the font registrations; the sounds live in the sound
// system, which the session empties when it closes.
#pragma once

#include <QString>
#include <memory>

#include "definitions/delayed_fire.h"
#include "definitions/game_definitions.h"
#include "overlay/game_fonts.h"

namespace zindo::sound {
class SoundSystem;
}

namespace zindo::context {

class GameSession {
public:
    explicit GameSession(sound::SoundSystem& sound);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // A game initialisation: the game's definitions (active ones only). Another game's session
    // was closed by then; what the game's screens loaded before (fonts, sounds) stays.
    void Open(std::unique_ptr<definitions::TZndInterface> definitions);
    // Frees everything the game holds: pending firings, definitions, fonts, sounds, script.
    void Close();

    // The definitions of the initialised game; null before an initialisation and after Close.
    definitions::TZndInterface* Definitions() const { return definitions_.get(); }
    // Trigger records waiting for a delayed firing; they point into the definitions.
    definitions::DelayedFires& DelayedFires() { return delayed_; }
    const definitions::DelayedFires& DelayedFires() const { return delayed_; }

    // The font files of the game's "FONTS\" folder, registered by its first label overlay.
    overlay::GameFonts& Fonts() { return fonts_; }
    const overlay::GameFonts& Fonts() const { return fonts_; }
    // Loads the game's effect sounds (its "ZNDSOUNDS\" folder) into the sound system.
    void LoadSounds(const QString& folder);

    // The game's script file ("" when it has none) and whether it runs.
    const QString& ScriptPath() const { return scriptPath_; }
    void setScriptPath(const QString& path) { scriptPath_ = path; }
    bool ScriptActive() const { return scriptActive_; }
    void setScriptActive(bool on) { scriptActive_ = on; }

private:
    sound::SoundSystem& sound_;
    std::unique_ptr<definitions::TZndInterface> definitions_;
    definitions::DelayedFires delayed_;
    overlay::GameFonts fonts_;
    QString scriptPath_;
    bool scriptActive_ = false;
};

}  // namespace zindo::context
