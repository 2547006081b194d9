// The custom command language of a screen window: one JSON object whose integer "FN" selects
// a function and whose other keys, mostly two capital letters, are its parameters.
// kCustomCommands lists every function once, with what it does; RunCustomCommand reads a text
// and runs its function on a screen. Texts that are not a JSON object, have no integer "FN" in
// the range of an int, or name a function not in the list do nothing. The table is constant
// (any thread may read it); running a command is window thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

namespace zindo::common {
class JsonValue;
}

namespace zindo::screens {

class TVLCForm;

// The parameters of one command as its function reads them: an integer is 0 when the key is
// missing (a value beyond the range of an int is held at its end), a text is empty and a number
// (with fraction) 0; has() tells a present key from a missing one.
class CustomArgs {
public:
    CustomArgs(const common::JsonValue& msg, const QString& text) : msg_(msg), text_(text) {}
    bool has(const char* key) const;
    int integer(const char* key) const;
    QString text(const char* key) const;
    double number(const char* key) const;
    // A colour (COLORREF 0x00BBGGRR): the low 24 bits of the integer.
    uint32_t colour(const char* key) const;
    // The whole command text (external programs read it all).
    const QString& wholeText() const { return text_; }

private:
    const common::JsonValue& msg_;
    const QString& text_;
};

using CustomFunction = void (*)(TVLCForm& screen, const CustomArgs& args);

struct CustomCommandDef {
    int fn;
    const char* what;  // what it does, for readers and test names
    CustomFunction run;
};

// Every function, in number order.
std::span<const CustomCommandDef> CustomCommands();
// The entry of a function number, or nullptr for a number outside the language.
const CustomCommandDef* FindCustomCommand(int fn);

// Reads one command text and runs its function on screen. False when nothing ran.
bool RunCustomCommand(TVLCForm& screen, const QString& text);

}  // namespace zindo::screens
