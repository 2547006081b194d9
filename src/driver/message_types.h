// What the driver does with each message type: one entry per type of the message set
// (protocol/message_set.h, which gives its scope and keys) with the call the dispatcher makes
// once the keys are read. The dispatcher looks a type up here and does nothing else
// type-specific. Constant data; the calls run on the window thread.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "protocol/message_set.h"
#include "protocol/command.h"
#include "protocol/message_text.h"

namespace zindo::context {
class DriverContext;
class DriverServices;
class ScreenTable;
class ScreenWindowApi;
}

namespace zindo::game {
class GameInit;
}

namespace zindo::driver {

class CommandDispatcher;

// One message being carried out: where it goes, the message as read (the values of its keys
// by position) and what the calls reach: the driver context, the game and the driver core.
struct MsgCall {
    CommandDispatcher& dispatcher;
    context::DriverServices& services;
    context::DriverContext& ctx;
    game::GameInit& game;
    context::ScreenTable& screens;
    context::ScreenWindowApi* window;  // Screen scope: the window of slot sn; otherwise nullptr
    int sn;
    const protocol::Message& msg;

    const QString& text() const { return msg.text; }
    const QString& t(int key) const { return msg.values.text(key); }
    int32_t i(int key) const { return msg.values.integer32(key); }
    int64_t i64(int key) const { return msg.values.integer64(key); }
};

struct MessageType {
    const protocol::MessageDef* def;  // type, scope and keys
    void (*call)(const MsgCall&);     // nullptr: accepted without an effect
};

// Every message type of the message set, in its order.
std::span<const MessageType> MessageTypes();
// The entry of a type, or nullptr for a type the driver ignores.
const MessageType* FindMessageType(int64_t mt);

}  // namespace zindo::driver
