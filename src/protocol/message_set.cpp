/*
 * Holds the compile-time check that the message table gives each Writer exactly one template, and
 * maps a type-23 "Func" word back to its PlayFunc by template position.
 */
#include "protocol/message_set.h"

#include <string_view>

namespace zindo::protocol {

namespace {

// Each method writes one template, found in exactly one place.
constexpr bool EveryWriterHasOneTemplate() {
    // Counts up to B2SInit, the last Writer, so every enumerator is checked.
    for (int w = 0; w <= static_cast<int>(Writer::B2SInit); ++w) {
        int found = 0;
        for (const MessageDef& def : kMessageSet)
            for (int i = 0; i < def.templateCount(); ++i)
                if (def.templates[static_cast<size_t>(i)].writer == static_cast<Writer>(w)) ++found;
        if (found != 1) return false;
    }
    return true;
}
static_assert(EveryWriterHasOneTemplate(), "a writer without a template, or with two");

// The "Func" word a type-23 template writes: the quoted text after "Func":.
std::string_view FuncWord(const MsgTemplate& tmpl) {
    constexpr std::string_view kFuncKey = R"("Func":")";
    const std::string_view text = tmpl.text;
    const size_t start = text.find(kFuncKey) + kFuncKey.size();
    // For the pause template this returns "pause": the text from after "Func":" up to the next
    // quote.
    return text.substr(start, text.find('"', start) - start);
}
}  // namespace

std::optional<PlayFunc> FindPlayFunc(const QString& word) {
    const MessageDef* def = FindMessageDef(MsgType::PlayFunc);
    for (int i = 0; i < def->templateCount(); ++i) {
        const std::string_view w = FuncWord(def->templates[static_cast<size_t>(i)]);
        // The template's index becomes the PlayFunc, so the enum's order must match the templates'
        // order.
        if (word == QLatin1String(w.data(), static_cast<qsizetype>(w.size()))) return static_cast<PlayFunc>(i);
    }
    return std::nullopt;
}

}  // namespace zindo::protocol
