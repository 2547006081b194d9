#include "driver/dispatcher.h"

#include <exception>

#include "common/json.h"
#include "context/driver_services.h"
#include "context/screen_table.h"
#include "driver/message_types.h"

namespace zindo::driver {

namespace {
// Keeps a 32-bit counter from wrapping when hold times add up.
int32_t saturatingAdd(int32_t a, int64_t b) {
    const int64_t r = static_cast<int64_t>(a) + b;
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}
}  // namespace

CommandDispatcher::CommandDispatcher(context::ScreenTable& screens, context::DriverServices& services)
    : screens_(screens), services_(services) {}

void CommandDispatcher::ProcessJSONMsg(const QString& text, bool force) {
    try {
        const auto parsed = common::parseLenientJson(text);
        if (!parsed || !parsed->isObject()) return;
        const common::JsonValue& msg = *parsed;
        const auto mt = msg.getInt64(QLatin1String(protocol::kTypeKey));
        if (!mt) return;
        const MessageType* type = FindMessageType(*mt);
        if (type && type->def->scope == protocol::MsgScope::Hold) {
            run(*type, msg, -1, text);
            return;
        }
        if (msgHoldMS_ >= 1 && !force) {
            delayedMsgQueue_.push_back({text, msgHoldMS_});
            return;
        }
        const auto sn = msg.getInt(QLatin1String(protocol::kScreenKey));
        if (!sn || !type) return;
        const bool allScreens = type->def->scope == protocol::MsgScope::AnyScreen && *sn == protocol::kAllScreensSN;
        if (!allScreens && !context::ScreenTable::valid(*sn)) return;
        run(*type, msg, *sn, text);
    } catch (...) {
        // A failing command has no further effect; the next message is handled normally.
    }
}

void CommandDispatcher::RunHold(int64_t dl) {
    if (dl > 0) {
        msgHoldMS_ = saturatingAdd(msgHoldMS_, dl);
    } else if (dl == 0) {
        for (auto& m : delayedMsgQueue_) m.remaining_ms = 1;
    } else if (dl == -1) {
        delayedMsgQueue_.clear();
        msgHoldMS_ = 0;
    } else {
        for (auto& m : delayedMsgQueue_) m.remaining_ms = saturatingAdd(m.remaining_ms, dl);
    }
    services_.EnableMsgQTimer();
}

void CommandDispatcher::TickHold(int interval_ms) {
    if (msgHoldMS_ >= 0) msgHoldMS_ = saturatingAdd(msgHoldMS_, -interval_ms);
    // Released texts may hold again or add to the queue: walk by index over what was there.
    const size_t count = delayedMsgQueue_.size();
    std::vector<QString> released;
    for (size_t i = 0; i < count && i < delayedMsgQueue_.size(); ++i) {
        DelayedMsg& m = delayedMsgQueue_[i];
        m.remaining_ms = saturatingAdd(m.remaining_ms, -interval_ms);
        if (m.remaining_ms < 0) {
            released.push_back(m.text);
            m.text.clear();
        }
    }
    for (const QString& t : released) ProcessJSONMsg(t, true);
    std::erase_if(delayedMsgQueue_, [](const DelayedMsg& m) { return m.text.isEmpty(); });
}

void CommandDispatcher::run(const MessageType& type, const common::JsonValue& msg, int sn, const QString& text) {
    context::ScreenWindowApi* window = nullptr;
    if (type.def->scope == protocol::MsgScope::Screen) {
        window = screens_.at(sn);
        if (!window) return;
    }
    MsgCall call{*this, services_, screens_, window, sn, text};
    if (!protocol::ReadKeys(msg, *type.def, call.values)) return;
    if (type.call) type.call(call);
}

}  // namespace zindo::driver
