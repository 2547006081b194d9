// Feeds arbitrary bytes, read as UTF-8 the way the driver reads command texts, to the lenient
// JSON reader and the comma-text splitter; every lookup on what they return must be safe.
#include <cstddef>
#include <cstdint>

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
    return 0;
}
