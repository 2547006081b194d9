/*
 * TMainDisplayForm is the driver's main window. At start it reads its arguments and marker files
 * in the executable folder to set up logging, modes and the stats timer, then listens on its
 * endpoint. Each incoming text is read as a control word, a switch report or a message and passed
 * to the connection count, b2s_ or the dispatcher. It serves as the dispatcher's DriverServices
 * (screen creation, the start batch, the delay-queue timer) and points the context's posting and
 * log hooks at itself, clearing them again in its destructor. Every shutdown path ends in
 * Terminate, which emits terminateRequested.
 */
#include "driver/driver_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "common/clock.h"
#include "common/debug_trace.h"
#include "common/line_log.h"
#include "common/paths.h"
#include "platform/endpoint.h"
#include "platform/process.h"
#include "protocol/command.h"
#include "setup/setup_form.h"

#ifndef ZINDO_VERSION_TEXT
#define ZINDO_VERSION_TEXT "0.0.0"
#endif

namespace zindo::driver {

using platform::EndpointClient;
using platform::EndpointServer;
using platform::MessageKind;
using platform::ReceivedMessage;

TMainDisplayForm::TMainDisplayForm(QStringList args, context::DriverContext& ctx, QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      ctx_(ctx),
      b2s_(ctx, *this),
      dispatcher_(ctx, *this, b2s_),
      msgQTimer_(ctx.clock.createTimer([this] { msgQTimerTimer(); })),
      statsTimer_(ctx.clock.createTimer([this] { StatsTimerTimer(); })),
      srvClient_(std::make_unique<platform::EndpointClient>(srv_title)),
      webClient_(std::make_unique<platform::EndpointClient>(web_title)) {
    setWindowTitle(caption_);
    // The script side gets the arguments and a way to end the whole driver through Terminate.
    b2s_.setScriptEnvironment(args_, [this] { Terminate(); }, this);
    msgQTimer_->setInterval(kMsgQInterval_ms);
    statsTimer_->setInterval(5000);

    auto* layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("Log:"));
    Memo1->setMaximumBlockCount(5000);  // a long session must not grow the view without end
    Memo1->hide();
    NumMsgLabel = new QLabel(QStringLiteral("NumMsgLabel"), this);
    NumMsgLabel->hide();
    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(24);
    Label1->setFont(f);
    ConfigBut = new QPushButton(QStringLiteral("Configure Screens"), this);
    connect(ConfigBut, &QPushButton::clicked, this, [this] { ConfigButClick(); });
    layout->addWidget(Memo1, 1);
    layout->addWidget(NumMsgLabel);
    layout->addWidget(ConfigBut, 0, Qt::AlignRight);
    layout->addWidget(Label1);
    resize(640, 400);

    // A screen's "CustomFunc" play and game start-up hand texts to the intake like received
    // ones; the debug view shows what the parts report.
    ctx_.posting.toDriver = [this](const QString& text) { SendSelfZnDMSG(text); };
    // Later, from the event loop: the dialog runs a loop of its own.
    ctx_.posting.openSetup = [this] { QTimer::singleShot(0, this, [this] { ScreenSetupClick(); }); };
    ctx_.log.toMemo = [this](const QString& line) {
        // The debug view exists to be read: without it, lines would only pile up and cost time.
        if (ctx_.log.DebugMemo) Memo1->appendPlainText(line);
    };
}

TMainDisplayForm::~TMainDisplayForm() {
    // The hooks capture this window, so they are cleared before it goes; later calls through the
    // context must not reach a destroyed object.
    ctx_.posting.toDriver = nullptr;
    ctx_.posting.openSetup = nullptr;
    ctx_.log.toMemo = nullptr;
}

QString TMainDisplayForm::GetVersionText() {
    // Missing or non-numeric parts count as 0, e.g. "1.2" gives "Version 1.2.0".
    const QStringList parts = QString::fromLatin1(ZINDO_VERSION_TEXT).split(u'.');
    auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    return QStringLiteral("Version %1.%2.%3").arg(part(0)).arg(part(1)).arg(part(2));
}

bool TMainDisplayForm::FormCreate(QString* error) {
    const QString exe = common::ExePath();
    // The working folder becomes the executable folder, so the relative check for ZNDDEBUG.TXT
    // below looks there too.
    QDir::setCurrent(exe);
    const QString arg1 = args_.value(0);
    const QString arg2 = args_.value(1);

    common::LineLogSettings& log = common::LineLog();
    // A second argument selects the alternative mode and window title; that mode logs to its own
    // file only if that marker file exists.
    if (!arg2.isEmpty()) {
        if (common::FileExistsCI(exe + QStringLiteral("VantorDebug.LOG"))) {
            log.LogFileName = exe + QStringLiteral("VantorDebug.LOG");
            log.LogEnabled = true;
        }
        common::LogLine(QStringLiteral("Running Vantor Menu Display Driver"));
        caption_ = arg2;
        setWindowTitle(caption_);
        vantorMode_ = true;
    } else if (common::FileExistsCI(exe + QStringLiteral("ZINDODebug.LOG"))) {
        log.LogFileName = exe + QStringLiteral("ZINDODebug.LOG");
        log.LogEnabled = true;
    }
    // A stats marker replaces the log file name but does not enable LogLine; the stats timer
    // writes with LogLineAlways. When both markers exist, the 5-second one wins.
    if (common::FileExistsCI(exe + QStringLiteral("ZINDOStats5.LOG"))) {
        log.LogFileName = exe + QStringLiteral("ZINDOStats5.LOG");
        statsTimer_->start(5000);
    } else if (common::FileExistsCI(exe + QStringLiteral("ZINDOStats1.LOG"))) {
        log.LogFileName = exe + QStringLiteral("ZINDOStats1.LOG");
        statsTimer_->start(1000);
    }
    common::LogLine(QStringLiteral("Display Driver Startup"));

    // Take the endpoint before greeting, so an answer to the greeting can reach us.
    endpoint_ = std::make_unique<platform::EndpointServer>(caption_, [this](const platform::ReceivedMessage& m) { onEndpointMessage(m); });
    // On failure error holds the reason, and the caller gets false before anything is announced.
    if (!endpoint_->listen(error)) return false;

    // The start announcement differs by mode; Hello requests receive the same word later.
    SendPipeMSG(protocol::ControlText(StartedWord()));
    playerCount_ = 0;
    // The "/config" test here ignores case.
    if (arg1.toLower() == u"/config") configMode_ = true;
    if (QFileInfo::exists(QStringLiteral("ZNDDEBUG.TXT")) || common::FileExistsCI(exe + QStringLiteral("ZNDDEBUG.TXT"))) ctx_.log.DebugMemo = true;
    if (common::FileExistsCI(exe + QStringLiteral("SendDebugMsgs.txt"))) common::SetDebugTraceEnabled(true);
    Label1->setText(QStringLiteral("Zindo Display Driver ") + GetVersionText());
    ctx_.modes.VantorMode = vantorMode_;
    ctx_.modes.ConfigMode = configMode_;

    // Without a system tray no tray icon is created, which is why TrayIcon1DblClick checks
    // TrayIcon1 before hiding it.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        PopupMenu1 = new QMenu(this);
        PopupMenu1->addAction(QStringLiteral("Open"), this, [this] { Open1Click(); });
        PopupMenu1->addAction(QStringLiteral("Configure Screens"), this, [this] { ConfigureScreens1Click(); });
        PopupMenu1->addAction(QStringLiteral("Close App"), this, [this] { Terminate(); });
        TrayIcon1 = new QSystemTrayIcon(this);
        TrayIcon1->setToolTip(QStringLiteral("Zindo Display"));
        TrayIcon1->setContextMenu(PopupMenu1);
        connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick) TrayIcon1DblClick();
        });
        TrayIcon1->show();
    }
    return true;
}

