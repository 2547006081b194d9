/*
 * Runs the server's main window: it shows status, starts and stops the driver process, and talks
 * to the driver through named endpoints. FormCreate sets up the version label, the driver wait
 * limit, the senders and the server's own endpoint, whose text messages reach WMPipeMSG. The
 * driver's announcement there sets DriverStartedFlag and resumes the calls waiting through
 * WaitForDriver. Object counts from the bus service lead through ObjectLetGo to HandleLastRelease,
 * which withdraws the bus name, ends the driver and requests termination. Session end, close
 * requests and errors also end in Terminate.
 */
#include "player/server_window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

#include "common/clock.h"
#include "common/debug_trace.h"
#include "protocol/command.h"
#include "common/json.h"
#include "common/paths.h"
#include "definitions/game_definitions.h"
#include "platform/endpoint.h"

#ifndef ZINDO_VERSION_TEXT
// Without a version from the build, the label shows 0.0.0.
#define ZINDO_VERSION_TEXT "0.0.0"
#endif

namespace zindo::player {

using platform::EndpointClient;
using platform::EndpointExists;
using platform::EndpointServer;
using platform::MessageKind;
using platform::ReceivedMessage;

namespace {
// Time limit for each post to an endpoint.
constexpr int kPostTimeout_ms = 200;
// How long a --version probe of the driver may run before it is killed.
constexpr int kVersionProbe_ms = 5000;
// Short wait, after a kill, for the process to be reaped; also the interval between endpoint looks
// in KillDriver.
constexpr int kKillPoll_ms = 100;
// A server the bus starts while the previous one is still ending (its bus name already given
// up, its driver still being ended) finds the endpoint owned; it looks this often, this many
// times, for the previous one to let go: longer than that one's ending steps take.
constexpr int kPreviousServerPoll_ms = 50;
// 50 ms times 200 polls gives up to 10 s of waiting.
constexpr int kPreviousServerPolls = 200;
}  // namespace

TZNDMainForm::TZNDMainForm(common::Clock& clock, bool startedByAutomation, QWidget* parent)
    : QWidget(parent), StartedByAutomation(startedByAutomation), clock_(clock) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    LabelStat = new QLabel(this);
    Label1 = new QLabel(this);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(24);
    Label1->setFont(f);
    layout->addWidget(LabelStat);
    layout->addStretch(1);
    layout->addWidget(Label1, 0, Qt::AlignHCenter | Qt::AlignBottom);
    resize(400, 160);
}

TZNDMainForm::~TZNDMainForm() {
    // FormClose runs first (it runs only once), so the disconnect word is sent while the senders
    // still work; the senders stop last.
    FormClose();
    // FormDestroy: the driver window is asked to close; both senders stop their workers.
    if (platform::EndpointExists(srv_Title)) platform::EndpointClient(srv_Title).postClose(kPostTimeout_ms);
    if (driverProcess_ && driverProcess_->state() != QProcess::NotRunning) {
        // The driver we started ends on its own after the close request; it is not killed.
        driverProcess_->waitForFinished(kKillDriverWait_ms);
        // Only a driver still running after the wait is killed, and it then gets a short time to
        // be reaped.
        if (driverProcess_->state() != QProcess::NotRunning) driverProcess_->kill();
        driverProcess_->waitForFinished(kKillPoll_ms);
    }
    JsonSenderMain.Stop();
    JsonSenderMenu.Stop();
}

