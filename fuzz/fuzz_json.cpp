// Feeds arbitrary bytes, read as UTF-8 the way the driver reads command texts, to the lenient
// JSON reader and the comma-text splitter; every lookup on what they return must be safe.
// The bytes are also written into a command the way the server quotes a text (inner double
// quotes doubled) and must read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/commatext.h"
#include "common/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (auto v = zindo::common::parseLenientJson(text)) {
        (void)v->getInt64(QStringLiteral("mt"));
        (void)v->getInt(QStringLiteral("SN"));
        (void)v->getText(QStringLiteral("play"));
        for (const auto& m : v->members()) {
            (void)m.second.asText();
            (void)m.second.asInt64();
            (void)m.second.asDouble();
        }
    }
    (void)zindo::common::SplitCommaText(text);

    // Backslashes start escapes in the reader and the server leaves them alone, so only texts
    // without one make the trip unchanged.
    if (!text.contains(u'\\')) {
        QString quoted = text;
        quoted.replace(u'"', QStringLiteral("\"\""));
        const auto cmd = zindo::common::parseLenientJson(QStringLiteral("{\"mt\":202,\"c\":\"") + quoted + QStringLiteral("\"}"));
        if (!cmd || cmd->getText(QStringLiteral("c")) != text) std::abort();
    }
    return 0;
}
