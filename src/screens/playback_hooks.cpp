/*
 * Sets up the process-wide hooks, PostToServer defaulting to a post over the named endpoint and
 * PostToDriver left empty, and formats the screen status text.
 */
#include "screens/playback_hooks.h"

#include "platform/endpoint.h"

namespace zindo {

namespace {

void PostToServerEndpoint(const QString& text) {
    static const QString caption = QStringLiteral("ZNDMainForm");
    // A missing endpoint posts nothing; otherwise a client is made for each post.
    if (!platform::EndpointExists(caption)) return;
    platform::EndpointClient client(caption);
    client.postPipeMsg(text);
}

}  // namespace

ScreenPlaybackHooks& PlaybackHooks() {
    // Built on the first call; assignments by the driver or tests persist.
    static ScreenPlaybackHooks hooks{PostToServerEndpoint, {}};
    return hooks;
}

QString PlayerStatusText(int screenNumber, bool playing) {
    return QStringLiteral("{\"MT\":2, \"SN\":") + QString::number(screenNumber) + QStringLiteral(" , \"ST\":") +
           (playing ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(" }");
}

}  // namespace zindo