void TMainDisplayForm::FormShow() {
    // With the debug view the window stays normal and shown, and "/config" does not open the setup
    // dialog.
    if (ctx_.log.DebugMemo) {
        Memo1->show();
        NumMsgLabel->show();
        return;
    }
    showMinimized();
    if (args_.value(0) == u"/config") ConfigButClick();
}

bool TMainDisplayForm::RunSetupDialog() {
    // Returns false while setupDialog_ is set, so two setup dialogs never run at once.
    if (setupDialog_) return false;
    setup::TSetupForm dialog(ctx_);
    setupDialog_ = &dialog;
    // Once the driver is terminating the dialog is not shown, but the call still counts as run.
    if (!terminating_) dialog.exec();
    return true;
}

void TMainDisplayForm::ConfigButClick() {
    // From the button the whole driver ends once the dialog closes.
    if (RunSetupDialog()) Terminate();
}

void TMainDisplayForm::ScreenSetupClick() {
    // Nothing happens in configuration mode or while another dialog blocks RunSetupDialog.
    if (ctx_.modes.ConfigMode || !RunSetupDialog()) return;
    // The dialog switched the driver into configuration mode; the screens that open from now
    // on must start as usual again.
    ctx_.modes.ConfigMode = configMode_;
    // With no game loaded there is nothing left to display, so the driver ends.
    if (ctx_.modes.CurrentGameName.isEmpty()) Terminate();
}

