/*
 * Turns each received text into one Command by trying, in order, the control word table, trigger
 * data starting with "*", and a JSON object with an integer "mt". ControlText writes the same
 * table's words back out, and TraceDropped logs rejected texts only when tracing is on.
 */
#include "protocol/command.h"

#include <array>

#include "common/debug_trace.h"
#include "common/json.h"

namespace zindo::protocol {

namespace {

struct WordText {
    ControlWord word;
    const char* text;
};

// ControlText and ReadControlWord both scan this table, so a word added here is written and
// recognised alike. Comparison is exact, so "DriverStarted" never matches "DriverStartedX".
constexpr std::array<WordText, 6> kWords = {{
    {ControlWord::Hello, "HI"},
    {ControlWord::Connect, "ZNDC"},
    {ControlWord::Disconnect, "ZNDX"},
    {ControlWord::DriverStarted, "DriverStartedX"},
    {ControlWord::DriverStartedVantor, "DriverStartedXVantor"},
    {ControlWord::DriverStartedOld, "DriverStarted"},
}};

constexpr int kMaxSwitchNumber = 2024;
constexpr int kMaxSwitchValue = 255;

}  // namespace

QString ControlText(ControlWord word) {
    for (const WordText& w : kWords)
        if (w.word == word) return QString::fromLatin1(w.text);
    return QString();
}

std::optional<ControlWord> ReadControlWord(const QString& text) {
    for (const WordText& w : kWords)
        if (text == QLatin1String(w.text)) return w.word;
    return std::nullopt;
}

std::optional<SwitchReport> ReadSwitchReport(const QString& text) {
    if (text.size() < 2) return std::nullopt;
    // The "=" is looked for from the third character up to, not including, the last one.
    qsizetype eq = -1;
    // For "*W25=1" the loop checks positions 2 to 4 and finds "=" at 4, giving letter W, number 25
    // and value 1; "*W25=" has its "=" last and yields nullopt.
    for (qsizetype i = 2; i < text.size() - 1; ++i) {
        if (text[i] == u'=') {
            eq = i;
            break;
        }
    }
    if (eq < 0) return std::nullopt;
    bool ok = false;
    int number = text.mid(2, eq - 2).toInt(&ok);
    // An empty or non-numeric number, as in "*W=1", becomes -1 and is rejected below, while a bad
    // value only reads as 0.
    if (!ok) number = -1;
    int value = text.mid(eq + 1).toInt(&ok);
    if (!ok) value = -1;
    if (number < 0 || number > kMaxSwitchNumber) return std::nullopt;
    if (value < 0 || value > kMaxSwitchValue) value = 0;
    return SwitchReport{text[1], number, static_cast<uint8_t>(value)};
}

Command ReadMessage(const QString& text) {
    std::optional<common::JsonValue> parsed = common::parseLenientJson(text);
    if (!parsed || !parsed->isObject()) return Unreadable{"not a JSON object"};
    const auto mt = parsed->getInt64(QLatin1String(kTypeKey));
    if (!mt) return Unreadable{"no integer \"mt\""};
    Message m;
    m.text = text;
    m.mt = *mt;
    m.def = FindMessageDef(*mt);
    m.sn = parsed->getInt(QLatin1String(kScreenKey));
    // Keys are read before the parsed object is moved into the shared pointer; a type outside the
    // set keeps def null and its values unread.
    if (m.def) m.keysRead = ReadKeys(*parsed, *m.def, m.values);
    m.json = std::make_shared<const common::JsonValue>(std::move(*parsed));
    return m;
}

Command ReadCommand(const QString& text) {
    // Control words come first, so the two-letter "HI" is never taken as too short.
    if (const std::optional<ControlWord> word = ReadControlWord(text)) return *word;
    if (text.size() < 2) return Unreadable{"too short"};
    if (text.front() == u'*') {
        if (const std::optional<SwitchReport> report = ReadSwitchReport(text)) return *report;
        return Unreadable{"trigger data without a switch"};
    }
    return ReadMessage(text);
}

void TraceDropped(const char* who, const char* why, const QString& text) {
    if (!common::DebugTraceEnabled()) return;
    common::DebugTrace(QStringLiteral("%1: text dropped (%2): %3")
                           .arg(QLatin1String(who), QLatin1String(why), text.left(kTracedTextChars)));
}

}  // namespace zindo::protocol