bool TZNDMainForm::FormCreate(QString* error) {
    PlayerPath = common::ExePath();
    QDir::setCurrent(PlayerPath);
    // Missing or non-numeric parts count as 0; for example, "2.5" gives 2.5.0 and "3" gives 3.0.0.
    const QStringList parts = QString::fromLatin1(ZINDO_VERSION_TEXT).split(u'.');
    auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    VersionString = QStringLiteral("%1.%2.%3").arg(part(0)).arg(part(1)).arg(part(2));
    Label1->setText(QStringLiteral("Zindo Player Version ") + VersionString);
    ScreenStatus.fill(0);
    bool waitOk = false;
    // A positive value of the environment variable replaces the driver wait, capped at
    // kWaitForDriver_ms. A zero, negative or unreadable value leaves the wait unchanged.
    const int wait_ms = qEnvironmentVariableIntValue(kDriverWaitEnv, &waitOk);
    if (waitOk && wait_ms > 0) waitForDriver_ms_ = std::min(wait_ms, kWaitForDriver_ms);
    JsonSenderMain.SetChannelNum(1);
    JsonSenderMenu.SetChannelNum(2);
    if (common::FileExistsCI(PlayerPath + QStringLiteral("SendDebugMsgs.txt"))) common::SetDebugTraceEnabled(true);
    driverClient_ = std::make_unique<platform::EndpointClient>(srv_Title);

    if (StartedByAutomation) {
        // Only a server started by the bus waits for a previous one to release the endpoint name.
        // If the name is still held after the last poll, listen below decides the outcome and may
        // fail with its reason.
        for (int i = 0; i < kPreviousServerPolls && platform::EndpointExists(kCaption); ++i) QThread::msleep(kPreviousServerPoll_ms);
    }
    endpoint_ = std::make_unique<platform::EndpointServer>(kCaption, [this](const platform::ReceivedMessage& m) { onEndpointMessage(m); });
    if (!endpoint_->listen(error)) return false;

    // The tray icon and its menu exist only where a system tray is available, so TrayIcon1 may
    // stay null.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        PopupMenu1 = new QMenu(this);
        PopupMenu1->addAction(QStringLiteral("Open"), this, [this] { TrayIcon1DblClick(); });
        PopupMenu1->addAction(QStringLiteral("Close App"), this, [this] { Terminate(); });
        TrayIcon1 = new QSystemTrayIcon(this);
        TrayIcon1->setToolTip(QStringLiteral("Zindo Player"));
        TrayIcon1->setContextMenu(PopupMenu1);
        connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick) TrayIcon1DblClick();
        });
        TrayIcon1->show();
    }
    return true;
}

void TZNDMainForm::TrayIcon1DblClick() {
    // The tray icon is hidden while the window is shown.
    if (TrayIcon1) TrayIcon1->hide();
    showNormal();
    raise();
    activateWindow();
}

void TZNDMainForm::Terminate() { emit terminateRequested(); }

QString TZNDMainForm::StatusText() const { return LabelStat->text(); }

// ---------------------------------------------------------------------------------------
// The driver

QString TZNDMainForm::DriverPath(const QString& exeName) const {
    // Tries the name as given and, for a name ending in .exe, also the name without it, first in
    // PlayerPath and then in the application folder; "drv.exe" tries drv.exe and drv in each. If
    // none is an executable file, the last name under PlayerPath is returned anyway.
    QStringList names = {exeName};
    if (exeName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) names << exeName.chopped(4);
    const QStringList folders = {PlayerPath, common::WithTrailingSlash(QCoreApplication::applicationDirPath())};
    for (const QString& folder : folders)
        for (const QString& name : names) {
            const QString path = common::ResolvePath(folder + name);
            if (QFileInfo(path).isFile() && QFileInfo(path).isExecutable()) return path;
        }
    return common::ResolvePath(PlayerPath + names.back());
}

int TZNDMainForm::DriverMajorVersion(const QString& exeName) {
    // The major version is cached by path and modification time, so a replaced driver is probed
    // again. It is 0 when there is no file, the probe times out, or the output has no version;
    // output "driver 4.12" gives 4.
    const QString path = DriverPath(exeName);
    const QFileInfo fi(path);
    if (!fi.isFile()) return 0;
    const qint64 mtime = fi.lastModified().toMSecsSinceEpoch();
    auto it = versions_.find(path);
    if (it != versions_.end() && it->second.mtime_ms == mtime) return it->second.major;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    // A null standard input keeps the probe from waiting for input.
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(path, {QStringLiteral("--version")});
    int major = 0;
    if (probe.waitForFinished(kVersionProbe_ms)) {
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        const auto m = QRegularExpression(QStringLiteral("(\\d+)\\.\\d+")).match(out);
        if (m.hasMatch()) major = m.captured(1).toInt();
    } else {
        probe.kill();
        probe.waitForFinished(kKillPoll_ms);
    }
    versions_[path] = VersionProbe{mtime, major};
    return major;
}

