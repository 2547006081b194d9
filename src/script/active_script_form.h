// The game script host: a hidden form that runs one game script (JScript or VBScript), gives it
// "App", and calls its entry points: "StartUp" once, "TimerSecond" on the one-second script
// timer, "GetEvent" for every table data report, "ZNDMsg" for script messages and "ZnDClose" at
// the end. Errors of the script are written to the line log and never leave the host, except
// in "TimerSecond", where an error ends the driver. A call into the script that is still running
// (its object call waits on another program with events flowing) is never re-entered: events
// and messages that arrive meanwhile are handed over in order when it returns. GUI thread only;
// owns the engine, the object catalog and the timer.
#pragma once

#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "script/app_object.h"
#include "script/object_catalog.h"
#include "script/script_engine.h"

class QPlainTextEdit;
class QPushButton;

namespace zindo::script {

struct ScriptHostEnvironment {
    common::Clock& clock;
    QStringList params;               // the driver's command-line parameters
    std::function<void()> terminate;  // asks the application to end
    ScriptLimits limits;
};

class TActiveScriptForm : public QWidget, public AppHost {
    Q_OBJECT
public:
    explicit TActiveScriptForm(ScriptHostEnvironment env, QWidget* parent = nullptr);
    ~TActiveScriptForm() override;

    // The engine's language, "VBScript" (the default) or "JScript".
    void setLanguage(const QString& language) { language_ = language; }
    const QString& language() const { return language_; }

    // Loads and runs the script file; false when it could not be read or run (logged).
    bool StartScript(const QString& fname);
    void SendEvent(QChar eType, int eIndex, int eValue);
    void SendMsg(const QString& msg);
    void EndScript();
    void SetScriptTimer(int enab) override;
    void scrTimerTimer();

    bool ScriptRunning = false;
    bool timerActive() const;
    bool exitRequested() const { return exitRequest_; }
    // True while a call into the script has not returned.
    bool busy() const { return depth_ > 0; }

    // The objects scripts may create; a host adds its own ProgIDs here before StartScript.
    ObjectCatalog& catalog() { return catalog_; }

    // Ends the host: it deletes itself once no call into the script is in flight.
    void Retire();

    // AppHost
    QString ExeName() const override;
    QString Title() const override;
    QStringList Params() const override { return env_.params; }
    void RequestExit() override { exitRequest_ = true; }
    void DebugMsg(const QString& msg) override;
    void DebugBeep() override;

private:
    // Runs a call into the script now, or queues it while another one is in flight.
    void whenIdle(std::function<void()> work);
    // Calls an entry point; script errors are logged. Returns false on error.
    bool callEntry(const QString& name, const QVariantList& args);
    void afterCall();
    void logError(const ScriptError& e) const;
    void waitForOtherProgram(const std::function<bool()>& done);

    ScriptHostEnvironment env_;
    QString language_ = QStringLiteral("VBScript");
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    std::unique_ptr<common::Timer> scrTimer;
    ObjectCatalog catalog_;
    std::unique_ptr<ScriptEngine> vbScript;  // the engine, whatever its language
    bool exitRequest_ = false;
    bool retired_ = false;
    int depth_ = 0;
    std::deque<std::function<void()>> pending_;
};

}  // namespace zindo::script
