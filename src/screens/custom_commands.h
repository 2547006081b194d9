// The custom command language of a screen window: one JSON object whose integer "FN" selects
// a function and whose other keys, mostly two capital letters, are its parameters.
// kCustomCommands lists every function once, with what it does, the keys it reads (name and
// kind) and its scope: a screen function acts on the screen the command is sent to, a driver
// function on the driver's shared parts, once whichever screen the command names.
// ReadCustomCommand reads a command by its entry's schema into one value, once; running it
// needs no further reading. Texts that are not a JSON object, have no integer "FN" in the range
// of an int, or name a function not in the list read as nothing. The table is constant (any
// thread may read it); running a command is window thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/custom_command.h"

namespace zindo::common {
class JsonValue;
}
namespace zindo::context {
class DriverContext;
}

namespace zindo::screens {

class TVLCForm;

// The parameters of one command as its function reads them: an integer is 0 when the key is
// missing (a value beyond the range of an int is held at its end), a text is empty and a number
// (with fraction) 0; has() tells a present key from a missing one.
using CustomArgs = protocol::CustomCommand;

using CustomFunction = void (*)(TVLCForm& screen, const CustomArgs& args);
using DriverCustomFunction = void (*)(context::DriverContext& ctx, const CustomArgs& args);

struct CustomCommandDef {
    int fn;
    const char* what;  // what it does, for readers and test names
    protocol::CustomScope scope;
    protocol::CustomKeys keys;    // what the function reads
    CustomFunction run;           // Screen scope
    DriverCustomFunction runOnDriver;  // Driver scope
};

// Every function, in number order.
std::span<const CustomCommandDef> CustomCommands();
// The entry of a function number, or nullptr for a number outside the language.
const CustomCommandDef* FindCustomCommand(int fn);

// Reads one command from a parsed JSON object (text: the whole command text); nullopt when it
// names no function of the language.
std::optional<protocol::CustomCommand> ReadCustomCommand(const common::JsonValue& msg, const QString& text);
// Reads one command text (a JSON object) as above.
std::optional<protocol::CustomCommand> ReadCustomCommand(const QString& text);

// Runs a command's function: a screen function on screen, a driver function on its context.
void RunCustomCommand(TVLCForm& screen, const protocol::CustomCommand& command);
// Runs a driver function; a screen function is not run (false).
bool RunDriverCommand(context::DriverContext& ctx, const protocol::CustomCommand& command);

}  // namespace zindo::screens