void TMainDisplayForm::ConfigureScreens1Click() {
    // The window is brought up first so the dialog opens over a visible driver.
    TrayIcon1DblClick();
    ConfigButClick();
}

void TMainDisplayForm::TrayIcon1DblClick() {
    if (TrayIcon1) TrayIcon1->hide();
    // Becoming visible runs the window's show handler, as at start in configuration mode.
    if (!isVisible()) {
        show();
        FormShow();
    }
    showNormal();
    raise();
    activateWindow();
}

void TMainDisplayForm::Terminate() {
    // Set first so RunSetupDialog and FormCloseQuery already see that the end has begun.
    terminating_ = true;
    // A script call waiting for another program must not hold the end: the game's script
    // ends now, and the wait gives up.
    if (const script::TActiveScriptForm* host = b2s_.ScriptHost(); host && host->busy()) b2s_.EndScript();
    // reject ends the dialog's own exec loop, so RunSetupDialog can return.
    if (setupDialog_) setupDialog_->reject();
    emit terminateRequested();
}

void TMainDisplayForm::onEndpointMessage(const platform::ReceivedMessage& m) {
    switch (m.kind) {
    case platform::MessageKind::CopyData: WMCopyData(m.bytes); break;
    // Pipe text is cut to kPipeReadMaxChars before it is read.
    case platform::MessageKind::PipeMsg: WMPipeMSG(platform::CutToAtom(QString::fromUtf8(m.bytes), platform::kPipeReadMaxChars)); break;
    case platform::MessageKind::Close: FormCloseQuery(); break;
    }
}

void TMainDisplayForm::WMCopyData(const QByteArray& utf8) {
    if (utf8.isEmpty()) return;
    ProcessPipeMSG(QString::fromUtf8(utf8));
}

void TMainDisplayForm::WMPipeMSG(const QString& text) {
    // Only pipe messages are forwarded and counted, including self-posted ones; copy-data messages
    // go straight to ProcessPipeMSG.
    if (ctx_.modes.WebForward) webClient_->postPipeMsg(text);
    statsMsgCount_ += 1;
    NumMsgLabel->setNum(statsMsgCount_);
    ProcessPipeMSG(text);
}

void TMainDisplayForm::ProcessPipeMSG(const QString& text) {
    const protocol::Command command = protocol::ReadCommand(text);
    if (const auto* word = std::get_if<protocol::ControlWord>(&command)) {
        ControlWordReceived(*word);
    } else if (const auto* report = std::get_if<protocol::SwitchReport>(&command)) {
        b2s_.HandleTriggerData(*report);
    } else if (const auto* msg = std::get_if<protocol::Message>(&command)) {
        dispatcher_.Process(*msg, false);
    } else {
        protocol::TraceDropped("ProcessPipeMSG", std::get<protocol::Unreadable>(command).reason, text);
    }
}

void TMainDisplayForm::ControlWordReceived(protocol::ControlWord word) {
    switch (word) {
    case protocol::ControlWord::Hello: SendPipeMSG(protocol::ControlText(StartedWord())); break;
    case protocol::ControlWord::Connect:
        // Each connecting player raises the count; the driver stays up while any remain.
        playerCount_ += 1;
        AppendMemo(QStringLiteral("ZND Connection"));
        common::LogLine(QStringLiteral("ZND Connection Increased"));
        break;
    case protocol::ControlWord::Disconnect:
        playerCount_ -= 1;
        common::LogLine(QStringLiteral("ZND Disconnect"));
        AppendMemo(QStringLiteral("ZND Disonnect!"));
        // A count at or below 0 closes everything; a disconnect with no earlier connect takes 0 to
        // -1 and also ends the driver, and the count is reset to 0.
        if (playerCount_ <= 0) {
            common::LogLine(QStringLiteral("No Connections... closing Display"));
            ctx_.modes.ShuttingDown = true;  // the driver ends: nothing may start playing
            CloseAllDisplays();
            Terminate();
            playerCount_ = 0;
        }
        break;
    default:
        // The driver's own announcements mean nothing to it.
        protocol::TraceDropped("ProcessPipeMSG", "an announcement of a driver", protocol::ControlText(word));
        break;
    }
}

protocol::ControlWord TMainDisplayForm::StartedWord() const {
    return vantorMode_ ? protocol::ControlWord::DriverStartedVantor : protocol::ControlWord::DriverStarted;
}

