// "App", the object every game script gets from the host: the driver's name, title and
// command-line parameters, the exit request, the script timer, a message box and a beep. The
// host implements AppHost; the object lives as long as the script engine that holds it.
// Script thread only.
#pragma once

#include <QStringList>

#include "script/member_table.h"

namespace zindo::script {

class AppHost {
public:
    virtual ~AppHost() = default;
    virtual QString ExeName() const = 0;
    virtual QString Title() const = 0;
    virtual QStringList Params() const = 0;   // the command-line parameters, first one at 0
    virtual void RequestExit() = 0;           // the driver quits at the next script-timer tick
    virtual void SetScriptTimer(int enab) = 0;
    virtual void DebugMsg(const QString& msg) = 0;
    virtual void DebugBeep() = 0;
};

class TpsvAppHelper : public TableObject<TpsvAppHelper> {
public:
    explicit TpsvAppHelper(AppHost& host) : host_(host) {}
    static const MemberTable<TpsvAppHelper>& Table();
    QString TypeName() const override { return QStringLiteral("TpsvAppHelper"); }

private:
    AppHost& host_;
};

}  // namespace zindo::script
