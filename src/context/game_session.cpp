/*
 * Keeps the running game's session: Open and Close both clear the pending firings before the
 * definitions those records point into are replaced or freed.
 */
#include "context/game_session.h"

#include "sound/sound_system.h"

namespace zindo::context {

GameSession::GameSession(sound::SoundSystem& sound) : sound_(sound) {}

GameSession::~GameSession() { Close(); }

void GameSession::Open(std::unique_ptr<definitions::TZndInterface> definitions) {
    // The old definitions are freed by the move on the next line, so the list must drop its
    // pointers into them first.
    delayed_.Clear();
    definitions_ = std::move(definitions);
}

void GameSession::Close() {
    // Pending firings point into the records: forget them first.
    delayed_.Clear();
    definitions_.reset();
    fonts_.Unregister();
    sound_.FreeGameSounds();
    scriptPath_.clear();
    scriptActive_ = false;
}

void GameSession::LoadSounds(const QString& folder) { sound_.LoadGameSounds(folder); }

}  // namespace zindo::context
