// The real ZindoDisplay on the desktops cabinets run: a Wayland session (headless Weston with
// XWayland), an X11 desktop with the Openbox window manager, and displays scaled by Qt's
// variables or by Xft.dpi. Screens are X11 windows at their configured device pixels, carry
// no decorations and never take the keyboard focus from the table's window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include "driver_x11_support.h"
#include "platform/endpoint.h"
#include "../support/desktop_session.h"
#include "../support/run_ffmpeg.h"

using namespace zindo;
using namespace zindo::testing;

namespace {

// Sends the text as copy data with id 1 and a 10000 ms timeout to the endpoint the driver opens.
// Some callers ignore the result.
platform::SendResult send(const QString& text) { return platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, text.toUtf8(), 10000); }

// A program folder of its own for one driver run; the test talks to that driver's endpoint.
class DriverHome {
public:
    DriverHome() {
        // qputenv changes this test process's environment, and startDriver copies it into the
        // driver. A later DriverHome therefore overwrites the folder for drivers started after it.
        qputenv("ZINDO_HOME", dir_.path().toLocal8Bit());
        qputenv("ZINDO_RUNTIME_DIR", dir_.path().toLocal8Bit() + "/rt");
        // An empty debug log is written first, so log() reads only what this run adds.
        WriteFixture(path("ZINDODebug.LOG"), "");
    }
    QString path(const QString& name) const { return dir_.path() + u'/' + name; }
    QString log() const {
        QFile f(path("ZINDODebug.LOG"));
        // Returns an empty string when the file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Starts the driver as a desktop session would: the test's own platform choice removed,
    // the given display and extra variables set.
    bool startDriver(QProcess& driver, const QString& display, const QList<std::pair<QString, QString>>& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The driver inherits the system environment, including the ZINDO variables set by the
        // constructor.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), display);
        for (const auto& [name, value] : extra) env.insert(name, value);
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::ForwardedChannels);
        EndWithTest(driver);
        driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
        // True only if the process starts within 10 s and its endpoint then appears.
        return driver.waitForStarted(10000) && WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); });
    }

    // Ends the driver the way the automation server does (last connection gone).
    static void stopDriver(QProcess& driver) {
        // "ZNDX" asks the driver to exit. EndProcess then runs whether or not it finished within
        // the 20 s.
        send(QStringLiteral("ZNDX"));
        EXPECT_TRUE(driver.waitForFinished(20000));
        EndProcess(driver);
    }

private:
    // The temporary folder, with the fixtures and log written into it, is removed when the
    // DriverHome goes out of scope.
    QTemporaryDir dir_;
};

std::string Describe(const std::optional<XWindowInfo>& w) {
    // Otherwise gives "x,y WxH", for example "100,50 400x300 (not viewable)".
    if (!w) return "not found";
    return QStringLiteral("%1,%2 %3x%4%5")
        .arg(w->rect.x())
        .arg(w->rect.y())
        .arg(w->rect.width())
        .arg(w->rect.height())
        .arg(w->viewable ? "" : " (not viewable)")
        .toStdString();
}

// Waits until the screen window of that title is viewable and its rectangle passes the check.
template <typename Check>
std::optional<XWindowInfo> WaitForScreen(const QString& display, const QString& title, Check check) {
    std::optional<XWindowInfo> w;
    // The assignment inside the condition keeps the last window found even when the wait times
    // out, so a failing expectation can still print what was there. The result of WaitFor itself
    // is not checked.
    WaitFor([&] { return (w = FindXWindow(display, title)) && w->viewable && check(w->rect); });
    return w;
}

// Sections INFO, INFO2 and INFO5 hold the same rectangles as the titles ZNDSCREEN0, ZNDSCREEN2 and
// ZNDSCREEN5 below, entry by entry. Lines end in CRLF.
const char* const kThreeScreensIni =
    "[INFO]\r\nScreenXPos=0\r\nScreenYPos=0\r\nScreenWidth=320\r\nScreenHeight=200\r\n"
    "[INFO2]\r\nScreenXPos=100\r\nScreenYPos=50\r\nScreenWidth=400\r\nScreenHeight=300\r\n"
    "[INFO5]\r\nScreenXPos=1101\r\nScreenYPos=501\r\nScreenWidth=501\r\nScreenHeight=301\r\n";

