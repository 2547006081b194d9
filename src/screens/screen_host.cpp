/*
 * Forwards each request to a std::function the driver connects, and does nothing while that
 * function is empty. Only postToServer is connected at construction, to a named endpoint. Sound
 * initialisation runs at most once per host.
 */
#include "screens/screen_host.h"

#include "common/line_log.h"
#include "platform/endpoint.h"

namespace zindo::screens {

namespace {

void PostToServerEndpoint(const QString& text) {
    static const QString caption = QStringLiteral("ZNDMainForm");
    // The window is looked up first, so a missing server creates no client and the text is
    // dropped.
    if (!platform::EndpointExists(caption)) return;
    platform::EndpointClient client(caption);
    client.postPipeMsg(text);
}

}  // namespace

ScreenHost::ScreenHost() : postToServer(PostToServerEndpoint) {}

void ScreenHost::PostToServer(const QString& text) const {
    if (postToServer) postToServer(text);
}

void ScreenHost::PostToDriver(const QString& text) const {
    if (postToDriver) postToDriver(text);
}

void ScreenHost::InitSoundSystemOnce() {
    // The flag is set before the hook runs, so a call made from inside the hook returns at once.
    if (soundInitialised_) return;
    soundInitialised_ = true;
    if (initSoundSystem) initSoundSystem();
}

void ScreenHost::LoadGameSounds(const QString& folder) const {
    if (loadGameSounds) loadGameSounds(folder);
}

void ScreenHost::Log(const QString& line) const { common::LogLine(line); }

}  // namespace zindo::screens