bool TZNDMainForm::DriverProcessRunning() const { return driverProcess_ && driverProcess_->state() != QProcess::NotRunning; }

void TZNDMainForm::ForgetDeadDriver() {
    // Clears the launch state when the driver was launched but its endpoint is gone, so the next
    // StartDriver launches it again; DriverGeneration is increased on each such reset.
    if (!DriverLaunchedFlag || platform::EndpointExists(srv_Title)) return;
    if (DriverProcessRunning()) {
        if (!DriverStartedFlag) return;  // still starting: its endpoint comes up soon
        // It announced itself and its endpoint is gone: it is ending.
        driverProcess_->waitForFinished(kKillDriverWait_ms);
        if (DriverProcessRunning()) return;
    }
    common::DebugTrace(QStringLiteral("ZNDPLAYER:  driver gone, it will be started again"));
    DriverLaunchedFlag = false;
    DriverStartedFlag = false;
    ConnectionCount = 0;
    DriverGeneration += 1;
}

void TZNDMainForm::StartDriver() {
    ForgetDeadDriver();
    if (DriverLaunchedFlag) return;
    DriverLaunchedFlag = true;
    srv_hwd = platform::EndpointExists(srv_Title);
    // A driver endpoint that already exists is greeted with Hello instead of a process being
    // launched.
    if (srv_hwd) {
        SendPipeMSG(protocol::ControlText(protocol::ControlWord::Hello));
        return;
    }
    // The QProcess is created once and reused for later launches; a new process starts only when
    // the previous one is no longer running.
    if (!driverProcess_) {
        driverProcess_ = new QProcess(this);
        driverProcess_->setProcessChannelMode(QProcess::ForwardedChannels);
        driverProcess_->setStandardInputFile(QProcess::nullDevice());
    }
    if (driverProcess_->state() == QProcess::NotRunning) {
        driverProcess_->setWorkingDirectory(PlayerPath);
        driverProcess_->start(DriverPath(DriverExeName), {QStringLiteral("/zndplayer")});
    }
    ConnectionCount = 0;
}

int64_t TZNDMainForm::DriverWaitDeadline() const { return clock_.monotonicMs() + waitForDriver_ms_; }

uint64_t TZNDMainForm::WaitForDriver(int64_t deadline_ms, std::function<void()> resume) {
    // The returned id is what CancelDriverWait matches on; ids only grow.
    const uint64_t id = nextDriverWaitId_++;
    driverWaits_.push_back(DriverWait{id, deadline_ms, std::move(resume)});
    ArmDriverWaitTimer();
    // A driver that answered already, or a deadline already past, resumes from the loop.
    if (DriverStartedFlag || deadline_ms <= clock_.monotonicMs()) QMetaObject::invokeMethod(this, [this] { ResumeDriverWaits(); }, Qt::QueuedConnection);
    return id;
}

void TZNDMainForm::CancelDriverWait(uint64_t id) {
    std::erase_if(driverWaits_, [id](const DriverWait& w) { return w.id == id; });
    ArmDriverWaitTimer();
}

void TZNDMainForm::ResumeDriverWaits() {
    // One at a time, looking afresh each round: a resumed call may begin or cancel waits.
    for (;;) {
        const int64_t now_ms = clock_.monotonicMs();
        auto ready = std::find_if(driverWaits_.begin(), driverWaits_.end(),
                                  [&](const DriverWait& w) { return DriverStartedFlag || w.deadline_ms <= now_ms; });
        if (ready == driverWaits_.end()) break;
        std::function<void()> resume = std::move(ready->resume);
        driverWaits_.erase(ready);
        resume();
    }
    ArmDriverWaitTimer();
}