// The order matters: screenIds[1] later refers to ZNDSCREEN2.
const std::pair<const char*, QRect> kThreeScreens[] = {{"ZNDSCREEN0", QRect(0, 0, 320, 200)},
                                                        {"ZNDSCREEN2", QRect(100, 50, 400, 300)},
                                                        {"ZNDSCREEN5", QRect(1101, 501, 501, 301)}};

// ---------------------------------------------------------------- Wayland session

TEST(DriverDesktops, WaylandSessionGetsX11ScreensThroughXWayland) {
    const QString missing = MissingPrograms({"weston", "Xwayland", "xwininfo"});
    if (!missing.isEmpty()) GTEST_SKIP() << "a Wayland session needs Weston with XWayland, " << missing.toStdString();
    WestonSession weston;
    ASSERT_FALSE(weston.display().isEmpty()) << "Weston with XWayland did not come up";

    DriverHome home;
    WriteFixture(home.path("ZindoPlayer.ini"), kThreeScreensIni);
    QProcess driver;
    // The session variables point the driver at the Wayland socket, while DISPLAY is Weston's
    // XWayland server.
    ASSERT_TRUE(home.startDriver(driver, weston.display(),
                                 {{"XDG_SESSION_TYPE", "wayland"},
                                  {"WAYLAND_DISPLAY", weston.socket()},
                                  {"XDG_RUNTIME_DIR", weston.runtimeDir()}}));
    // Type 1 opens screen 2, and type 23 with "show" makes it visible.
    ASSERT_EQ(send(R"({"mt":1, "SN":2, "root": "Demo"})"), platform::SendResult::Delivered);
    ASSERT_EQ(send(R"({"mt":23, "SN":2, "Func":"show"})"), platform::SendResult::Delivered);

    // Weston's own X11 window manager chooses where a window goes: the size is ours.
    const auto w = WaitForScreen(weston.display(), "ZNDSCREEN2", [](const QRect& r) { return r.size() == QSize(400, 300); });
    // Only the size is compared, because the window manager picks the position.
    EXPECT_TRUE(w && w->viewable && w->rect.size() == QSize(400, 300)) << "ZNDSCREEN2 on XWayland: " << Describe(w);

    DriverHome::stopDriver(driver);
    // The log must name the xcb platform, which shows the driver used X11 through XWayland even in
    // a Wayland session.
    EXPECT_TRUE(home.log().contains("Display Platform xcb")) << home.log().toStdString();
}

// ---------------------------------------------------------------- Openbox

bool Undecorated(const QString& display, const QString& id) {
    const auto out = RunOnDisplay(display, QStringLiteral("xprop"), {"-id", id, "_NET_FRAME_EXTENTS"});
    // A frame extent of zero on all four sides means the window manager drew no decorations.
    return out && out->contains(QStringLiteral("= 0, 0, 0, 0"));
}

