// The embedding API of the VBScript engine: a host loads a script text, adds its own objects
// (such as "App"), calls named subs and functions with arguments and gets the result or the
// script's error. Runs are bounded by common::ScriptLimits (defaults: 5 s and 200,000,000 steps
// per load or call, 200 nested calls or Execute/Eval, 4 MiB of native stack, 256 MiB of
// strings/arrays/containers alive) and 16 MiB per string.
//
// Threading: an Engine and every value it hands out belong to the thread that created it;
// nothing here is thread-safe. The engine owns the loaded code, the global variables and
// the objects scripts create; host objects are shared with it.
//
//   zindo::vbscript::Engine engine;
//   engine.addObject("App", app);
//   if (auto err = engine.load(text)) { log(err->message()); }
//   auto r = engine.call("GetEvent", {Value::str("D"), Value::lng(0), Value::lng(1)});
//   if (!r.ok()) log("VBScript Error: " + r.error->description);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "vbscript/error.h"
#include "vbscript/interpreter.h"
#include "vbscript/object.h"
#include "vbscript/value.h"

namespace zindo::vbscript {

// A script error as the host sees it.
struct ErrorInfo {
    int number = 0;
    std::string description;
    std::string source;  // "VBScript compilation error" or "VBScript runtime error"
    int line = 0;        // 1-based script line, 0 when not known
    int column = 0;      // 1-based
    // "Type mismatch (line 3, column 5)"
    std::string message() const;
};

struct CallResult {
    Value value;
    std::optional<ErrorInfo> error;
    bool ok() const { return !error.has_value(); }
};

class Engine {
public:
    // clock: read for Now/Timer and the time limit (tests pass a ManualClock).
    explicit Engine(common::Clock& clock = common::SystemClock());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Limits of every later load and call.
    common::ScriptLimits& limits();
    // Publishes a host object under a global name (case-insensitive).
    void addObject(const std::string& name, std::shared_ptr<Object> object);
    // Lets CreateObject make further ProgIDs; the factory gets the lower-case ProgID and
    // returns null for ProgIDs it does not know. "Scripting.Dictionary" is built in.
    void addObjectFactory(ObjectFactory factory);
    // Receives MsgBox and InputBox prompts (they answer OK and the default at once).
    void setMessageHandler(std::function<void(const std::string&)> handler);

    // Only parses: the first syntax error, or nothing.
    static std::optional<ErrorInfo> check(std::string_view text);
    // Parses and runs a script's top level; its procedures stay callable.
    std::optional<ErrorInfo> load(std::string_view text);
    // Calls a global Sub or Function by name; arguments go by value. A missing procedure is
    // error 35 "Sub or Function not defined".
    CallResult call(const std::string& name, std::vector<Value> args = {});
    bool hasProcedure(const std::string& name) const;
    // Ends the load or call in progress (from a host object's call, on the engine's thread):
    // the script cannot catch it, and the load or call returns the error.
    void interrupt();
    // For a host object's call that waits (a message box, another program): while paused the
    // clock time does not count against ScriptLimits::time_ms of the load or call in progress; pauses
    // nest, and each pause(true) needs its pause(false).
    void pauseLimits(bool paused);

private:
    std::unique_ptr<Interpreter> in_;
};

}  // namespace zindo::vbscript
