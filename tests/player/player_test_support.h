// Running the automation server in tests: each test binary wraps itself in its own session
// bus with private runtime, data and home folders, the server registered for activation; a
// fake driver script stands in for the display driver and records every text it receives.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <ostream>

#include "platform/endpoint.h"
#include "player/pin_display_interface.h"
#include "../support/wait_for.h"

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zindo::testing {
using namespace zindo::player;

// Call first in main(): outside its own bus, the binary sets up the folders, registers the
// server and runs itself again under dbus-run-session; returns that run's exit code. Inside,
// returns -1 and the test runs.
inline int RunInsideOwnSessionBus(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("ZINDO_PLAYER_TEST_BUS")) return -1;
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString rt = root.path() + "/rt";
    QDir().mkpath(rt);
    QFile::setPermissions(rt, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(root.path() + "/home");
    QDir().mkpath(root.path() + "/data");
    qputenv("ZINDO_RUNTIME_DIR", rt.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", rt.toLocal8Bit());
    qputenv("ZINDO_HOME", (root.path() + "/home").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root.path() + "/data").toLocal8Bit());
    qputenv("ZINDO_PLAYER_TEST_BUS", "1");
    if (QProcess::execute(QStringLiteral(ZINDO_BIN_DIR "/ZindoPlayer"), {QStringLiteral("/RegServer")}) != 0) return 1;
    QStringList args = {QStringLiteral("--"), QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return QProcess::execute(QStringLiteral("dbus-run-session"), args);
}

// The main() of a test program against the server: its own session bus (see above), then the
// tests under a Qt application on the X display where there is one, else offscreen.
inline int RunServerTests(int argc, char** argv) {
    const int outer = RunInsideOwnSessionBus(argc, argv);
    if (outer >= 0) return outer;
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

inline QString Home() { return qEnvironmentVariable("ZINDO_HOME") + u'/'; }

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

inline QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// The stand-in driver: answers "--version" with the given version, records its arguments,
// prints every received text into "driver.txt" (the listening process's id into "driver.pid"),
// announces itself with "DriverStartedX" and ends on the close request. beforeAnnouncing runs
// in the script once its endpoint is up (a "sleep" makes a slow driver, an "exec" of the
// listener one that never announces itself).
inline void InstallFakeDriver(const QString& name = QStringLiteral("ZindoDisplay"), const QByteArray& version = "2.0.0",
                              const QByteArray& beforeAnnouncing = "") {
    const QByteArray script =
        "#!/bin/sh\n"
        "if [ \"$1\" = --version ]; then echo \"ZindoDisplay Version " + version + "\"; exit 0; fi\n"
        "echo \"$@\" >> \"$ZINDO_HOME/driver-args.txt\"\n"
        "\"" ZINDO_BIN_DIR "/zindo-msg\" listen ZindoDisplayMain >> \"$ZINDO_HOME/driver.txt\" &\n"
        "pid=$!\n"
        "echo $pid > \"$ZINDO_HOME/driver.pid\"\n"
        "n=0\n"
        "while [ ! -S \"$ZINDO_RUNTIME_DIR/ZindoDisplayMain\" ]; do\n"
        "  n=$((n + 1)); [ $n -gt 2000 ] && { echo 'stand-in driver: no endpoint after 20 s' >&2; kill $pid; exit 1; }\n"
        "  sleep 0.01\n"
        "done\n" + beforeAnnouncing + "\n"
        "\"" ZINDO_BIN_DIR "/zindo-msg\" send --legacy ZNDMainForm DriverStartedX\n"
        "wait $pid\n";
    WriteFile(Home() + name, script);
    QFile::setPermissions(Home() + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A game with screens, playlists and one trigger.
inline void InstallGame(const QString& name) {
    const QString game = Home() + "ZNDVideos/" + name + "/";
    WriteFile(game + "screens.znd", "Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n0,\"Topper\",,,0,Show,100,\r\n2,\"Backglass\",,,0,Show,100,\r\n");
    WriteFile(game + "playlists.znd", "Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n2,Attract,a,0,0,100,0\r\n");
    WriteFile(game + "triggers.znd",
              "Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n"
              "1,1,\"w25\",W25,2,Attract,,100,1,0,0,0,normal,0\r\n");
}

class Bus {
public:
    Bus() : bus_(QDBusConnection::sessionBus()) {}
    QDBusConnection& connection() { return bus_; }

    QDBusMessage call(const QString& path, const char* iface, const QString& method, const QVariantList& args = {}, int timeout_ms = 30000) {
        QDBusMessage msg = QDBusMessage::createMethodCall(QLatin1String(kBusName), path, QLatin1String(iface), method);
        msg.setArguments(args);
        return bus_.call(msg, QDBus::Block, timeout_ms);
    }
    QDBusMessage pin(const QString& path, const QString& method, const QVariantList& args = {}) {
        return call(path, kPinDisplayInterface, method, args);
    }
    QString create() {
        return call(QLatin1String(kFactoryPath), kFactoryInterface, QStringLiteral("Create")).arguments().value(0).value<QDBusObjectPath>().path();
    }
    QDBusMessage release(const QString& path) {
        return call(QLatin1String(kFactoryPath), kFactoryInterface, QStringLiteral("Release"), {QVariant::fromValue(QDBusObjectPath(path))});
    }
    bool serverRuns() { return bus_.interface()->isServiceRegistered(QLatin1String(kBusName)); }

private:
    QDBusConnection bus_;
};

// A test against the server: a fresh stand-in driver and game "Demo" before, and neither server
// nor driver left running after.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"driver.txt", "driver-args.txt"}) QFile::remove(Home() + f);
        QDir(Home() + "ZNDVideos").removeRecursively();
        InstallFakeDriver();
        InstallGame("Demo");
    }
    void TearDown() override {
        EXPECT_TRUE(WaitFor([&] { return !bus_.serverRuns(); }, 15000)) << "server still runs";
        EXPECT_TRUE(WaitFor([] { return !platform::EndpointExists("ZindoDisplayMain"); }, 15000)) << "driver still runs";
    }
    QStringList driverLines() { return ReadLines(Home() + "driver.txt"); }
    bool driverGot(const QString& text) {
        return WaitFor([&] { return driverLines().contains(text); }, 20000);
    }
    Bus bus_;
};

}  // namespace zindo::testing