void TZNDMainForm::ArmDriverWaitTimer() {
    if (driverWaits_.empty()) {
        if (driverWaitTimer_) driverWaitTimer_->stop();
        return;
    }
    if (!driverWaitTimer_) driverWaitTimer_ = clock_.createTimer([this] { ResumeDriverWaits(); });
    // The timer is set for the earliest deadline, clamped to 1..kWaitForDriver_ms. For example,
    // deadlines 300 and 800 ms ahead give 300 ms, and a deadline already past gives 1 ms, so it
    // fires from the loop.
    int64_t first_ms = driverWaits_.front().deadline_ms;
    for (const DriverWait& w : driverWaits_) first_ms = std::min(first_ms, w.deadline_ms);
    driverWaitTimer_->start(static_cast<int>(std::clamp<int64_t>(first_ms - clock_.monotonicMs(), 1, kWaitForDriver_ms)));
}

void TZNDMainForm::KillDriver(const QString& title) {
    DriverLaunchedFlag = false;
    DriverStartedFlag = false;
    common::DebugTrace(QStringLiteral("ZNDPLAYER:  Killing server title ") + title);
    // Texts still queued for the driver (a last disconnect word) reach it before the close request.
    (title == srv_Title ? JsonSenderMain : JsonSenderMenu).Flush(kKillDriverWait_ms);
    if (platform::EndpointExists(title)) platform::EndpointClient(title).postClose(kPostTimeout_ms);
    const int64_t start_ms = clock_.monotonicMs();
    while (platform::EndpointExists(srv_Title) && clock_.monotonicMs() - start_ms < kKillDriverWait_ms) QThread::msleep(kKillPoll_ms);
    // Only the process this server started is ever ended; it stays reaped by QProcess, so its
    // id cannot belong to another process meanwhile.
    if (DriverProcessRunning()) {
        // A zero wait lets a process that has already finished be reaped before the running check.
        driverProcess_->waitForFinished(0);
        if (DriverProcessRunning()) {
            driverProcess_->kill();
            driverProcess_->waitForFinished(kKillPoll_ms);
        }
    }
    ConnectionCount = 0;
    DriverGeneration += 1;
}

void TZNDMainForm::NoteDroppedText(const QString& why, const QString& text) {
    constexpr qsizetype kTracedTextChars = 80;
    droppedTexts_ += 1;
    // At most the first 80 characters of the text are traced, along with the running count of
    // dropped texts.
    common::DebugTrace(QStringLiteral("ZNDPLAYER:  text dropped (%1, %2 so far): %3").arg(why).arg(droppedTexts_).arg(text.left(kTracedTextChars)));
}

void TZNDMainForm::SendPipeMSG(const QString& text) {
    // Without a known driver endpoint the text is dropped, but the endpoint is looked up again so
    // a later text may go through.
    if (!srv_hwd) {
        srv_hwd = platform::EndpointExists(srv_Title);
        NoteDroppedText(QStringLiteral("driver window not known"), text);
        return;
    }
    if (driverClient_->postPipeMsg(text, kPostTimeout_ms) != platform::SendResult::Delivered)
        NoteDroppedText(QStringLiteral("not delivered"), text);
}

void TZNDMainForm::onEndpointMessage(const platform::ReceivedMessage& m) {
    switch (m.kind) {
    case platform::MessageKind::CopyData:
    // Copy-data and pipe messages both reach WMPipeMSG after CutToAtom with kPipeReadMaxChars.
    case platform::MessageKind::PipeMsg: WMPipeMSG(platform::CutToAtom(QString::fromUtf8(m.bytes), platform::kPipeReadMaxChars)); break;
    case platform::MessageKind::Close: FormCloseQuery(); break;
    }
}

