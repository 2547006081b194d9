/*
 * Builds outgoing message texts by filling a template's %d, %s and %f placeholders from variant
 * arguments, and reads a message definition's keys from a parsed JSON value into arrays indexed by
 * key position. Write looks up the writer's template and puts the message type in front of the
 * caller's arguments.
 */
#include "protocol/message_text.h"

#include <vector>

#include "common/json.h"

namespace zindo::protocol {

namespace {
constexpr const char* kTriggerDataTemplate = "*%s=%d";
}  // namespace

QString Quote(const QString& text) {
    QString inner = text;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString FillTemplate(const char* tmpl, std::span<const TemplateArg> args) {
    QString out;
    auto next = args.begin();
    for (const char* p = tmpl; *p; ++p) {
        // A placeholder is replaced only while arguments remain; after they run out, "%d" is
        // copied as two plain characters. A "%" at the very end is copied as well, because p[1] is
        // then the terminator.
        if (p[0] == '%' && (p[1] == 'd' || p[1] == 's' || p[1] == 'f') && next != args.end()) {
            if (const int* i = std::get_if<int>(&*next)) out += QString::number(*i);
            else if (const QString* s = std::get_if<QString>(&*next)) out += *s;
            else out += QString::number(std::get<double>(*next), 'f', 2);
            ++next;
            // Skips the placeholder letter; the loop's ++p then moves past it.
            ++p;
        } else {
            out += QLatin1Char(*p);
        }
    }
    return out;
}

QString Write(Writer writer, std::span<const TemplateArg> args) {
    const WriterEntry entry = FindWriter(writer);
    if (!entry.tmpl) return QString();
    std::vector<TemplateArg> all;
    all.reserve(args.size() + 1);
    // The type goes first so that it fills the template's first placeholder, and the caller's
    // arguments follow in order.
    all.emplace_back(static_cast<int>(entry.def->type));
    all.insert(all.end(), args.begin(), args.end());
    return FillTemplate(entry.tmpl->text, all);
}

QString WriteTriggerData(const QString& index, int value) {
    const TemplateArg args[] = {index, value};
    return FillTemplate(kTriggerDataTemplate, args);
}

bool ReadKeys(const common::JsonValue& msg, const MessageDef& def, KeyValues& values) {
    for (int k = 0; k < def.keyCount(); ++k) {
        const MsgKey& key = def.keys[static_cast<size_t>(k)];
        const QString name = QString::fromLatin1(key.name);
        if (key.kind == MsgKeyKind::Text) {
            auto v = msg.getText(name);
            if (!v) return false;
            values.texts[static_cast<size_t>(k)] = std::move(*v);
        } else {
            const auto v = msg.getInt64(name);
            if (!v) return false;
            values.integers[static_cast<size_t>(k)] = *v;
        }
    }
    return true;
}

}  // namespace zindo::protocol
