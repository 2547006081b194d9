// The driver's hidden main window: command intake over the named endpoint (copy-data and
// posted texts, the close request), greeting and connection counting, routing to trigger
// intake or the dispatcher, the delay-queue and statistics timers, the debug view, the tray
// icon and the orderly end. Owns the dispatcher, game start-up and the endpoint; works in the
// driver context it is given (screen table, modes, posting, log, sound, game), whose screen
// table makes the windows. Window (GUI) thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "context/driver_context.h"
#include "context/driver_services.h"
#include "driver/dispatcher.h"
#include "game/game_init.h"
#include "protocol/command.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;

namespace zindo::platform {
class EndpointServer;
class EndpointClient;
struct ReceivedMessage;
}

namespace zindo::common {
class Timer;
}

namespace zindo::setup {
class TSetupForm;
}

namespace zindo::driver {


class TMainDisplayForm : public QWidget, public context::DriverServices {
    Q_OBJECT
public:
    static constexpr int kMsgQInterval_ms = 100;
    static inline const QString srv_title = QStringLiteral("ZNDMainForm");
    static inline const QString web_title = QStringLiteral("ZnDServerMain");

    // args: the program arguments after the executable's path; ctx must outlive the window.
    TMainDisplayForm(QStringList args, context::DriverContext& ctx, QWidget* parent = nullptr);
    ~TMainDisplayForm() override;  // detaches its intake and view from the context

    // Start-up in order: log switches, greeting, endpoint. Returns false when the endpoint
    // cannot be owned (another driver runs under this caption).
    bool FormCreate(QString* error = nullptr);
    // Runs when the window becomes visible: the debug view, or minimised (and the setup in
    // configuration mode).
    void FormShow();

    // The window's buttons and the tray menu. "Configure Screens" shows the setup dialog and
    // ends the driver when it closes.
    void ConfigButClick();
    // A screen's pop-up menu item "Setup": ignored in configuration mode; the driver ends after
    // the dialog when no game is set.
    void ScreenSetupClick();
    void TrayIcon1DblClick();  // also the tray menu's "Open"
    void Open1Click() { TrayIcon1DblClick(); }
    void ConfigureScreens1Click();

    // Intake and routing.
    void WMCopyData(const QByteArray& utf8);
    void WMPipeMSG(const QString& text);
    // Reads a received text once and routes it: a control word, trigger data, or a message
    // for the dispatcher; anything else is traced.
    void ProcessPipeMSG(const QString& text);
    void SendPipeMSG(const QString& text);
    void SendSelfZnDMSG(const QString& text);

    void CloseAllDisplays() override;
    void msgQTimerTimer();
    void StatsTimerTimer();
    void AppendMemo(const QString& line) { ctx_.log.Memo(line); }

    // The close request of the window; refused unless the session is ending, and the driver
    // ends instead. Once the driver is ending, a close is part of that end and is let through.
    bool FormCloseQuery();
    void QueryEndSession();
    void EndSession(bool ending);

    CommandDispatcher& Dispatcher() { return dispatcher_; }
    context::DriverContext& Context() { return ctx_; }
    game::GameInit& B2S() { return b2s_; }
    int PlayerCount() const { return playerCount_; }
    bool VantorMode() const { return vantorMode_; }
    bool DebugMemo() const { return ctx_.log.DebugMemo; }
    bool ConfigMode() const { return configMode_; }
    // The end of the driver has been asked for (terminateRequested was emitted).
    bool Terminating() const { return terminating_; }
    bool WebForward() const { return ctx_.modes.WebForward; }
    void setWebForward(bool on) { ctx_.modes.WebForward = on; }
    common::Timer& msgQTimer() { return *msgQTimer_; }
    common::Timer& StatsTimer() { return *statsTimer_; }
    QString Caption() const { return caption_; }
    static QString GetVersionText();

    // DriverServices
    context::ScreenWindowApi* CreateScreenWindow(int n) override;
    void RunInitBatch(const QString& mediaFolder) override;
    void EnableMsgQTimer() override;
    void ProcessJSONMsg(const QString& text, bool force) override { dispatcher_.ProcessJSONMsg(text, force); }

signals:
    void terminateRequested();  // the application should end after the current message

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void onEndpointMessage(const platform::ReceivedMessage& m);
    void ControlWordReceived(protocol::ControlWord word);
    // The word this driver announces its start with.
    protocol::ControlWord StartedWord() const;
    void Terminate();
    // Shows the setup dialog modally; false when one is open already.
    bool RunSetupDialog();

    QStringList args_;
    context::DriverContext& ctx_;
    game::GameInit b2s_;  // before the dispatcher, which holds it
    CommandDispatcher dispatcher_;
    std::unique_ptr<common::Timer> msgQTimer_;
    std::unique_ptr<common::Timer> statsTimer_;
    std::unique_ptr<platform::EndpointServer> endpoint_;
    std::unique_ptr<platform::EndpointClient> srvClient_;
    std::unique_ptr<platform::EndpointClient> webClient_;

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* NumMsgLabel = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* ConfigBut = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    QString caption_ = QStringLiteral("ZindoDisplayMain");
    int32_t playerCount_ = 0;
    int32_t statsMsgCount_ = 0;
    bool vantorMode_ = false;
    bool sessionEnding_ = false;
    bool configMode_ = false;
    bool initBatchRan_ = false;
    bool terminating_ = false;
    // The setup dialog while it is open (it is not opened twice, and an end of the driver
    // closes it: its loop would otherwise keep the driver alive).
    QPointer<setup::TSetupForm> setupDialog_;
};

}  // namespace zindo::driver
