// The WScript object of zindo-script: Echo, Arguments, Quit, Sleep, ScriptName,
// ScriptFullName, StdOut.Write. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "vbscript/object.h"

namespace zindo::script_runner {

// Thrown by WScript.Quit to end the run with an exit code.
struct QuitRequest {
    int code;
};

class WScriptObject : public vbscript::Object {
public:
    WScriptObject(std::string fullName, std::vector<std::string> args);
    std::string typeName() const override { return "Object"; }
    vbscript::Value invoke(std::string_view name, vbscript::CallKind kind, std::vector<vbscript::Value>& args) override;

private:
    std::string fullName_;
    std::shared_ptr<vbscript::Object> arguments_;
    std::shared_ptr<vbscript::Object> stdout_;
};

}  // namespace zindo::script_runner