void TMainDisplayForm::SendPipeMSG(const QString& text) {
    // Posting never waits long: an answer for a server that is gone or stuck is dropped.
    srvClient_->postPipeMsg(text, 200);
}

void TMainDisplayForm::SendSelfZnDMSG(const QString& text) {
    const QString cut = platform::CutToAtom(text);
    // Posted through the event loop, so the text is handled after the current message finishes,
    // not inside it.
    QTimer::singleShot(0, this, [this, cut] { WMPipeMSG(cut); });
}

void TMainDisplayForm::CloseAllDisplays() {
    common::LogLine(QStringLiteral("Close All Display Handler"));
    // Every screen is hidden, loses its player and is asked to close.
    ctx_.screens.forEach([](int, context::ScreenWindowApi& w) {
        w.hideWindow();
        w.destroyPlayer();
        w.requestClose();
    });
    b2s_.CloseGame();  // the game's definitions, fonts, sounds and script go with its screens
    // Lets the next game run its start batch again.
    initBatchRan_ = false;
    ctx_.modes.CurrentGameName.clear();
}

void TMainDisplayForm::msgQTimerTimer() {
    // The hold is counted down before delayed firings are ticked on each 100 ms tick.
    dispatcher_.TickHold(kMsgQInterval_ms);
    b2s_.TickDelayedFires(kMsgQInterval_ms);
}

void TMainDisplayForm::StatsTimerTimer() {
    // The logged number is the messages counted since the last tick plus one; e.g. 4 messages log
    // "5". The count restarts at 0.
    statsMsgCount_ += 1;
    common::LogLineAlways(QString::number(statsMsgCount_));
    statsMsgCount_ = 0;
}

bool TMainDisplayForm::FormCloseQuery() {
    // The close is accepted only when the session is ending or the driver is already terminating;
    // in both cases Terminate still runs.
    if (sessionEnding_ || terminating_) {
        Terminate();
        return true;
    }
    common::LogLine(QStringLiteral("Termination... FormCloseQuery"));
    Terminate();
    return false;
}

void TMainDisplayForm::closeEvent(QCloseEvent* e) {
    if (FormCloseQuery()) e->accept();
    else e->ignore();
}

void TMainDisplayForm::QueryEndSession() {
    // Set so that the close that follows a session end is accepted.
    sessionEnding_ = true;
    common::LogLine(QStringLiteral("Termination... WMQueryEndSession"));
    Terminate();
}

void TMainDisplayForm::EndSession(bool ending) {
    sessionEnding_ = ending;
    common::LogLine(QStringLiteral("Termination... WMEndSession"));
    Terminate();
}

context::ScreenWindowApi* TMainDisplayForm::CreateScreenWindow(int n) {
    context::ScreenTable& screens = ctx_.screens;
    // An invalid slot number or a missing create hook gives nullptr and leaves the table
    // unchanged.
    if (!context::ScreenTable::valid(n) || !screens.create) return nullptr;
    if (context::ScreenWindowApi* old = screens.at(n)) {
        // The slot is emptied before the old window is freed, so the table never holds a freed
        // pointer.
        screens.set(n, nullptr);
        if (screens.free) screens.free(old);
    }
    context::ScreenWindowApi* w = screens.create(n);
    if (!w) return nullptr;
    w->setScreenNumber(n);
    screens.set(n, w);
    return w;
}

void TMainDisplayForm::RunInitBatch(const QString& mediaFolder) {
    // Runs once per game; CloseAllDisplays clears the flag.
    if (initBatchRan_) return;
    initBatchRan_ = true;
    const QString exe = common::ExePath();
    auto exists = [](const QString& folder) {
        return common::FileExistsCI(folder + QStringLiteral("ZNDINIT.BAT")) || common::FileExistsCI(folder + QStringLiteral("ZNDINIT.sh"));
    };
    QString folder;
    // The media folder is preferred; either batch name found there or in the executable folder
    // selects that folder.
    if (exists(mediaFolder)) folder = mediaFolder;
    else if (exists(exe)) folder = exe;
    else return;
    QString why;
    if (platform::OpenBatchFile(folder + QStringLiteral("ZNDINIT.BAT"), folder, &why)) {
        common::LogLine(QStringLiteral("Init batch started ") + folder);
    } else {
        common::LogLine(QStringLiteral("Init batch not run: ") + why);
    }
}

void TMainDisplayForm::EnableMsgQTimer() {
    // Starting only when inactive means repeated holds do not restart the 100 ms interval.
    if (!msgQTimer_->isActive()) msgQTimer_->start(kMsgQInterval_ms);
}

}  // namespace zindo::driver
