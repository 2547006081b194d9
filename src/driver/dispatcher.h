// The command dispatcher: takes every command message (read once into a protocol::Message),
// runs the hold ("mt" 5) and its delay queue, and carries out each message type as its entry
// in the driver's table (driver/message_types.h) says. It owns the hold state (MsgHoldMS,
// DelayedMsgQueue); screens come from the context's ScreenForms table. A message it cannot
// carry out is traced (the trace switch) with the reason and its first characters. Window
// thread only; Process may be re-entered (type 1000 creates screens through it).
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "protocol/command.h"

namespace zindo::context {
class DriverContext;
class DriverServices;
}

namespace zindo::game {
class GameInit;
}

namespace zindo::driver {

struct MessageType;

struct DelayedMsg {
    protocol::Message message;  // as read when it came in
    int32_t remaining_ms = 0;
};

class CommandDispatcher {
public:
    // ctx: the screen table and the driver's shared parts the messages reach; services: what
    // only the driver core does (screens, the start batch, the timer); game: game start-up and
    // the script's messages. All must outlive the dispatcher.
    CommandDispatcher(context::DriverContext& ctx, context::DriverServices& services, game::GameInit& game);

    // Handles one message; never raises.
    void Process(const protocol::Message& msg, bool force);
    // Reads a command text as a message and handles it; never raises.
    void ProcessJSONMsg(const QString& text, bool force);

    // The hold part of one delay-queue tick: counts the hold down and releases every held
    // message whose remaining time fell below 0, in queue order.
    void TickHold(int interval_ms);

    // The hold command (type 5) with its "dl" value.
    void RunHold(int64_t dl);

    int32_t MsgHoldMS() const { return msgHoldMS_; }
    const std::vector<DelayedMsg>& DelayedMsgQueue() const { return delayedMsgQueue_; }

private:
    // Checks the type's screen and keys and makes its call.
    void run(const MessageType& type, const protocol::Message& msg, int sn);

    context::DriverContext& ctx_;
    context::DriverServices& services_;
    game::GameInit& game_;
    int32_t msgHoldMS_ = -1;
    std::vector<DelayedMsg> delayedMsgQueue_;
};

}  // namespace zindo::driver
