// The game script host: a hidden form that runs one game script (JScript or VBScript), gives it
// "App", and calls its entry points: "StartUp" once, "TimerSecond" on the one-second script
// timer, "GetEvent" for every table data report, "ZNDMsg" for script messages and "ZnDClose" at
// the end. Errors of the script are written to the line log and never leave the host, except
// in "TimerSecond", where an error ends the driver. The timer starts only for a script that
// loaded and whose "StartUp" returned without an error; a script without "TimerSecond" is not
// called on its ticks. A call into the script that is still running (its object call waits on
// another program with events flowing) is never re-entered: events and messages that arrive
// meanwhile are handed over in order when it returns. A script that takes more than its share
// of the window thread over time is stopped for the rest of the game; retiring the host gives
// up the waits of a call in flight and stops it. GUI thread only; owns the engine, the object
// catalog, the timer and the time budget.
#pragma once

#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "common/script_limits.h"
#include "script/app_object.h"
#include "script/object_catalog.h"
#include "script/script_engine.h"
#include "script/time_budget.h"

class QPlainTextEdit;
class QPushButton;

namespace zindo::script {

// The host's limits: those of each load and call, and the script's share of the window thread
// over time (at most budget_ms of every budgetWindow_ms; budget_ms 0: no share is kept).
struct ScriptHostLimits {
    common::ScriptLimits run;
    int64_t budgetWindow_ms = 10000;
    int64_t budget_ms = 5000;
};

struct ScriptHostEnvironment {
    common::Clock& clock;
    QStringList params;               // the driver's command-line parameters
    std::function<void()> terminate;  // asks the application to end
    ScriptHostLimits limits;
};

class TActiveScriptForm : public QWidget, public AppHost {
    Q_OBJECT
public:
    explicit TActiveScriptForm(ScriptHostEnvironment env, QWidget* parent = nullptr);
    ~TActiveScriptForm() override;

    // The engine's language, "VBScript" (the default) or "JScript".
    void setLanguage(const QString& language) { language_ = language; }
    const QString& language() const { return language_; }

    // Loads and runs the script file and calls "StartUp"; false when it could not be read or
    // run, or "StartUp" failed (logged).
    bool StartScript(const QString& fname);
    // The same from the event loop, after the caller's message has been answered: a
    // "StartUp" that waits on another program holds nobody's command. Events and messages
    // sent meanwhile reach the script after "StartUp", in order.
    void StartScriptSoon(const QString& fname);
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

    // Ends the host: a call in flight stops waiting for other programs and is stopped; the
    // host deletes itself once it has returned.
    void Retire();

    // AppHost
    QString ExeName() const override;
    QString Title() const override;
    QStringList Params() const override { return env_.params; }
    void RequestExit() override { exitRequest_ = true; }
    void DebugMsg(const QString& msg) override;
    void DebugBeep() override;

private:
    bool startNow(const QString& fname);
    // Runs a call into the script now, or queues it while another one is in flight.
    void whenIdle(std::function<void()> work);
    // Calls an entry point; script errors are logged. Returns false on error.
    bool callEntry(const QString& name, const QVariantList& args);
    // Runs the script's top-level code (loading); false when it stopped.
    bool runText(const QString& text, const QString& fname);
    // Accounts a call's script time and stops the script once its budget is spent.
    void chargeCall(int64_t start_ms);
    void stopScript(const QString& why);
    void afterCall();
    void logError(const ScriptError& e) const;
    void waitForOtherProgram(const std::function<bool()>& done);
    // Runs work with the script's limits paused: the time it takes is not the script's.
    void whilePaused(const std::function<void()>& work);

    ScriptHostEnvironment env_;
    QString language_ = QStringLiteral("VBScript");
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    std::unique_ptr<common::Timer> scrTimer;
    ObjectCatalog catalog_;
    std::unique_ptr<ScriptEngine> vbScript;  // the engine, whatever its language
    TimeBudget budget_;
    int64_t paused_ms_ = 0;   // time spent paused during the call in flight
    bool loaded_ = false;     // the text parsed and its top level ran
    bool exitRequest_ = false;
    bool retired_ = false;
    int depth_ = 0;
    std::deque<std::function<void()>> pending_;
};

}  // namespace zindo::script
