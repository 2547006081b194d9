#include "script/active_script_form.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "common/line_log.h"
#include "common/textfile.h"

namespace zindo::script {

namespace {

constexpr int kTimerInterval_ms = 1000;

// A display where a modal box can be seen; the offscreen and minimal platforms have none.
bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

}  // namespace

TActiveScriptForm::TActiveScriptForm(ScriptHostEnvironment env, QWidget* parent)
    : QWidget(parent, Qt::Window),
      env_(std::move(env)),
      catalog_([this](const std::function<bool()>& done) { waitForOtherProgram(done); }),
      budget_(env_.limits.budgetWindow_ms, env_.limits.budget_ms) {
    setWindowTitle(QStringLiteral("ActiveScriptForm"));
    resize(542, 279);
    Memo1 = new QPlainTextEdit(QStringLiteral("Script Log"), this);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    scrTimer = env_.clock.createTimer([this] { scrTimerTimer(); });
    scrTimer->setInterval(kTimerInterval_ms);
}

TActiveScriptForm::~TActiveScriptForm() = default;

bool TActiveScriptForm::timerActive() const { return scrTimer->isActive(); }

QString TActiveScriptForm::ExeName() const { return QCoreApplication::applicationFilePath(); }

QString TActiveScriptForm::Title() const { return QGuiApplication::applicationDisplayName(); }

// The box waits for a click: that time is not the script's.
void TActiveScriptForm::DebugMsg(const QString& msg) {
    common::LogLine(QStringLiteral("Script message: ") + msg);
    if (HasDisplay()) whilePaused([&] { QMessageBox::information(nullptr, Title(), msg); });
}

void TActiveScriptForm::DebugBeep() { QApplication::beep(); }

void TActiveScriptForm::whilePaused(const std::function<void()>& work) {
    if (vbScript) vbScript->PauseLimits(true);
    const int64_t start_ms = env_.clock.monotonicMs();
    work();
    paused_ms_ += env_.clock.monotonicMs() - start_ms;
    if (vbScript) vbScript->PauseLimits(false);
}

// While the script waits for another program, the driver's events keep flowing; the time the
// wait takes does not count against the script's limits. A retired host waits no more: the
// game (or the driver) is ending, and the call is stopped when the object returns to it.
void TActiveScriptForm::waitForOtherProgram(const std::function<bool()>& done) {
    if (retired_) {
        if (vbScript) vbScript->Interrupt();
        return;
    }
    whilePaused([&] { WaitWithEvents([&] { return retired_ || done(); }); });
}

bool TActiveScriptForm::StartScript(const QString& fname) {
    ++depth_;
    const bool started = startNow(fname);
    afterCall();
    return started;
}

void TActiveScriptForm::StartScriptSoon(const QString& fname) {
    ++depth_;  // events and messages wait behind the start
    QTimer::singleShot(0, this, [this, fname] {
        if (!retired_) startNow(fname);
        afterCall();
    });
}

bool TActiveScriptForm::startNow(const QString& fname) {
    const std::optional<QString> text = common::ReadTextFile(fname);
    if (!text) {
        common::LogLine(QStringLiteral("Script cannot be read: ") + fname);
        return false;
    }
    const QString joined = common::SplitTextLines(*text).join(u'\n');
    if (joined.size() <= 10) return false;
    scrTimer->stop();  // a script loaded again starts afresh
    loaded_ = false;
    vbScript = CreateScriptEngine(language_, catalog_, env_.clock, env_.limits.run);
    if (!vbScript) {
        common::LogLine(QStringLiteral("Script language not available: ") + language_);
        return false;
    }
    vbScript->AddNamedItem(QStringLiteral("App"), std::make_shared<TpsvAppHelper>(*this));
    if (!runText(joined, fname)) return false;
    ScriptRunning = true;
    const bool started = callEntry(QStringLiteral("StartUp"), {});
    if (started && loaded_ && ScriptRunning && joined.contains(QStringLiteral("TimerSecond"))) scrTimer->start(kTimerInterval_ms);
    return started;
}

bool TActiveScriptForm::runText(const QString& text, const QString& fname) {
    const int64_t start_ms = env_.clock.monotonicMs();
    paused_ms_ = 0;
    try {
        vbScript->Execute(text, fname);
        loaded_ = true;
    } catch (const ScriptError& e) {
        logError(e);  // the engine's own report; the script still gets its calls
        if (e.kind == ScriptError::Kind::Stopped) return false;
        loaded_ = e.kind != ScriptError::Kind::Syntax;
    }
    chargeCall(start_ms);
    return true;
}

void TActiveScriptForm::logError(const ScriptError& e) const {
    QString line;
    switch (e.kind) {
    case ScriptError::Kind::NotFound:
        line = QStringLiteral("Script method not found: ") + e.description;
        break;
    case ScriptError::Kind::Stopped:
        line = QStringLiteral("Script stopped: ") + e.description;
        break;
    case ScriptError::Kind::TypeMismatch:
        line = QStringLiteral("Type mismatch on argument index %1 (Note: 0 is the last argument)").arg(e.argIndex);
        break;
    default:
        line = QStringLiteral("VBScript Error: ") + e.description;
        if (e.line > 0) line += QStringLiteral(" (line %1)").arg(e.line);
        break;
    }
    common::LogLine(line);
}

bool TActiveScriptForm::callEntry(const QString& name, const QVariantList& args) {
    if (!vbScript) return false;
    const int64_t start_ms = env_.clock.monotonicMs();
    paused_ms_ = 0;
    bool ok = true;
    try {
        vbScript->Call(name, args);
    } catch (const ScriptError& e) {
        ok = false;
        // Stopped because the game ended during a wait: "ZnDClose" may still follow.
        if (retired_ && e.kind == ScriptError::Kind::Stopped) {
            common::LogLine(QStringLiteral("Script stopped: the game ended while it waited"));
            return false;
        }
        logError(e);
        // A script stopped by a limit ends: nothing of it runs again.
        if (e.kind == ScriptError::Kind::Stopped) {
            ScriptRunning = false;
            scrTimer->stop();
        }
    }
    chargeCall(start_ms);
    return ok && ScriptRunning;
}

void TActiveScriptForm::chargeCall(int64_t start_ms) {
    const int64_t end_ms = env_.clock.monotonicMs();
    budget_.Add(end_ms, end_ms - start_ms - paused_ms_);
    if (ScriptRunning && budget_.Exhausted(end_ms))
        stopScript(QStringLiteral("it used more than %1 ms of the last %2 ms").arg(budget_.budget_ms()).arg(budget_.window_ms()));
}

void TActiveScriptForm::stopScript(const QString& why) {
    common::LogLine(QStringLiteral("Script stopped: ") + why);
    ScriptRunning = false;
    scrTimer->stop();
}

void TActiveScriptForm::afterCall() {
    if (--depth_ > 0) return;
    while (!pending_.empty() && depth_ == 0) {
        std::function<void()> work = std::move(pending_.front());
        pending_.pop_front();
        work();
    }
    if (retired_ && depth_ == 0) deleteLater();
}

void TActiveScriptForm::whenIdle(std::function<void()> work) {
    if (depth_ > 0) {
        pending_.push_back(std::move(work));
        return;
    }
    work();
}

void TActiveScriptForm::SendEvent(QChar eType, int eIndex, int eValue) {
    whenIdle([this, eType, eIndex, eValue] {
        if (!ScriptRunning) return;
        ++depth_;
        callEntry(QStringLiteral("GetEvent"), {QString(eType), eIndex, eValue});
        afterCall();
    });
}

void TActiveScriptForm::SendMsg(const QString& msg) {
    whenIdle([this, msg] {
        if (!ScriptRunning) return;
        ++depth_;
        callEntry(QStringLiteral("ZNDMsg"), {msg});
        afterCall();
    });
}

void TActiveScriptForm::EndScript() {
    scrTimer->stop();
    whenIdle([this] {
        if (!ScriptRunning) return;
        ++depth_;
        callEntry(QStringLiteral("ZnDClose"), {});
        afterCall();
    });
}

void TActiveScriptForm::SetScriptTimer(int enab) {
    if (enab == 1) scrTimer->start(kTimerInterval_ms);
    else scrTimer->stop();
}

// A tick while a call into the script is in flight is skipped.
void TActiveScriptForm::scrTimerTimer() {
    if (depth_ > 0) return;
    if (!ScriptRunning) {
        scrTimer->stop();
        return;
    }
    if (exitRequest_) {
        vbScript.reset();
        scrTimer->stop();
        ScriptRunning = false;
        if (env_.terminate) env_.terminate();
        return;
    }
    // A script without the entry point (a mention of the name, "App.SetScriptTimer 1" for
    // "App.KillZND") only keeps the timer for the exit request.
    if (!vbScript->HasFunction(QStringLiteral("TimerSecond"))) return;
    ++depth_;
    const bool ok = callEntry(QStringLiteral("TimerSecond"), {});
    afterCall();
    // An error ends the driver; a script stopped by its limits, or by the game's end while it
    // waited, only ends itself.
    if (!ok && ScriptRunning && !retired_) {
        scrTimer->stop();
        if (env_.terminate) env_.terminate();
    }
}

void TActiveScriptForm::Retire() {
    retired_ = true;
    if (depth_ == 0) {
        deleteLater();
        return;
    }
    // A call in flight waits no more and ends at its next step.
    if (vbScript) vbScript->Interrupt();
}

}  // namespace zindo::script
