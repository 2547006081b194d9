#include "script/active_script_form.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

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
      catalog_([this](const std::function<bool()>& done) { waitForOtherProgram(done); }) {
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

void TActiveScriptForm::DebugMsg(const QString& msg) {
    common::LogLine(QStringLiteral("Script message: ") + msg);
    if (HasDisplay()) QMessageBox::information(nullptr, Title(), msg);
}

void TActiveScriptForm::DebugBeep() { QApplication::beep(); }

// While the script waits for another program, the driver's events keep flowing; the time the
// wait takes does not count against the script's time limit.
void TActiveScriptForm::waitForOtherProgram(const std::function<bool()>& done) {
    if (vbScript) vbScript->PauseLimits(true);
    WaitWithEvents(done);
    if (vbScript) vbScript->PauseLimits(false);
}

bool TActiveScriptForm::StartScript(const QString& fname) {
    const std::optional<QString> text = common::ReadTextFile(fname);
    if (!text) {
        common::LogLine(QStringLiteral("Script cannot be read: ") + fname);
        return false;
    }
    const QString joined = common::SplitTextLines(*text).join(u'\n');
    if (joined.size() <= 10) return false;
    vbScript = CreateScriptEngine(language_, catalog_, env_.clock, env_.limits);
    if (!vbScript) {
        common::LogLine(QStringLiteral("Script language not available: ") + language_);
        return false;
    }
    vbScript->AddNamedItem(QStringLiteral("App"), std::make_shared<TpsvAppHelper>(*this));
    ++depth_;
    try {
        vbScript->Execute(joined, fname);
    } catch (const ScriptError& e) {
        logError(e);  // the engine's own report; the script still gets its calls
        if (e.kind == ScriptError::Kind::Stopped) {
            afterCall();
            return false;
        }
    }
    ScriptRunning = true;
    const bool started = callEntry(QStringLiteral("StartUp"), {});
    afterCall();
    if (joined.contains(QStringLiteral("TimerSecond"))) scrTimer->start(kTimerInterval_ms);
    return started;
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
    try {
        vbScript->Call(name, args);
        return true;
    } catch (const ScriptError& e) {
        logError(e);
        // A script stopped by a limit ends: nothing of it runs again.
        if (e.kind == ScriptError::Kind::Stopped) {
            ScriptRunning = false;
            scrTimer->stop();
        }
        return false;
    }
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
    ++depth_;
    const bool ok = callEntry(QStringLiteral("TimerSecond"), {});
    afterCall();
    // An error ends the driver; a script stopped by its limits only ends itself.
    if (!ok && ScriptRunning) {
        scrTimer->stop();
        if (env_.terminate) env_.terminate();
    }
}

void TActiveScriptForm::Retire() {
    retired_ = true;
    if (depth_ == 0) deleteLater();
}

}  // namespace zindo::script
