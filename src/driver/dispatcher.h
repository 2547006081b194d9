// The command dispatcher: parses every JSON command text, runs the hold ("mt" 5) and its
// delay queue, and carries out each message type as its entry in the driver's table
// (driver/message_types.h) says. It owns the hold
// state (MsgHoldMS, DelayedMsgQueue); screens come from the ScreenForms table. Window thread
// only; ProcessJSONMsg may be re-entered (type 1000 creates screens through it).
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace zindo::common {
class JsonValue;
}
namespace zindo::context {
class DriverServices;
class ScreenTable;
}

namespace zindo::driver {

struct MessageType;

struct DelayedMsg {
    QString text;
    int32_t remaining_ms = 0;
};

class CommandDispatcher {
public:
    CommandDispatcher(context::ScreenTable& screens, context::DriverServices& services);

    // Handles one command text; never raises.
    void ProcessJSONMsg(const QString& text, bool force);

    // The hold part of one delay-queue tick: counts the hold down and releases every held
    // text whose remaining time fell below 0, in queue order.
    void TickHold(int interval_ms);

    // The hold command (type 5) with its "dl" value.
    void RunHold(int64_t dl);

    int32_t MsgHoldMS() const { return msgHoldMS_; }
    const std::vector<DelayedMsg>& DelayedMsgQueue() const { return delayedMsgQueue_; }

private:
    // Checks the type's screen, reads its keys and makes its call.
    void run(const MessageType& type, const common::JsonValue& msg, int sn, const QString& text);

    context::ScreenTable& screens_;
    context::DriverServices& services_;
    int32_t msgHoldMS_ = -1;
    std::vector<DelayedMsg> delayedMsgQueue_;
};

}  // namespace zindo::driver