void TZNDMainForm::WMPipeMSG(const QString& text) {
    // DriverStarted also starts the main sender toward the driver, while DriverStartedOld only
    // marks the driver as started. Either one resumes the waiting calls, but only if the driver
    // endpoint now exists; other texts containing MT go to SetZnDStatus.
    const std::optional<protocol::ControlWord> word = protocol::ReadControlWord(text);
    if (word == protocol::ControlWord::DriverStartedVantor) return;
    if (word == protocol::ControlWord::DriverStarted) {
        srv_hwd = platform::EndpointExists(srv_Title);
        if (srv_hwd) {
            LabelStat->setText(QStringLiteral("Display Running X"));
            JsonSenderMain.SetTargetWindow(srv_Title);
            JsonSenderMain.Start();
            DriverStartedFlag = true;
            ResumeDriverWaits();
        }
    } else if (word == protocol::ControlWord::DriverStartedOld) {
        srv_hwd = platform::EndpointExists(srv_Title);
        if (srv_hwd) {
            DriverStartedFlag = true;
            LabelStat->setText(QStringLiteral("Display Running"));
            ResumeDriverWaits();
        }
    } else if (text.contains(QStringLiteral("MT"))) {
        SetZnDStatus(text);
    } else {
        protocol::TraceDropped("TZNDMainForm.WMPipeMSG", "not an announcement or a status", text);
    }
}

void TZNDMainForm::SetZnDStatus(const QString& text) {
    // Only an object with MT 2 and integer SN and ST counts, with SN in 0..kScreenStatusSlots-1;
    // {"MT":2,"SN":1,"ST":5} sets slot 1 to 5, and any other input is ignored.
    const std::optional<common::JsonValue> v = common::parseLenientJson(text);
    if (!v || !v->isObject() || v->getInt(QStringLiteral("MT")).value_or(0) != 2) return;
    const std::optional<int32_t> sn = v->getInt(QStringLiteral("SN"));
    const std::optional<int32_t> st = v->getInt(QStringLiteral("ST"));
    if (!sn || !st || *sn < 0 || *sn >= kScreenStatusSlots) return;
    ScreenStatus[static_cast<size_t>(*sn)] = *st;
}

// ---------------------------------------------------------------------------------------
// Lifetime

void TZNDMainForm::HandleLastRelease() {
    common::DebugTrace(QStringLiteral("ZNDPLAYER:  HANDLE LAST RELEASE ") + srv_Title);
    // The bus name goes first, so a client that comes while the driver is being ended starts
    // a new server instead of making an object in this ending one.
    if (StartedByAutomation) emit withdrawRegistration();
    // Any other title than srv_Title makes KillDriver flush the menu sender rather than the main
    // one.
    KillDriver(QStringLiteral("ZNDMENU"));
    Terminate();
}

void TZNDMainForm::ObjectLetGo(bool endWithLast) {
    // HeldObjects never goes below zero. With endWithLast false, as onBusLost passes, the call
    // only counts down.
    if (HeldObjects > 0) --HeldObjects;
    if (HeldObjects == 0 && endWithLast && StartedByAutomation) HandleLastRelease();
}

void TZNDMainForm::QueryEndSession() {
    // Setting SessionEnding makes a later FormCloseQuery terminate without ending the driver.
    SessionEnding = true;
    if (StartedByAutomation) emit withdrawRegistration();
    Terminate();
}

void TZNDMainForm::EndSession(bool ending) {
    SessionEnding = ending;
    if (StartedByAutomation) emit withdrawRegistration();
    KillDriver(srv_Title);
    Terminate();
}

bool TZNDMainForm::FormCloseQuery() {
    // The close is allowed (true) only while the session ends. Otherwise the driver is ended,
    // termination is requested, and false is returned.
    if (SessionEnding) {
        Terminate();
        return true;
    }
    KillDriver(srv_Title);
    Terminate();
    return false;
}

void TZNDMainForm::FormClose() {
    // Runs once, both when the window closes and from the destructor.
    if (closed_) return;
    closed_ = true;
    if (StartedByAutomation) emit withdrawRegistration();
    SendPipeMSG(protocol::ControlText(protocol::ControlWord::Disconnect));
    common::DebugTrace(QStringLiteral("ZNDPLAYER:  FORM CLOSE"));
}

void TZNDMainForm::AppException(const QString& message) {
    QFile f(PlayerPath + QStringLiteral("ZindoPlayerError.log"));
    // The log is truncated on each error, so it holds one line: the local time and the message.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write((clock_.localNow().toString(QStringLiteral("yyyyMMdd HH:mm:ss ")) + message + QStringLiteral("\r\n")).toUtf8());
    }
    Terminate();
}

}  // namespace zindo::player
