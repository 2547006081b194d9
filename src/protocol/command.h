// The reading side of what the two programs say to each other: a received text becomes one
// Command value, read once at intake: a control word ("HI", "ZNDC", "ZNDX" and the driver's
// announcements), a switch report (trigger data, "*W25=1") or a message of the set with its
// type's keys read. Every comparison of a text with a control word and every split of trigger
// data happens here. Pure functions over constant data; any thread may call them.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "protocol/message_set.h"
#include "protocol/message_text.h"

namespace zindo::common {
class JsonValue;
}

namespace zindo::protocol {

// The fixed words: the automation server's greeting, connection and disconnection, and the
// driver's announcements of its start ("DriverStarted" is what drivers before the queued
// protocol said).
enum class ControlWord : uint8_t { Hello, Connect, Disconnect, DriverStarted, DriverStartedVantor, DriverStartedOld };

// The text of a word, exactly as sent.
QString ControlText(ControlWord word);
// The word a text is (exact, case-sensitive), or nullopt.
std::optional<ControlWord> ReadControlWord(const QString& text);

// One switch report of the table's trigger data, "*W25=1": the letter after the "*", the number
// up to the "=", the value after it.
struct SwitchReport {
    QChar letter;
    int number = 0;
    uint8_t value = 0;
};

// Reads a trigger data text: nullopt without an "=" between the third and the last character
// or with a number that is not 0..2024; a value that is not 0..255 reads as 0.
std::optional<SwitchReport> ReadSwitchReport(const QString& text);

// A message of the set as read from its JSON text: its type and screen, its type's keys in the
// set's order, and the parsed object (custom commands read their own keys from it). Copies
// share the parsed object.
struct Message {
    QString text;                                  // the whole text as received
    std::shared_ptr<const common::JsonValue> json;  // the parsed object
    int64_t mt = 0;
    const MessageDef* def = nullptr;  // nullptr: a type outside the set
    std::optional<int32_t> sn;        // "SN", when present
    KeyValues values{};
    bool keysRead = false;  // false: a key of the type is missing (the keys before it are read)
};

// A text that reads as none of the above, with the reason.
struct Unreadable {
    const char* reason = "";
};

using Command = std::variant<Unreadable, ControlWord, SwitchReport, Message>;

// Reads one received text. A text of fewer than two characters that is no control word is
// unreadable; one starting with "*" is trigger data; any other must be a JSON object with an
// integer "mt".
Command ReadCommand(const QString& text);
// The message of a JSON command text, or Unreadable (the part of ReadCommand for texts that are
// known to be messages: held texts, a game's own commands).
Command ReadMessage(const QString& text);

// The first characters of a text a trace line quotes.
constexpr qsizetype kTracedTextChars = 80;
// One trace line for a text that was received and dropped: who dropped it, why, and its start.
void TraceDropped(const char* who, const char* why, const QString& text);

}  // namespace zindo::protocol
