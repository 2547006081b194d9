// The WScript object of zindo-script for JScript files: Echo, Arguments, Quit, Sleep,
// ScriptName, ScriptFullName, StdOut.Write / WriteLine, on the host object model the JavaScript
// engine wraps. Quit records the exit code and asks the runner to stop the script. Main thread
// only.
#pragma once

#include <QStringList>
#include <functional>

#include "script/member_table.h"

namespace zindo::script_runner {

class JsWScriptObject : public script::TableObject<JsWScriptObject> {
public:
    // quit: stops the running script (the code is kept in quitCode()).
    JsWScriptObject(QString fullName, QStringList args, std::function<void()> quit);
    static const script::MemberTable<JsWScriptObject>& Table();
    QString TypeName() const override { return QStringLiteral("Object"); }

    bool quitRequested() const { return quitRequested_; }
    int quitCode() const { return quitCode_; }

private:
    QString fullName_;
    script::HostObjectPtr arguments_;
    script::HostObjectPtr stdout_;
    std::function<void()> quit_;
    bool quitRequested_ = false;
    int quitCode_ = 0;
};

// A value as Echo prints it.
QString EchoText(const QVariant& value);

}  // namespace zindo::script_runner
