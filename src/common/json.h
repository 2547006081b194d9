// Lenient JSON reader for command texts, custom commands and label properties.
// Pure value code: any thread may use it; a JsonValue owns its children.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zindo::common {

class JsonValue {
public:
    enum class Kind { Null, Bool, Integer, Double, Text, Object, Array };

    JsonValue() = default;
    static JsonValue makeBool(bool b);
    static JsonValue makeInteger(int64_t i);
    static JsonValue makeDouble(double d);
    static JsonValue makeText(QString s);
    static JsonValue makeObject();
    static JsonValue makeArray();

    Kind kind() const { return kind_; }
    bool isObject() const { return kind_ == Kind::Object; }

    // Conversions follow the reader's lenient rules: numbers print as decimal text, a text
    // reads as an integer when it is one (else 0), true is 1.
    QString asText() const;
    int64_t asInt64() const;
    double asDouble() const;
    bool asBool() const;

    // Object members in text order; keys are case-sensitive. A later duplicate key replaces
    // the value of the earlier one.
    const JsonValue* find(const QString& key) const;
    bool has(const QString& key) const { return find(key) != nullptr; }
    // Typed lookups that tell a missing key (nullopt) from a present one.
    std::optional<int64_t> getInt64(const QString& key) const;
    std::optional<int32_t> getInt(const QString& key) const;  // low 32 bits, as a signed value
    std::optional<QString> getText(const QString& key) const;

    const std::vector<std::pair<QString, JsonValue>>& members() const { return members_; }
    const std::vector<JsonValue>& items() const { return items_; }

    void set(const QString& key, JsonValue v);
    void append(JsonValue v) { items_.push_back(std::move(v)); }

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    int64_t int_ = 0;
    double double_ = 0.0;
    QString text_;
    std::vector<std::pair<QString, JsonValue>> members_;
    std::vector<JsonValue> items_;
};

// Parses one lenient JSON text. Returns nullopt when the text is unreadable (syntax error,
// bad hex escape, nesting deeper than 256). Trailing blanks and comments are allowed.
std::optional<JsonValue> parseLenientJson(const QString& text);

}  // namespace zindo::common
