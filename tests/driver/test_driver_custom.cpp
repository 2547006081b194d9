// Custom screen commands through the real ZindoDisplay process: DirectOutput calls reach a
// stand-in service (on a bus of the test's own) in order and with their arguments, none before
// the start or after the finish, once for a command to every screen; and on the X server,
// type-301 commands hide and show screens (one or all with screen 99) and set a screen's
// opacity property.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <thread>

#include "platform/endpoint.h"
#include "../support/desktop_session.h"
#include "../support/direct_output_standin.h"
#include "../support/wait_for.h"

using namespace zindo;
using namespace zindo::testing;

namespace {

class DriverCustom : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_driver_custom";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        qputenv("ZINDO_HOME", home_.path().toLocal8Bit());
        qputenv("ZINDO_RUNTIME_DIR", home_.path().toLocal8Bit() + "/rt");
        QFile ini(home_.path() + "/ZindoPlayer.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[INFO]\nScreenXPos=0\nScreenYPos=0\nScreenWidth=320\nScreenHeight=200\n"
                  "[INFO1]\nScreenXPos=400\nScreenYPos=0\nScreenWidth=320\nScreenHeight=200\n");
    }
    void TearDown() override {
        if (driver_.state() != QProcess::NotRunning) {
            send("ZNDX");
            if (!driver_.waitForFinished(5000)) driver_.kill();
            driver_.waitForFinished(5000);
        }
    }
    void start(const QString& busAddress) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        driver_.setProcessEnvironment(env);
        driver_.setProcessChannelMode(QProcess::ForwardedChannels);
        driver_.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
        ASSERT_TRUE(driver_.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));
    }
    // Sends from another thread while this one keeps its event loop (and the stand-in) going.
    static bool send(const char* text) {
        platform::SendResult r = platform::SendResult::Failed;
        bool done = false;
        std::thread t([&] {
            r = platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, QByteArray(text), 10000);
            done = true;
        });
        WaitFor([&] { return done; });
        t.join();
        return r == platform::SendResult::Delivered;
    }

    QTemporaryDir home_;
    QProcess driver_;
};

TEST_F(DriverCustom, DirectOutputCallsReachTheServiceInOrder) {
    PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
    DirectOutputStandIn service(bus.address(), DirectOutputStandIn::Answer::Reply);
    ASSERT_TRUE(service.registered());
    start(bus.address());
    ASSERT_TRUE(send(R"({"mt":1, "SN":0, "root": "Game"})"));
    ASSERT_TRUE(send(R"({"mt":1, "SN":1, "root": "Game"})"));
    ASSERT_TRUE(send(R"({"mt":301, "SN":0, "FN":202, "EL":"E1", "EV":1})"));  // before the start
    ASSERT_TRUE(send(R"({"mt":301, "SN":0, "FN":201})"));
    ASSERT_TRUE(send(R"({"mt":301, "SN":1, "FN":200, "N1":"Attack", "N2":"attack.vpx", "N3":"afm_113b"})"));
    ASSERT_TRUE(send(R"({"mt":301, "SN":0, "FN":202, "EL":"S12", "EV":1})"));  // right behind it
    ASSERT_TRUE(send(R"({"mt":22, "SN":0, "play":"{'FN':202,'EL':'L3','EV':255}", "file":"", "Vol":100, "Force":0})"));
    ASSERT_TRUE(send(R"({"mt":32, "SN":0, "play":"{'FN':202,'EL':'W7','EV':-2}", "file":"", "Vol":100, "priort":0, "playt":9, "sec":0, "spec":""})"));
    ASSERT_TRUE(WaitFor([&] { return service.calls.size() >= 3; }, 10000));
    ASSERT_TRUE(send(R"({"mt":301, "SN":0, "FN":201})"));
    ASSERT_TRUE(send(R"({"mt":301, "SN":0, "FN":202, "EL":"S12", "EV":0})"));  // after the finish
    ASSERT_TRUE(WaitFor([&] { return service.calls.size() >= 4; }, 10000));
    WaitFor([] { return false; }, 300);  // anything more would have arrived by now
    EXPECT_EQ(service.calls, QStringList({"Init(Attack,attack.vpx,afm_113b)", "UpdateNamedTableElement(S12,1)",
                                          "UpdateNamedTableElement(W7,-2)", "Finish()"}))
        << "the type-22 text is a plain play request, not a command";

    // The framework is one for the whole driver: a command to every screen reaches it once,
    // however many screens are open.
    service.calls.clear();
    ASSERT_TRUE(send(R"({"mt":301, "SN":99, "FN":200, "N1":"Attack", "N2":"attack.vpx", "N3":"afm_113b"})"));
    ASSERT_TRUE(send(R"({"mt":301, "SN":99, "FN":202, "EL":"S12", "EV":1})"));
    ASSERT_TRUE(send(R"({"mt":301, "SN":99, "FN":201})"));
    ASSERT_TRUE(WaitFor([&] { return service.calls.size() >= 3; }, 10000));
    WaitFor([] { return false; }, 500);  // anything more would have arrived by now
    EXPECT_EQ(service.calls, QStringList({"Init(Attack,attack.vpx,afm_113b)", "UpdateNamedTableElement(S12,1)", "Finish()"}));
}

TEST_F(DriverCustom, CommandsHideShowAndSetOpacityOnTheXServer) {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    qputenv("QT_QPA_PLATFORM", "xcb");
    start(QStringLiteral("disabled:"));
    qunsetenv("QT_QPA_PLATFORM");
    for (const char* open : {R"({"mt":1, "SN":0, "root": "Game"})", R"({"mt":1, "SN":1, "root": "Game"})"}) ASSERT_TRUE(send(open));
    ASSERT_TRUE(send(R"({"mt":301, "SN":99, "FN":1})"));
    auto viewable = [&](const char* title) {
        const auto w = FindXWindow(display, QString::fromLatin1(title));
        return w && w->viewable;
    };
    EXPECT_TRUE(WaitFor([&] { return viewable("ZNDSCREEN0") && viewable("ZNDSCREEN1"); })) << "FN 1 to screen 99 shows both";
    ASSERT_TRUE(send(R"({"mt":301, "SN":1, "FN":28})"));
    EXPECT_TRUE(WaitFor([&] { return !viewable("ZNDSCREEN1"); })) << "FN 28 hides screen 1";
    EXPECT_TRUE(viewable("ZNDSCREEN0")) << "and only screen 1";
    ASSERT_TRUE(send(R"({"mt":301, "SN":99, "FN":28})"));
    EXPECT_TRUE(WaitFor([&] { return !viewable("ZNDSCREEN0"); }));
    ASSERT_TRUE(send(R"({"mt":301, "SN":0, "FN":1})"));
    ASSERT_TRUE(WaitFor([&] { return viewable("ZNDSCREEN0"); }));

    ASSERT_TRUE(send(R"({"mt":301, "SN":0, "FN":20, "AM":1, "AV":64})"));
    const auto w = FindXWindow(display, QStringLiteral("ZNDSCREEN0"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(WaitFor([&] {
        const auto p = RunOnDisplay(display, "xprop", {"-id", w->id, "_NET_WM_WINDOW_OPACITY"});
        const qulonglong v = p ? p->section(u'=', 1).trimmed().toULongLong() : 0;
        return v > 0x3F000000ull && v < 0x41000000ull;  // 64 of 255
    }));
}

}  // namespace
