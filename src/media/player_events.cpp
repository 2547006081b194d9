/*
 * Queues one player message as a PlayerMessageEvent on the owner's event loop; a null owner is
 * ignored.
 */
#include "media/player_events.h"

#include <QCoreApplication>

namespace zindo::media {

void PostPlayerMessage(QObject* owner, int message, uintptr_t wparam, intptr_t lparam) {
    if (!owner) return;
    QCoreApplication::postEvent(owner, new PlayerMessageEvent(message, wparam, lparam));
}

}  // namespace zindo::media
