/*
 * WScriptObject answers the script's calls on WScript by member name, compared in lower case, and
 * hands out two helper objects made once in its constructor: Arguments, over the command-line
 * words, and StdOut, which writes to standard output. Echo, StdOut and Quit all write to or flush
 * stdout, so a script's output keeps its order. Quit does not return: it throws QuitRequest, which
 * runVbs catches to turn its code into the exit status.
 */
#include "wscript_object.h"

#include "vbscript/coerce.h"
#include "vbscript/error.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace zindo::script_runner {

using vbscript::CallKind;
using vbscript::ScriptError;
using vbscript::Value;

namespace {

// WScript.Arguments: Count, Item(i) (the default), Length, For Each.
class ArgumentsObject : public vbscript::Object {
public:
    explicit ArgumentsObject(std::vector<std::string> args) : args_(std::move(args)) {}
    std::string typeName() const override { return "Object"; }
    bool hasDefault() const override { return true; }
    Value invoke(std::string_view name, CallKind, std::vector<Value>& args) override {
        if (name == "count" || name == "length") return Value::lng(static_cast<int32_t>(args_.size()));
        // An empty name is the default member, so Arguments(0) works like Arguments.Item(0);
        // indexes start at zero.
        if (name.empty() || name == "item") {
            if (args.size() != 1) throw ScriptError(vbscript::kErrWrongArgs);
            const long i = vbscript::ToLong(args[0]);
            // Negative or too large indexes raise a subscript error, e.g. with two words Item(2)
            // fails and Item(1) gives the second.
            if (i < 0 || static_cast<size_t>(i) >= args_.size()) throw ScriptError(vbscript::kErrSubscript);
            return Value::str(args_[i]);
        }
        throw ScriptError(vbscript::kErrNoProperty);
    }
    // For Each walks copies of the words in command-line order.
    std::vector<Value> enumerate() override {
        std::vector<Value> out;
        for (const auto& a : args_) out.push_back(Value::str(a));
        return out;
    }

private:
    std::vector<std::string> args_;
};

class StdOutObject : public vbscript::Object {
public:
    std::string typeName() const override { return "Object"; }
    Value invoke(std::string_view name, CallKind, std::vector<Value>& args) override {
        // Both take exactly one argument; WriteLine only adds the newline.
        if (name == "write" || name == "writeline") {
            if (args.size() != 1) throw ScriptError(vbscript::kErrWrongArgs);
            std::fputs(vbscript::ToStr(args[0]).c_str(), stdout);
            if (name == "writeline") std::fputc('\n', stdout);
            return Value();
        }
        throw ScriptError(vbscript::kErrNoProperty);
    }
};

// Only '/' separates folders, so "/a/b.vbs" gives "b.vbs" and a name without a slash comes back
// whole.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

WScriptObject::WScriptObject(std::string fullName, std::vector<std::string> args)
    : fullName_(std::move(fullName)), arguments_(std::make_shared<ArgumentsObject>(std::move(args))),
      stdout_(std::make_shared<StdOutObject>()) {}

Value WScriptObject::invoke(std::string_view name, CallKind, std::vector<Value>& args) {
    if (name == "echo") {
        std::string line;
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) line += ' ';
            // Arguments are joined by single spaces, and Null prints as the word "Null" rather
            // than through ToStr.
            line += args[i].isNull() ? "Null" : vbscript::ToStr(args[i]);
        }
        std::printf("%s\n", line.c_str());
        return Value();
    }
    if (name == "arguments") return Value::object(arguments_);
    if (name == "stdout") return Value::object(stdout_);
    if (name == "scriptname") return Value::str(baseName(fullName_));
    if (name == "scriptfullname") return Value::str(fullName_);
    if (name == "quit") {
        // Flushed before the throw so everything echoed so far is written before the run ends.
        std::fflush(stdout);
        // The exit code is the first argument as a Long, or 0 when Quit has none.
        throw QuitRequest{args.empty() ? 0 : static_cast<int>(vbscript::ToLong(args[0]))};
    }
    if (name == "sleep") {
        const long ms = args.empty() ? 0 : vbscript::ToLong(args[0]);
        // Zero, negative or missing times return at once.
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return Value();
    }
    throw ScriptError(vbscript::kErrNoProperty);
}

}  // namespace zindo::script_runner
