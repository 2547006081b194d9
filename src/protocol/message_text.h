// Command texts of the message set: writing one from its method's template (quoting, filling
// the placeholders) and reading a type's keys from a parsed message. Pure functions over
// constant data; any thread may call them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

#include "protocol/message_set.h"

namespace zindo::common {
class JsonValue;
}

namespace zindo::protocol {

// A text argument as the messages write it: in double quotes, each inner double quote doubled.
// Nothing else is escaped: a backslash is written as it is (and the reader takes it as the
// start of an escape).
QString Quote(const QString& text);

using TemplateArg = std::variant<int, QString, double>;

// Fills the placeholders of a template in order: "%d" a decimal integer, "%s" the text as
// given, "%f" the number with two decimals and always a "." whatever the locale, so the text
// stays readable JSON. A placeholder without an argument stays as it is.
QString FillTemplate(const char* tmpl, std::span<const TemplateArg> args);

// The message a method writes: "mt" is the type its template belongs to, the arguments fill
// the rest in template order, "SN" first.
QString Write(Writer writer, std::span<const TemplateArg> args);
inline QString Write(Writer writer, std::initializer_list<TemplateArg> args) {
    return Write(writer, std::span<const TemplateArg>(args.begin(), args.size()));
}

// Trigger data for the driver (not a JSON message): "*" + switch index + "=" + value, the
// index inserted unchanged.
QString WriteTriggerData(const QString& index, int value);

// The values of a type's keys by position in its key list.
struct KeyValues {
    std::array<QString, kMaxMsgKeys> texts{};
    std::array<int64_t, kMaxMsgKeys> integers{};

    const QString& text(int key) const { return texts[static_cast<size_t>(key)]; }
    int64_t integer64(int key) const { return integers[static_cast<size_t>(key)]; }
    // Integers are used as signed 32-bit values (the low bits), except where a call needs 64.
    int32_t integer32(int key) const {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(integer64(key))));
    }
};

// Reads the keys of a type in order from a parsed message: texts as text (a number as its
// decimal text), integers as signed 64-bit values. False at the first missing key; the keys
// before it are read.
bool ReadKeys(const common::JsonValue& msg, const MessageDef& def, KeyValues& values);

}  // namespace zindo::protocol