TEST(DriverDesktops, UnderOpenboxScreensLandExactlyAndLeaveTheFocusAlone) {
    const QString missing = MissingPrograms({"Xvfb", "openbox", "xev", "xdotool", "xprop", "xwininfo", "ffmpeg"});
    if (!missing.isEmpty()) GTEST_SKIP() << "a window manager desktop needs " << missing.toStdString();
    const std::unique_ptr<PrivateXServer> x = StartOpenboxDesktop();
    ASSERT_TRUE(x) << "Xvfb with Openbox did not start";
    const QString display = x->display();

    // The table: a window of another program that has the keyboard focus.
    QProcess table;
    QProcessEnvironment tableEnv = QProcessEnvironment::systemEnvironment();
    tableEnv.insert("DISPLAY", display);
    table.setProcessEnvironment(tableEnv);
    EndWithTest(table);
    // An xev window titled PlayfieldTable that reports only focus events plays the table that owns
    // the keyboard.
    table.start("xev", {"-name", "PlayfieldTable", "-geometry", "800x500+300+200", "-event", "focus"});
    std::optional<XWindowInfo> tableWin;
    ASSERT_TRUE(WaitFor([&] { return (tableWin = FindXWindow(display, "PlayfieldTable")) && tableWin->viewable; }))
        << "the table window on " << display.toStdString() << ": " << Describe(tableWin);
    // The window id is turned into a number so it can be compared with FocusedWindow and the
    // stacking list.
    const qulonglong tableId = XWindowNumber(tableWin->id);
    ASSERT_TRUE(RunOnDisplay(display, "xdotool", {"windowactivate", "--sync", QString::number(tableId)}));
    // The check starts only once the table holds the focus, so any later change is caused by the
    // driver.
    ASSERT_TRUE(WaitFor([&] { return FocusedWindow(display) == tableId; })) << "the table window never got the focus";

    DriverHome home;
    WriteFixture(home.path("ZindoPlayer.ini"), kThreeScreensIni);
    const QString game = home.path("ZNDVideos/WmGame");
    for (const char* list : {"Clip0", "Clip2", "Clip5"}) {
        QDir().mkpath(game + u'/' + list);
        // Each playlist folder gets a one-second blue 160x90 clip, so items end quickly during the
        // focus watch.
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=160x90:r=30:d=1", "-c:v", "libx264", "-pix_fmt",
                               "yuv420p", "-preset", "ultrafast", game + u'/' + list + "/clip.mp4"}));
    }
    // Screen 2 is "ForceOn": above every other window; 0 and 5 show and come to the front on play.
    WriteFixture(game + "/screens.znd", "h\r\n0,\"Topper\",,,0,Show\r\n2,\"Backglass\",,,0,ForceOn\r\n5,\"FullDMD\",,,0,Show\r\n");
    WriteFixture(game + "/playlists.znd", "h\r\n0,Clip0,d,0,0,100,0\r\n2,Clip2,d,0,0,100,0\r\n5,Clip5,d,0,0,100,0\r\n");

    QProcess driver;
    ASSERT_TRUE(home.startDriver(driver, display));
    // RN names the game folder created above under ZNDVideos, which holds the screens and
    // playlists fixtures.
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"WmGame"})"), platform::SendResult::Delivered);

    QList<qulonglong> screenIds;
    for (const auto& [title, rect] : kThreeScreens) {
        const QRect want = rect;
        const auto w = WaitForScreen(display, title, [&](const QRect& r) { return r == want; });
        // Each screen must match its configured rectangle exactly, position included.
        EXPECT_TRUE(w && w->rect == want) << title << " under Openbox: " << Describe(w);
        if (!w) continue;
        EXPECT_TRUE(Undecorated(display, w->id)) << title << " has a frame";
        // Only the screens that were found are added, so the size assertion below stops the test
        // before screenIds[1] could be out of range.
        screenIds.append(XWindowNumber(w->id));
    }
    ASSERT_EQ(screenIds.size(), 3);

    // Start, loop and stop items on every screen while watching the focus.
    qulonglong focusThief = 0;
    auto watchFocus = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            const qulonglong f = FocusedWindow(display);
            // A focus of 0 counts as no focus and is ignored. Any other window that is not the
            // table counts as a thief.
            if (f != tableId && f != 0 && focusThief == 0) focusThief = f;
            // Events keep being processed while polling, so the waits do not block this process.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    };
    for (int sn : {0, 2, 5})
        send(QStringLiteral(R"({"mt":22, "SN":%1, "play":"Clip%1","file":"","Vol":100,"Force":5})").arg(sn));
    // Screen 5 loops, so it keeps playing through the focus watch while the other clips end.
    send(R"({"mt":30, "SN":5, "LoopMode":1})");
    watchFocus(2500);  // the one-second clips end, screen 5 loops
    send(R"({"mt":23, "SN":5, "Func":"stop"})");
    send(R"({"mt":32, "SN":0, "play":"Clip0","file":"","Vol":100,"priort":5,"playt":1,"sec":0,"spec":""})");
    watchFocus(1500);
    EXPECT_EQ(focusThief, 0u) << "a screen took the focus: window " << focusThief;
    EXPECT_EQ(FocusedWindow(display), tableId);

    // The table is clicked again (activated and raised): the "ForceOn" screen stays above it.
    ASSERT_TRUE(RunOnDisplay(display, "xdotool", {"windowactivate", "--sync", QString::number(tableId)}));
    watchFocus(300);
    // The EWMH stacking list runs from bottom to top, so a higher index means a window is above.
    const QList<qulonglong> stacking = RootWindowList(display, "_NET_CLIENT_LIST_STACKING");
    // screenIds[1] is ZNDSCREEN2, the screen with ForceOn.
    EXPECT_GT(stacking.indexOf(screenIds[1]), stacking.indexOf(tableId)) << "ForceOn screen 2 went below the table";
    EXPECT_NE(stacking.indexOf(tableId), -1);

    DriverHome::stopDriver(driver);
    EndProcess(table);
}

