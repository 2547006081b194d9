/*
 * Routes each read message. Hold-scope types run at once with sn -1. While a hold is active
 * (msgHoldMS_ >= 1) and the call is not forced, other messages are queued with the hold time left.
 * Otherwise the SN, type and screen are checked before the type's call runs. RunHold changes the
 * hold, and TickHold, driven by the window's timer, counts it down and re-processes released
 * messages with force set, so they pass the hold check.
 */
#include "driver/dispatcher.h"

#include <exception>

#include "context/driver_context.h"
#include "context/driver_services.h"
#include "driver/message_types.h"

namespace zindo::driver {

namespace {

constexpr const char* kWho = "ProcessJSONMsg";

// Keeps a 32-bit counter from wrapping when hold times add up.
int32_t saturatingAdd(int32_t a, int64_t b) {
    const int64_t r = static_cast<int64_t>(a) + b;
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}

}  // namespace

CommandDispatcher::CommandDispatcher(context::DriverContext& ctx, context::DriverServices& services, game::GameInit& game)
    : ctx_(ctx), services_(services), game_(game) {}

void CommandDispatcher::ProcessJSONMsg(const QString& text, bool force) {
    protocol::Command command = protocol::ReadMessage(text);
    if (const auto* msg = std::get_if<protocol::Message>(&command)) {
        Process(*msg, force);
    } else {
        protocol::TraceDropped(kWho, std::get<protocol::Unreadable>(command).reason, text);
    }
}

void CommandDispatcher::Process(const protocol::Message& msg, bool force) {
    try {
        const MessageType* type = FindMessageType(msg.mt);
        // Holds bypass the queue and the SN check, so a hold can still be changed or lifted while
        // messages are being held.
        if (type && type->def->scope == protocol::MsgScope::Hold) {
            run(*type, msg, -1);
            return;
        }
        if (msgHoldMS_ >= 1 && !force) {
            // Queued before any validation: the SN, type and screen checks run only when the
            // message is released.
            delayedMsgQueue_.push_back({msg, msgHoldMS_});
            return;
        }
        if (!msg.sn) return protocol::TraceDropped(kWho, "no integer \"SN\"", msg.text);
        if (!type) return protocol::TraceDropped(kWho, "a type outside the message set", msg.text);
        const int sn = *msg.sn;
        // The all-screens SN is accepted only for AnyScreen types; any other type needs a valid
        // screen number.
        const bool allScreens = type->def->scope == protocol::MsgScope::AnyScreen && sn == protocol::kAllScreensSN;
        if (!allScreens && !context::ScreenTable::valid(sn)) return protocol::TraceDropped(kWho, "no such screen number", msg.text);
        run(*type, msg, sn);
    } catch (const std::exception& e) {
        // A failing command has no further effect; the next message is handled normally.
        protocol::TraceDropped(kWho, e.what(), msg.text);
    } catch (...) {
        protocol::TraceDropped(kWho, "failed", msg.text);
    }
}

void CommandDispatcher::RunHold(int64_t dl) {
    // msgHoldMS_ starts at -1, so a first hold with dl 100 gives 99.
    if (dl > 0) {
        msgHoldMS_ = saturatingAdd(msgHoldMS_, dl);
    } else if (dl == 0) {
        // Each queued message gets 1 ms left, so the next 100 ms tick takes it to -99 and releases
        // it; the hold counter itself is unchanged.
        for (auto& m : delayedMsgQueue_) m.remaining_ms = 1;
    } else if (dl == -1) {
        // A hold of 0 counts as no hold, because queueing needs msgHoldMS_ >= 1.
        delayedMsgQueue_.clear();
        msgHoldMS_ = 0;
    } else {
        // Other negative values shorten every queued message's remaining time, leaving the hold
        // counter as it is.
        for (auto& m : delayedMsgQueue_) m.remaining_ms = saturatingAdd(m.remaining_ms, dl);
    }
    services_.EnableMsgQTimer();
}

void CommandDispatcher::TickHold(int interval_ms) {
    // After counting down, a hold ends at or below 0, e.g. 99 becomes -1 after one 100 ms tick,
    // and below 0 it no longer changes.
    if (msgHoldMS_ >= 0) msgHoldMS_ = saturatingAdd(msgHoldMS_, -interval_ms);
    // Released messages may hold again or add to the queue: walk by index over what was there.
    const size_t count = delayedMsgQueue_.size();
    std::vector<protocol::Message> released;
    std::vector<bool> gone(count, false);
    for (size_t i = 0; i < count && i < delayedMsgQueue_.size(); ++i) {
        DelayedMsg& m = delayedMsgQueue_[i];
        m.remaining_ms = saturatingAdd(m.remaining_ms, -interval_ms);
        // Strictly below 0: a message queued with 100 ms left reaches 0 on the first tick and
        // leaves only on the second.
        if (m.remaining_ms < 0) {
            released.push_back(std::move(m.message));
            gone[i] = true;
        }
    }
    // The released ones leave the queue before they run, so what they add stays.
    size_t i = 0;
    // erase_if visits elements in order, so i tracks each element's index; only the first count
    // elements can be marked gone.
    std::erase_if(delayedMsgQueue_, [&](const DelayedMsg&) { return i < count && gone[i++]; });
    // force lets released messages skip the hold check, so a hold still in force cannot queue them
    // again.
    for (const protocol::Message& m : released) Process(m, true);
}

void CommandDispatcher::run(const MessageType& type, const protocol::Message& msg, int sn) {
    context::ScreenWindowApi* window = nullptr;
    if (type.def->scope == protocol::MsgScope::Screen) {
        // Screen-scope types need an existing window in that slot.
        window = ctx_.screens.at(sn);
        if (!window) return protocol::TraceDropped(kWho, "no window on that screen", msg.text);
    }
    if (!msg.keysRead) return protocol::TraceDropped(kWho, "a key of the type is missing", msg.text);
    MsgCall call{*this, services_, ctx_, game_, ctx_.screens, window, sn, msg};
    // A type with no call does nothing once its checks pass.
    if (type.call) type.call(call);
}

}  // namespace zindo::driver
