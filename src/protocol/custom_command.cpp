/*
 * Reads a command's keys once into slots indexed like its schema array, which ends at the first
 * nameless entry, then answers typed lookups by finding the key's name in the schema. An
 * undeclared key, or a kind other than the declared one, asserts in debug builds and returns the
 * kind's default otherwise; a declared key absent from the JSON keeps its zero or empty value.
 */
#include "protocol/custom_command.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/json.h"

namespace zindo::protocol {

namespace {

// A lasting empty text, since text() returns a reference even when the key is not found.
const QString kNoText;

}  // namespace

std::optional<int> ReadCustomFn(const common::JsonValue& msg) {
    const common::JsonValue* fn = msg.find(QStringLiteral("FN"));
    if (!fn || fn->kind() != common::JsonValue::Kind::Integer) return std::nullopt;
    const int64_t number = fn->asInt64();
    // Checked before narrowing, so an FN of 3000000000 names no function instead of wrapping.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(number);
}

CustomCommand::CustomCommand(const common::JsonValue& msg, QString text, int fn, CustomScope scope, const CustomKeys& keys)
    : fn_(fn), scope_(scope), keys_(&keys), text_(std::move(text)) {
    for (size_t k = 0; k < keys.size() && keys[k].name; ++k) {
        const common::JsonValue* v = msg.find(QLatin1String(keys[k].name));
        if (!v) continue;
        Value& out = values_[k];
        out.present = true;
        switch (keys[k].kind) {
        case CustomKeyKind::Integer:
        case CustomKeyKind::Colour: out.integer = v->asInt64(); break;
        case CustomKeyKind::Text: out.text = v->asText(); break;
        case CustomKeyKind::Number: {
            const double d = v->asDouble();
            // NaN or infinity is stored as 0.0.
            out.number = std::isfinite(d) ? d : 0.0;
            break;
        }
        }
    }
}

int CustomCommand::slot(const char* key, CustomKeyKind kind) const {
    for (size_t k = 0; k < keys_->size() && (*keys_)[k].name; ++k) {
        if (std::strcmp((*keys_)[k].name, key) != 0) continue;
        // A function reads its keys as its entry declares them.
        Q_ASSERT((*keys_)[k].kind == kind);
        return (*keys_)[k].kind == kind ? static_cast<int>(k) : -1;
    }
    Q_ASSERT_X(false, "CustomCommand", "a key its entry does not declare");
    return -1;
}

bool CustomCommand::has(const char* key) const {
    // Only presence is reported; the key's kind is not checked here.
    for (size_t k = 0; k < keys_->size() && (*keys_)[k].name; ++k)
        if (std::strcmp((*keys_)[k].name, key) == 0) return values_[k].present;
    Q_ASSERT_X(false, "CustomCommand", "a key its entry does not declare");
    return false;
}

int CustomCommand::integer(const char* key) const {
    const int k = slot(key, CustomKeyKind::Integer);
    if (k < 0) return 0;
    // Stored as int64 and held at the int's ends here, so 3000000000 reads as 2147483647.
    return static_cast<int>(std::clamp<int64_t>(values_[static_cast<size_t>(k)].integer, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

const QString& CustomCommand::text(const char* key) const {
    const int k = slot(key, CustomKeyKind::Text);
    return k < 0 ? kNoText : values_[static_cast<size_t>(k)].text;
}

double CustomCommand::number(const char* key) const {
    const int k = slot(key, CustomKeyKind::Number);
    return k < 0 ? 0.0 : values_[static_cast<size_t>(k)].number;
}

uint32_t CustomCommand::colour(const char* key) const {
    const int k = slot(key, CustomKeyKind::Colour);
    // Only the low 24 bits are kept: 0x12345678 reads as 0x345678, and -1 as 0xFFFFFF.
    return k < 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(values_[static_cast<size_t>(k)].integer) & 0xFFFFFFu);
}

}  // namespace zindo::protocol
