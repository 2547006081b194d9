/*
 * Forwards the embedding API to one Interpreter that the engine owns. The constructor adds a
 * factory for the built-in ProgIDs. Load and call run inside an Interpreter::Run scope, and both
 * turn a thrown ScriptError into an ErrorInfo instead of letting it reach the host. Any other
 * std::exception from a run is reported as error 7, out of memory.
 */
#include "vbscript/engine.h"

#include "vbscript/dictionary.h"
#include "vbscript/parser.h"
#include "vbscript/regexp.h"

namespace zindo::vbscript {

namespace {

// Copies only the fields the host sees; helpFile, helpContext and fatal are left behind.
ErrorInfo toInfo(const ScriptError& e) {
    return ErrorInfo{e.number, e.description, e.source, e.line, e.column};
}

}  // namespace

std::string ErrorInfo::message() const {
    return description + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

Engine::Engine(common::Clock& clock) : in_(std::make_unique<Interpreter>(clock)) {
    auto meter = in_->meter();
    // The factory captures the interpreter's meter, so dictionaries and regular expressions made
    // by CreateObject count against the same memory limit as the script's own strings and arrays.
    // It matches lower-case ProgIDs only.
    in_->addFactory([meter](const std::string& progId) -> std::shared_ptr<Object> {
        if (progId == "scripting.dictionary") return std::make_shared<Dictionary>(meter);
        if (progId == "vbscript.regexp") return MakeRegExp(meter);
        return nullptr;
    });
}

Engine::~Engine() = default;

common::ScriptLimits& Engine::limits() { return in_->limits; }

void Engine::addObject(const std::string& name, std::shared_ptr<Object> object) {
    in_->addGlobalObject(name, std::move(object));
}

void Engine::addObjectFactory(ObjectFactory factory) { in_->addFactory(std::move(factory)); }

void Engine::setMessageHandler(std::function<void(const std::string&)> handler) {
    in_->onMessage = std::move(handler);
}

std::optional<ErrorInfo> Engine::check(std::string_view text) {
    try {
        // A fresh Parser with no interpreter behind it: nothing is declared or run, so check
        // leaves every engine as it was.
        Parser(text).parseProgram();
    } catch (const ScriptError& e) {
        return toInfo(e);
    }
    return std::nullopt;
}

std::optional<ErrorInfo> Engine::load(std::string_view text) {
    try {
        auto program = Parser(text).parseProgram();
        // The Run object lasts for the whole top-level run and ends when the block is left,
        // including by an exception.
        const Interpreter::Run run(*in_);
        in_->runGlobal(std::move(program));
    } catch (const ScriptError& e) {
        return toInfo(e);
    } catch (const std::exception&) {
        // bad_alloc or length_error from a container: the script asked for too much.
        return toInfo(ScriptError(kErrOutOfMemory));
    }
    return std::nullopt;
}

CallResult Engine::call(const std::string& name, std::vector<Value> args) {
    // A failed call leaves value default-constructed, so a caller should test ok() before reading
    // it.
    CallResult r;
    try {
        const Interpreter::Run run(*in_);
        r.value = in_->callByName(name, std::move(args));
    } catch (const ScriptError& e) {
        r.error = toInfo(e);
    } catch (const std::exception&) {
        r.error = toInfo(ScriptError(kErrOutOfMemory));
    }
    return r;
}

bool Engine::hasProcedure(const std::string& name) const { return in_->hasProc(name); }

void Engine::interrupt() { in_->interrupt(); }

void Engine::pauseLimits(bool paused) { in_->pauseLimits(paused); }

}  // namespace zindo::vbscript
