// The scripting engine the host drives, whatever the language: add named objects, run a text,
// call a function of the script by name with arguments. One engine per script; every call on
// the thread that made it. Engines stop a run that goes past the limits (time, memory) with a
// ScriptError of kind Stopped.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

#include "common/script_limits.h"
#include "script/host_object.h"

namespace zindo::common {
class Clock;
}

namespace zindo::script {

class ObjectCatalog;

struct ScriptError {
    enum class Kind {
        Syntax,        // the text does not parse; nothing ran
        NotFound,      // no function of that name
        Exception,     // the script raised an error
        TypeMismatch,  // an argument the function cannot take (argIndex counts from the last)
        Stopped,       // a limit stopped the run
    };
    Kind kind = Kind::Exception;
    QString description;
    int line = 0;  // 1-based; 0 when unknown
    int column = 0;
    int argIndex = -1;
};

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;

    virtual QString Language() const = 0;
    // Publishes an object to the script under a global name ("App").
    virtual void AddNamedItem(const QString& name, HostObjectPtr object) = 0;
    // Runs the script's top-level code. Throws ScriptError.
    virtual void Execute(const QString& text, const QString& fileName) = 0;
    virtual bool HasFunction(const QString& name) const = 0;
    // Calls a function (or sub) of the script. Throws ScriptError.
    virtual QVariant Call(const QString& name, const QVariantList& args) = 0;
    // While paused (a message box, a wait for another program) the time limit does not run.
    virtual void PauseLimits(bool paused) = 0;
    // Stops the script's run in progress at its next step (the call ends with a Stopped
    // error); later calls run as usual.
    virtual void Interrupt() = 0;
};

// "JScript" or "VBScript" (any letter case); null for another language. Scripts read the time
// through clock; limits bound each load and call.
std::unique_ptr<ScriptEngine> CreateScriptEngine(const QString& language, ObjectCatalog& catalog, common::Clock& clock,
                                                 common::ScriptLimits limits = {});

}  // namespace zindo::script
