// ZindoPlayer: the automation server. Serves the automation objects on the session bus as
// "org.zindo.ZindoPlayer" and to Windows programs under Wine on the loopback bridge, starts
// the display driver for them and ends it with the last one. Without a session bus it serves
// the bridge alone.
//   ZindoPlayer /regserver | /unregserver   install or remove the user's bus activation file
//   ZindoPlayer -Embedding                  started by the bus: ends with its last object
#include <QApplication>
#include <QDBusConnection>
#include <cstdio>
#include <exception>
#include <memory>

#include "common/clock.h"
#include "platform/desktop_platform.h"
#include "platform/process.h"
#include "player/pin_display_bridge.h"
#include "player/pin_display_service.h"
#include "player/registration.h"
#include "player/server_window.h"

using namespace zindo;

namespace {

// Every exception that reaches the event loop ends in the error file and an orderly end.
class PlayerApplication : public QApplication {
public:
    using QApplication::QApplication;
    player::TZNDMainForm* form = nullptr;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            if (form) form->AppException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            if (form) form->AppException(QStringLiteral("Unknown exception"));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    const player::ServerSwitch sw = player::ParseServerSwitch(args);
    if (sw == player::ServerSwitch::RegServer || sw == player::ServerSwitch::UnregServer) {
        QCoreApplication core(argc, argv);
        QString error;
        const bool ok = sw == player::ServerSwitch::RegServer ? player::RegisterServer(QCoreApplication::applicationFilePath(), &error)
                                                      : player::UnregisterServer(&error);
        if (!ok) std::fprintf(stderr, "ZindoPlayer: %s\n", qPrintable(error));
        return ok ? 0 : 1;
    }

    platform::PrepareDesktopPlatform();  // X11 wherever a display is reachable, no scaling
    PlayerApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZindoPlayer"));
    app.setQuitOnLastWindowClosed(false);

    player::TZNDMainForm form(common::SystemClock(), sw == player::ServerSwitch::Embedding);
    app.form = &form;
    QObject::connect(&form, &player::TZNDMainForm::terminateRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QString error;
    if (!form.FormCreate(&error)) {
        std::fprintf(stderr, "ZindoPlayer: %s\n", qPrintable(error));
        return 1;
    }
    // The bus name first: a server that cannot take it (another one serves it) ends before
    // its bridge file replaces the other's.
    player::PinDisplayService service(form, QDBusConnection::sessionBus());
    QObject::connect(&form, &player::TZNDMainForm::withdrawRegistration, &service, &player::PinDisplayService::Withdraw);
    const bool busThere = QDBusConnection::sessionBus().isConnected();
    if (!service.Register(&error) && busThere) {
        std::fprintf(stderr, "ZindoPlayer: %s\n", qPrintable(error));
        return 1;
    }
    player::PinDisplayBridge bridge(form);
    QString bridgeError;
    const bool bridgeUp = bridge.Listen(&bridgeError);
    if (!bridgeUp) std::fprintf(stderr, "ZindoPlayer: no bridge for Windows programs: %s\n", qPrintable(bridgeError));
    if (!busThere && !bridgeUp) {
        std::fprintf(stderr, "ZindoPlayer: %s\n", qPrintable(error));
        return 1;
    }
    // Without a bus, a server started for a Windows program that never comes ends as one
    // started by the bus does.
    std::unique_ptr<common::Timer> idleExit;
    if (!busThere && form.StartedByAutomation) {
        idleExit = form.clock().createTimer([&] {
            idleExit->stop();
            if (form.HeldObjects == 0) form.HandleLastRelease();
        });
        idleExit->start(player::kIdleExit_ms);
    }
    platform::SessionEndSignals sessionEnd;
    QObject::connect(&sessionEnd, &platform::SessionEndSignals::queryEndSession, &form, &player::TZNDMainForm::QueryEndSession);
    QObject::connect(&sessionEnd, &platform::SessionEndSignals::endSession, &form, [&form] { form.EndSession(true); });
    app.exec();
    app.form = nullptr;
    return 0;
}