// ---------------------------------------------------------------- scaled displays

TEST(DriverDesktops, ScaledDisplaysLeaveScreenRectanglesExact) {
    const QString missing = MissingPrograms({"Xvfb", "xprop", "xwininfo"});
    if (!missing.isEmpty()) GTEST_SKIP() << "scaled displays are tried on a private Xvfb: " << missing.toStdString();
    struct Scaling {
        const char* what;
        QList<std::pair<QString, QString>> env;
        const char* xftDpi;  // an X resource a scaled desktop sets, or nullptr
    };
    const Scaling cases[] = {
        {"QT_SCALE_FACTOR=2", {{"QT_SCALE_FACTOR", "2"}}, nullptr},
        {"QT_SCREEN_SCALE_FACTORS=2", {{"QT_SCREEN_SCALE_FACTORS", "2"}}, nullptr},
        {"Xft.dpi: 192", {}, "192"},
        {"everything a scaled KDE session sets",
         {{"QT_SCREEN_SCALE_FACTORS", "1.5"}, {"QT_AUTO_SCREEN_SCALE_FACTOR", "1"}, {"QT_ENABLE_HIGHDPI_SCALING", "1"},
          {"QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough"}},
         "144"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new Xvfb, so an Xft.dpi set for one case does not carry over to the
        // next.
        PrivateXServer x;
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        if (c.xftDpi) {
            // Xft.dpi is set in the root RESOURCE_MANAGER property as 8-bit string data, where a
            // scaled desktop puts it.
            ASSERT_TRUE(RunOnDisplay(x.display(), "xprop",
                                     {"-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                                      QStringLiteral("Xft.dpi:\t%1\n").arg(QLatin1String(c.xftDpi))}));
        }
        DriverHome home;
        WriteFixture(home.path("ZindoPlayer.ini"), kThreeScreensIni);
        QProcess driver;
        ASSERT_TRUE(home.startDriver(driver, x.display(), c.env));
        for (int sn : {0, 2, 5}) {
            // Each screen is opened and shown. The send results are not checked, and the rectangle
            // waits below show the outcome.
            send(QStringLiteral(R"({"mt":1, "SN":%1, "root": "Demo"})").arg(sn));
            send(QStringLiteral(R"({"mt":23, "SN":%1, "Func":"show"})").arg(sn));
        }
        for (const auto& [title, rect] : kThreeScreens) {
            const QRect want = rect;
            const auto w = WaitForScreen(x.display(), title, [&](const QRect& r) { return r == want; });
            EXPECT_TRUE(w && w->rect == want) << title << ": " << Describe(w);
        }
        // A moved screen keeps exact pixels too.
        send(R"({"mt":3,"SN":2,"x":701,"y":151,"width":321,"height":241,"popup":0})");
        // The rectangle sent in the type-3 message must come back unscaled as 701,151 321x241.
        const auto moved =
            WaitForScreen(x.display(), "ZNDSCREEN2", [](const QRect& r) { return r == QRect(701, 151, 321, 241); });
        EXPECT_TRUE(moved && moved->rect == QRect(701, 151, 321, 241)) << "moved: " << Describe(moved);
        DriverHome::stopDriver(driver);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The QCoreApplication exists before any test runs, since the tests process events and use Qt
    // types.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
