// The automation server's hidden main window "ZNDMainForm": starts the display driver and
// waits for its answer, receives the driver's answers and per-screen playing status on its
// endpoint, ends the driver (close request, then the process it started), handles the end of
// the log-on and the close request, and writes "ZindoPlayerError.log". It owns the state all
// automation objects share: the two senders, the connection count, the screen status table
// and the definitions copy. GUI thread only (the senders' workers run beside it).
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "player/driver_sender.h"

class QLabel;
class QMenu;
class QProcess;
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
namespace zindo::definitions {
class TZndInterface;
}
namespace zindo::platform {
}

namespace zindo::player {


constexpr int kScreenStatusSlots = 30;
constexpr int kWaitForDriver_ms = 16000;
// Environment variable that shortens the wait for the driver (milliseconds, up to the
// 16 s above), for tests that must see many waits end.
inline constexpr const char* kDriverWaitEnv = "ZINDO_DRIVER_WAIT_MS";
constexpr int kKillDriverWait_ms = 3000;

class TZNDMainForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("ZNDMainForm");

    // startedByAutomation: the server was started by the bus on a client's first call.
    TZNDMainForm(common::Clock& clock, bool startedByAutomation, QWidget* parent = nullptr);
    ~TZNDMainForm() override;  // the steps of the window's destruction

    // Start-up: state, version, senders, endpoint. False when the endpoint is owned by
    // another running server.
    bool FormCreate(QString* error = nullptr);

    void StartDriver();
    // The wait for the driver's answer, without a nested event loop: resume runs once, from
    // the event loop, when the driver has said "DriverStartedX" (or "DriverStarted") or when
    // the monotonic deadline_ms has passed, whichever is first. Waits resume in the order
    // they began. Returns the wait's id for CancelDriverWait.
    uint64_t WaitForDriver(int64_t deadline_ms, std::function<void()> resume);
    void CancelDriverWait(uint64_t id);
    // When a wait for the driver that begins now ends at the latest.
    int64_t DriverWaitDeadline() const;
    void KillDriver(const QString& title);
    // A driver that was started or greeted but whose endpoint is gone (it crashed or was ended
    // from outside) is forgotten, so the next initialisation starts it again.
    void ForgetDeadDriver();

    // Posts a text to the driver window srv_Title (looked up, and the text dropped, when unset).
    void SendPipeMSG(const QString& text);
    // Counts a text for the driver that is not sent (the driver not known yet, too long) and
    // writes it to the trace.
    void NoteDroppedText(const QString& why, const QString& text);
    uint64_t DroppedTextCount() const { return droppedTexts_; }
    // The driver's answers and status texts, as received on the endpoint.
    void WMPipeMSG(const QString& text);
    void SetZnDStatus(const QString& text);

    void HandleLastRelease();
    // Automation objects held by clients, over every front end (session bus, loopback
    // bridge). Letting go of the last one of a server started by automation ends it as
    // HandleLastRelease does, unless endWithLast is false (the caller ends the server itself).
    void ObjectHeld() { ++HeldObjects; }
    void ObjectLetGo(bool endWithLast = true);
    int32_t HeldObjects = 0;
    void QueryEndSession();
    void EndSession(bool ending);
    bool FormCloseQuery();
    void FormClose();
    // Writes the error file (one line, replaced) and ends the application through its loop.
    void AppException(const QString& message);

    // Path of a driver executable: the folder of the settings first, then the server's own
    // folder; a Windows ".exe" name also matches the same name without it.
    QString DriverPath(const QString& exeName) const;
    // Major version the driver reports with "--version"; 0 when it cannot be read.
    int DriverMajorVersion(const QString& exeName);
    bool DriverProcessRunning() const;
    QString StatusText() const;
    // The clock the server reads and arms its timers with.
    common::Clock& clock() const { return clock_; }

    // Process-wide state shared by the automation objects.
    QString srv_Title = QStringLiteral("ZindoDisplayMain");
    bool srv_hwd = false;  // the driver window was found
    QString PlayerPath;
    QString DriverExeName = QStringLiteral("ZindoDisplay.exe");
    QString VersionString;
    bool DriverStartedFlag = false;
    bool DriverLaunchedFlag = false;
    bool SessionEnding = false;
    int32_t ConnectionCount = 0;
    // Bumped whenever the driver's connection count starts over (driver ended or lost), so
    // objects know to say "ZNDC" again.
    int32_t DriverGeneration = 0;
    std::recursive_mutex CountLock;
    std::mutex SenderLock;
    std::array<int32_t, kScreenStatusSlots> ScreenStatus{};
    TJsonCopyDataSender JsonSenderMain;
    TJsonCopyDataSender JsonSenderMenu;
    std::unique_ptr<definitions::TZndInterface> DefinitionsCopy;
    const bool StartedByAutomation;

signals:
    void terminateRequested();     // the application should end
    void withdrawRegistration();   // give up the bus name before ending

private:
    void onEndpointMessage(const platform::ReceivedMessage& m);
    void ResumeDriverWaits();
    void ArmDriverWaitTimer();
    void Terminate();
    void TrayIcon1DblClick();

    common::Clock& clock_;
    std::unique_ptr<platform::EndpointServer> endpoint_;
    std::unique_ptr<platform::EndpointClient> driverClient_;
    QProcess* driverProcess_ = nullptr;
    struct VersionProbe {
        qint64 mtime_ms = 0;
        int major = 0;
    };
    std::map<QString, VersionProbe> versions_;
    QLabel* Label1 = nullptr;
    QLabel* LabelStat = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    bool closed_ = false;
    uint64_t droppedTexts_ = 0;
    struct DriverWait {
        uint64_t id;
        int64_t deadline_ms;
        std::function<void()> resume;
    };
    std::vector<DriverWait> driverWaits_;  // in the order they began
    uint64_t nextDriverWaitId_ = 1;
    int waitForDriver_ms_ = kWaitForDriver_ms;
    std::unique_ptr<common::Timer> driverWaitTimer_;
};

}  // namespace zindo::player
