/*
 * Sends texts through the two posting hooks. The server hook defaults to a named endpoint that is
 * looked up on every post, so a server that starts later is still reached.
 */
#include "context/posting.h"

#include "platform/endpoint.h"

namespace zindo::context {

namespace {

void PostToServerEndpoint(const QString& text) {
    static const QString caption = QStringLiteral("ZNDMainForm");
    if (!platform::EndpointExists(caption)) return;
    platform::EndpointClient client(caption);
    client.postPipeMsg(text);
}

}  // namespace

Posting::Posting() : toServer(PostToServerEndpoint) {}

void Posting::PostToServer(const QString& text) const {
    if (toServer) toServer(text);
}

void Posting::PostToDriver(const QString& text) const {
    if (toDriver) toDriver(text);
}

}  // namespace zindo::context
