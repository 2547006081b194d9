// The driver's hidden main window: command intake over the named endpoint (copy-data and
// posted texts, the close request), greeting and connection counting, routing to trigger
// intake or the dispatcher, the delay-queue and statistics timers, the debug view, the tray
// icon and the orderly end. Owns the dispatcher, the endpoint and the ScreenHost the screen
// windows share (their table, modes and hooks); the windows are created through hooks.
// Window (GUI) thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "driver/driver_services.h"
#include "game/game_init.h"
#include "driver/dispatcher.h"
#include "screens/screen_host.h"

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
class Clock;
class Timer;
}
namespace zindo::platform {
}
namespace zindo::screens {
class ScreenWindowApi;
}

namespace zindo::driver {


// Connections from the driver core to subsystems built elsewhere. Unset hooks do nothing.
struct DriverHooks {
    std::function<screens::ScreenWindowApi*(int, screens::ScreenHost&)> newScreen;  // a new screen window numbered n
    std::function<void(screens::ScreenWindowApi*)> freeScreen;            // frees a replaced window
    std::function<void(const QString&, int, int, int, int, const QString&)> playPositionalSound;
    std::function<void(const QString&, const QString&, int)> playSoundTrigger;
    std::function<void(const QString&)> scriptSendMsg;
    std::function<void()> closeGame;  // game fonts and sounds, the game name of the screens
    std::function<void()> openSetupDialog;  // modal; the driver ends when it returns
};

class TMainDisplayForm : public QWidget, public DriverServices, public game::B2SHost {
    Q_OBJECT
public:
    static constexpr int kMsgQInterval_ms = 100;
    static inline const QString srv_title = QStringLiteral("ZNDMainForm");
    static inline const QString web_title = QStringLiteral("ZnDServerMain");

    // args: the program arguments after the executable's path.
    TMainDisplayForm(QStringList args, DriverHooks hooks, common::Clock& clock, QWidget* parent = nullptr);
    ~TMainDisplayForm() override;

    // Start-up in order: log switches, greeting, endpoint. Returns false when the endpoint
    // cannot be owned (another driver runs under this caption).
    bool FormCreate(QString* error = nullptr);
    // Runs when the window becomes visible: the debug view, or minimised (and the setup in
    // configuration mode).
    void FormShow();

    // The window's buttons and the tray menu. The setup dialog ends the driver when it
    // closes; while there is none, asking for it is logged and the driver carries on.
    void ConfigButClick();
    void TrayIcon1DblClick();  // also the tray menu's "Open"
    void Open1Click() { TrayIcon1DblClick(); }
    void ConfigureScreens1Click();

    // Intake and routing.
    void WMCopyData(const QByteArray& utf8);
    void WMPipeMSG(const QString& text);
    void ProcessPipeMSG(const QString& text);
    void SendPipeMSG(const QString& text);
    void SendSelfZnDMSG(const QString& text) override;

    void CloseAllDisplays() override;
    void msgQTimerTimer();
    void StatsTimerTimer();
    void AppendMemo(const QString& line) override;

    // The close request of the window; refused unless the session is ending.
    bool FormCloseQuery();
    void QueryEndSession();
    void EndSession(bool ending);

    CommandDispatcher& Dispatcher() { return dispatcher_; }
    screens::ScreenHost& Host() { return host_; }
    game::GameInit& B2S() { return b2s_; }
    int PlayerCount() const { return playerCount_; }
    bool VantorMode() const override { return vantorMode_; }
    bool DebugMemo() const override { return debugMemo_; }
    bool ConfigMode() const { return configMode_; }
    bool WebForward() const { return webForward_; }
    void setWebForward(bool on) { webForward_ = on; }
    common::Timer& msgQTimer() { return *msgQTimer_; }
    common::Timer& StatsTimer() { return *statsTimer_; }
    QString Caption() const { return caption_; }
    static QString GetVersionText();

    // DriverServices
    screens::ScreenWindowApi* CreateScreenWindow(int n) override;
    void RunInitBatch(const QString& mediaFolder) override;
    void PlayPositionalSound(const QString& ns, int sX, int sY, int sZ, int vol, const QString& sp) override;
    void B2SInitMsg(const QString& TN, const QString& RN) override;
    bool GameScriptActive() const override;
    void ScriptSendMsg(const QString& msg) override;
    void EnableMsgQTimer() override;

    // B2SHost
    void ProcessJSONMsg(const QString& text, bool force) override { dispatcher_.ProcessJSONMsg(text, force); }
    void PlaySoundTrigger(const QString& name, const QString& position, int volume) override;

signals:
    void terminateRequested();  // the application should end after the current message

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void onEndpointMessage(const platform::ReceivedMessage& m);
    void Terminate();

    QStringList args_;
    DriverHooks hooks_;
    common::Clock& clock_;
    screens::ScreenHost host_;
    CommandDispatcher dispatcher_;
    game::GameInit b2s_;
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
    bool debugMemo_ = false;
    bool webForward_ = false;
    bool sessionEnding_ = false;
    bool configMode_ = false;
    bool initBatchRan_ = false;
    bool terminating_ = false;
};

}  // namespace zindo::driver
