// A custom screen command as a value: the function number "FN", whether it acts on one screen
// or on the whole driver, and its keys read once, by the schema its entry in the custom command
// table gives (names and kinds). A type-301 text is read into one CustomCommand where it comes
// in; every screen it goes to gets that value. Values are plain data: any thread may read them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace zindo::common {
class JsonValue;
}

namespace zindo::protocol {

// How a key is read. A missing key reads as the kind's default: 0, an empty text, 0.0, black.
enum class CustomKeyKind : uint8_t {
    Integer,  // whole number; beyond an int it is held at the int's ends
    Text,     // a text (a number as its decimal text)
    Number,   // a number with fraction; not finite reads as 0
    Colour,   // COLORREF 0x00BBGGRR: the low 24 bits of the integer
};

// Where a command acts: on the screen it is sent to (each screen for screen 99), or once on the
// driver's shared parts (the DirectOutput link, every screen's volume, label defaults, ...)
// whichever screen it names.
enum class CustomScope : uint8_t { Screen, Driver };

struct CustomKey {
    const char* name = nullptr;  // nullptr: no key
    CustomKeyKind kind = CustomKeyKind::Integer;
};

constexpr int kMaxCustomKeys = 8;  // FN 16 reads the most
using CustomKeys = std::array<CustomKey, kMaxCustomKeys>;

// "FN" of a command: a whole number written as one, within an int. A text, a fraction or a
// number beyond an int names no function (nullopt).
std::optional<int> ReadCustomFn(const common::JsonValue& msg);

class CustomCommand {
public:
    // Reads the keys of a schema from a parsed command; text is the whole command text.
    CustomCommand(const common::JsonValue& msg, QString text, int fn, CustomScope scope, const CustomKeys& keys);

    int fn() const { return fn_; }
    CustomScope scope() const { return scope_; }

    // The keys' values; a key must be one of the schema's, read as the schema's kind.
    bool has(const char* key) const;
    int integer(const char* key) const;
    const QString& text(const char* key) const;
    double number(const char* key) const;
    uint32_t colour(const char* key) const;
    // The whole command text (external programs read it all).
    const QString& wholeText() const { return text_; }

private:
    struct Value {
        bool present = false;
        int64_t integer = 0;  // Integer and Colour
        double number = 0.0;
        QString text;
    };
    // The slot of a key of the schema read as kind, or -1.
    int slot(const char* key, CustomKeyKind kind) const;

    int fn_ = 0;
    CustomScope scope_ = CustomScope::Screen;
    const CustomKeys* keys_ = nullptr;  // constant data of the command table
    std::array<Value, kMaxCustomKeys> values_{};
    QString text_;
};

}  // namespace zindo::protocol
