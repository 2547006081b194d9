// Other programs' windows over screens through the real ZindoDisplay process, on an Xvfb of the
// test's own, bare and with the Openbox window manager: a type-301 FN 16 command starts a
// program from the game's folder and lays its window exactly over screen 2; a game whose screen
// is a "JavaScript" screen gets the browser's page window over that screen and forwards the
// posted commands to the web page server from then on; a program that floods the desktop with
// windows of the awaited title and a wait that never ends leave the driver answering; only
// programs of the game's folder start; send-to-back takes a screen out of the always-on-top
// layer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "driver_x11_support.h"
#include "platform/endpoint.h"
#include "../support/desktop_session.h"

using namespace zindo;
using namespace zindo::testing;

namespace {

// Where the games' screens are configured.
const QRect kBrowserScreen(60, 620, 480, 270);  // screen 1
const QRect kScreen2(600, 300, 400, 225);

const char* const kScreensIni =
    "[INFO1]\r\nScreenXPos=60\r\nScreenYPos=620\r\nScreenWidth=480\r\nScreenHeight=270\r\n"
    "[INFO2]\r\nScreenXPos=600\r\nScreenYPos=300\r\nScreenWidth=400\r\nScreenHeight=225\r\n";

// Copy data, as the automation server sends its commands.
platform::SendResult send(const QString& text) {
    return platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, text.toUtf8(), 10000);
}

// A window's place with its window manager frame (none on a bare X server) around it.
QRect OuterRect(const QString& display, const XWindowInfo& w) {
    const auto out = RunOnDisplay(display, QStringLiteral("xprop"), {"-id", w.id, "_NET_FRAME_EXTENTS"});
    const QStringList v = out ? out->section(u'=', 1).split(u',') : QStringList();
    if (v.size() != 4) return w.rect;
    return w.rect.marginsAdded(QMargins(v[0].trimmed().toInt(), v[2].trimmed().toInt(), v[1].trimmed().toInt(),
                                        v[3].trimmed().toInt()));
}

// Every window of that title on the display, with its absolute place.
QList<QRect> WindowsTitled(const QString& display, const QString& title) {
    QList<QRect> found;
    const auto out = RunOnDisplay(display, QStringLiteral("xwininfo"), {"-root", "-tree"});
    if (!out) return found;
    const QRegularExpression line(QStringLiteral("0x[0-9a-f]+ \"%1\": .*?(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)")
                                      .arg(QRegularExpression::escape(title)));
    auto it = line.globalMatch(*out);
    while (it.hasNext()) {
        const auto m = it.next();
        found.append(QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt()));
    }
    return found;
}

std::string Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// An executable shell script.
void WriteScript(const QString& path, const QByteArray& body) {
    WriteFixture(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

const QByteArray kTestWindow = ZINDO_BIN_DIR "/zindo-test-window";

// The parameter: whether the desktop runs a window manager.
class DriverLaunch : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const QString missing = MissingPrograms({"Xvfb", "openbox", "xwininfo", "xprop"});
        if (!missing.isEmpty()) GTEST_SKIP() << "a private desktop needs " << missing.toStdString();
        x_ = GetParam() ? StartOpenboxDesktop() : std::make_unique<PrivateXServer>();
        ASSERT_TRUE(x_ && !x_->display().isEmpty()) << "the private desktop did not start";
        qputenv("ZINDO_HOME", home_.path().toLocal8Bit());
        qputenv("ZINDO_RUNTIME_DIR", home_.path().toLocal8Bit() + "/rt");
        WriteFixture(path("ZINDODebug.LOG"), "");
        WriteFixture(path("ZindoPlayer.ini"), QByteArray(kScreensIni) + "[SYSTEM]\r\nChromePath=" +
                                                  path("Browser").toUtf8() + "\r\nChromePort=8080\r\n");
    }
    void TearDown() override {
        if (driver_.state() != QProcess::NotRunning) {
            send(QStringLiteral("ZNDX"));
            driver_.waitForFinished(20000);
            EndProcess(driver_);
        }
    }

    QString path(const QString& name) const { return home_.path() + u'/' + name; }
    QString display() const { return x_->display(); }

    // A game of one definition line per screen, with no playlists or triggers.
    void writeGame(const QString& name, const QByteArray& screens) {
        const QString game = path("ZNDVideos/" + name);
        WriteFixture(game + "/screens.znd", "Number,Description,Playlist,PlayFile,Trans,Mode\r\n" + screens);
        WriteFixture(game + "/playlists.znd", "Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n");
        WriteFixture(game + "/triggers.znd", "Id,Active,Description,Trigger,Screen,Playlist,File\r\n");
    }

    // The driver as a desktop session starts it, on the test's display.
    void startDriver() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), display());
        driver_.setProcessEnvironment(env);
        driver_.setProcessChannelMode(QProcess::ForwardedChannels);
        EndWithTest(driver_);
        driver_.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
        ASSERT_TRUE(driver_.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));
    }

    // Waits for the viewable window of that title and its place once check() accepts it.
    template <typename Check>
    std::optional<XWindowInfo> waitForWindow(const QString& title, Check check) {
        std::optional<XWindowInfo> w;
        WaitFor([&] { return (w = FindXWindow(display(), title)) && w->viewable && check(*w); });
        return w;
    }

    bool viewable(const QString& title) {
        const auto w = FindXWindow(display(), title);
        return w && w->viewable;
    }

    // The driver ends on the last disconnection, cleanly (a sanitizer report fails the exit code).
    void stopDriver() {
        ASSERT_EQ(send(QStringLiteral("ZNDX")), platform::SendResult::Delivered);
        ASSERT_TRUE(driver_.waitForFinished(20000));
        EXPECT_EQ(driver_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(driver_.exitCode(), 0);
    }

    QTemporaryDir home_;
    std::unique_ptr<PrivateXServer> x_;
    QProcess driver_;
};

TEST_P(DriverLaunch, ACommandLaysALaunchedProgramsWindowOverScreenTwo) {
    writeGame("LaunchGame", "2,\"Backglass\",,,0,Show\r\n");
    // Named as a Windows pack names it: the ".bat" in a folder of another case runs its ".sh".
    WriteScript(path("ZNDVideos/LaunchGame/Tools/testwindow.sh"), "exec " + kTestWindow + " \"$@\"\n");
    startDriver();
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"LaunchGame"})"), platform::SendResult::Delivered);
    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":1})"), platform::SendResult::Delivered);
    const auto screen = waitForWindow("ZNDSCREEN2", [](const XWindowInfo& w) { return w.rect == kScreen2; });
    ASSERT_TRUE(screen) << "screen 2 never showed at " << Describe(kScreen2);

    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":16, "EX":"tools\\TestWindow.bat",)"
                   R"( "PR":"--caption \"Launched Window\" --colour orange --rect 160x90+1500+900",)"
                   R"( "WT":"Launched Window", "TO":5, "SH":1, "RS":1, "WZ":0})"),
              platform::SendResult::Delivered);
    QRect outer;
    const auto w = waitForWindow("Launched Window", [&](const XWindowInfo& i) { return (outer = OuterRect(display(), i)) == kScreen2; });
    ASSERT_TRUE(w) << "the launched program's window never showed";
    EXPECT_EQ(outer, kScreen2) << "the window with its frame lies at " << Describe(outer);
    if (!GetParam()) {
        EXPECT_EQ(w->rect, kScreen2) << "no window manager: no frame";
    }
    stopDriver();
}

// A browser screen from the game's start: the page's window (the fake browser shows it once the
// test lets it) covers the screen without a frame, the screen window itself is off, and every
// posted command from then on also goes to "ZnDServerMain"; none before.
TEST_P(DriverLaunch, AJavaScriptScreenGetsThePageWindowAndForwardingStarts) {
    writeGame("WebGame", "1,\"Web\",,,0,JavaScript\r\n2,\"Backglass\",,,0,Show\r\n");
    const QString go = path("Browser/go");
    WriteScript(path("Browser/chromium"), "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
                                          "while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.05; done\n"
                                          "exec " + kTestWindow + " --caption index1.html --colour teal --rect 300x200+10+10\n");
    QStringList forwarded;
    platform::EndpointServer web(QStringLiteral("ZnDServerMain"),
                                 [&](const platform::ReceivedMessage& m) { forwarded.append(QString::fromUtf8(m.bytes)); });
    ASSERT_TRUE(web.listen());
    startDriver();
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"WebGame"})"), platform::SendResult::Delivered);

    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":28})"), platform::SendResult::Delivered);
    ASSERT_TRUE(WaitFor([&] { return !viewable("ZNDSCREEN2"); }));

    // One connection for the posted route keeps its texts in order.
    platform::EndpointClient posted("ZindoDisplayMain");
    const QString before = QStringLiteral(R"({"mt":301, "SN":2, "FN":1})");
    ASSERT_EQ(posted.postPipeMsg(before), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return viewable("ZNDSCREEN2"); })) << "the posted command was handled";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(path("Browser/args.txt")); })) << "the browser was started";
    WriteFixture(go, "");

    QRect outer;
    const auto w = waitForWindow("index1.html", [&](const XWindowInfo& i) { return (outer = OuterRect(display(), i)) == kBrowserScreen && i.rect == kBrowserScreen; });
    ASSERT_TRUE(w) << "the page's window lies at " << Describe(outer);
    EXPECT_FALSE(viewable("ZNDSCREEN1")) << "the browser screen's own window is off";

    const QString after = QStringLiteral(R"({"mt":301, "SN":2, "FN":28})");
    ASSERT_EQ(posted.postPipeMsg(after), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return !forwarded.isEmpty() && !viewable("ZNDSCREEN2"); }));
    WaitFor([] { return false; }, 300);  // anything more would have arrived by now
    EXPECT_EQ(forwarded, QStringList{after}) << "only what was posted once the page showed";

    QFile args(path("Browser/args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(args.readAll()).startsWith("--app=http://localhost:8080/ZnDVideos/WebGame/wwwRoot/index1.html\n"));
    stopDriver();
}

// A program that opens a hundred windows of the awaited title: the first found goes over the
// screen, the others stay where they opened. A wait of 100000 seconds (held to the bound) for a
// program that is not there gives way to the screen's next launch, and the driver goes on
// handling the next commands.
TEST_P(DriverLaunch, AFloodOfWindowsAndAnEndlessWaitLeaveTheDriverAnswering) {
    writeGame("FloodGame", "2,\"Backglass\",,,0,Show\r\n");
    WriteScript(path("ZNDVideos/FloodGame/flood.sh"),
                "exec " + kTestWindow + " --caption 'Many Windows' --count 100 --rect 100x50+1700+950\n");
    startDriver();
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"FloodGame"})"), platform::SendResult::Delivered);
    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":16, "EX":"missing.exe", "WT":"Never Shown", "TO":100000, "RS":1})"),
              platform::SendResult::Delivered);
    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":16, "EX":"flood.sh", "WT":"Many Windows", "TO":10, "SH":1, "RS":1})"),
              platform::SendResult::Delivered);

    QList<QRect> windows;
    auto placedOnes = [&] {
        qsizetype n = 0;
        for (const QRect& r : std::as_const(windows)) n += r.size() != QSize(100, 50) && kScreen2.contains(r);
        return n;
    };
    EXPECT_TRUE(WaitFor([&] {
        windows = WindowsTitled(display(), "Many Windows");
        return windows.size() == 100 && placedOnes() == 1;
    })) << windows.size() << " windows, " << placedOnes() << " over screen 2";
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](const QRect& r) { return r.size() == QSize(100, 50); }), 99)
        << "the others keep their size";

    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":1})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return viewable("ZNDSCREEN2"); })) << "commands are handled during the waits";
    stopDriver();
}

// FN 16 starts only programs of the game's folder. Every way out of it (".." in either
// separator, through a folder, a ".bat"/".exe" name whose twin lies outside, a symbolic link to
// a file or to a folder, an absolute path) starts nothing and leaves one line in the log; a
// program of the folder still starts, and so do the recording scripts of the program folder.
TEST_P(DriverLaunch, OnlyProgramsOfTheGamesFolderStart) {
    if (GetParam()) GTEST_SKIP() << "the window manager plays no part";
    writeGame("FenceGame", "2,\"Backglass\",,,0,Show\r\n");
    const QString game = path("ZNDVideos/FenceGame");
    WriteScript(path("outside/escape.sh"), "echo \"$@\" >> '" + path("escaped.txt").toUtf8() + "'\n");
    WriteScript(game + "/tools/ok.sh", "echo \"$@\" > '" + path("inside.txt").toUtf8() + "'\n");
    WriteScript(path("Recordings/recordstart.sh"), "echo \"$@\" > '" + path("recorded.txt").toUtf8() + "'\n");
    ASSERT_TRUE(QFile::link(path("outside/escape.sh"), game + "/link.sh"));
    ASSERT_TRUE(QFile::link(path("outside"), game + "/linked"));
    const QString outsideCases[] = {
        R"(..\\..\\outside\\escape.sh)",
        "../../outside/escape.bat",
        "tools/../../../Outside/ESCAPE.exe",
        "link.sh",
        R"(linked\\escape.sh)",
        path("outside/escape.sh"),
    };
    startDriver();
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"FenceGame"})"), platform::SendResult::Delivered);
    for (const QString& ex : outsideCases)
        ASSERT_EQ(send(QStringLiteral(R"({"mt":301, "SN":2, "FN":16, "EX":"%1", "PR":"escaped"})").arg(ex)),
                  platform::SendResult::Delivered)
            << ex.toStdString();
    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":16, "EX":"Tools\\OK.bat", "PR":"inside"})"), platform::SendResult::Delivered);
    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":100, "OF":"take.mp4", "AU":0})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(path("inside.txt")) && QFile::exists(path("recorded.txt")); }))
        << "the game's own program and the recording script start";
    WaitFor([] { return false; }, 500);  // a program started from outside would have written by now
    EXPECT_FALSE(QFile::exists(path("escaped.txt"))) << "a program outside the game's folder ran";
    stopDriver();

    QFile log(path("ZINDODebug.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    const auto cases = static_cast<qsizetype>(std::size(outsideCases));
    EXPECT_EQ(text.count(QStringLiteral("Screen 2 launch: ")), cases) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("lies outside")), cases - 1)
        << "all but the absolute path, which names a (missing) file of the folder";
}

// FN 5 takes a screen that stays on top out of the always-on-top layer: it goes behind the
// table's window, not just to the bottom of that layer.
TEST_P(DriverLaunch, SendToBackPutsAStayOnTopScreenBehindTheTable) {
    if (!GetParam()) GTEST_SKIP() << "stacking layers are the window manager's";
    writeGame("BackGame", "2,\"Backglass\",,,0,Show\r\n");
    startDriver();
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"BackGame"})"), platform::SendResult::Delivered);
    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":1})"), platform::SendResult::Delivered);
    const auto screen = waitForWindow("ZNDSCREEN2", [](const XWindowInfo&) { return true; });
    ASSERT_TRUE(screen);
    QProcess table;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display());
    table.setProcessEnvironment(env);
    EndWithTest(table);
    table.start(QString::fromUtf8(kTestWindow), {"--caption", "Table", "--colour", "navy", "--rect", "1200x800+300+200"});
    const auto tableWindow = waitForWindow("Table", [](const XWindowInfo&) { return true; });
    ASSERT_TRUE(tableWindow) << "the table's window never showed";
    const qulonglong screenId = XWindowNumber(screen->id), tableId = XWindowNumber(tableWindow->id);
    auto stackIndex = [&](qulonglong id) { return RootWindowList(display(), "_NET_CLIENT_LIST_STACKING").indexOf(id); };
    auto above = [&] {
        const auto state = RunOnDisplay(display(), QStringLiteral("xprop"), {"-id", screen->id, "_NET_WM_STATE"});
        return state && state->contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
    };

    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":4, "FS":1})"), platform::SendResult::Delivered);
    ASSERT_TRUE(WaitFor([&] { return above() && stackIndex(screenId) > stackIndex(tableId); })) << "FN 4 keeps it on top";
    ASSERT_EQ(send(R"({"mt":301, "SN":2, "FN":5})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return !above() && stackIndex(screenId) >= 0 && stackIndex(screenId) < stackIndex(tableId); }))
        << "the screen at " << stackIndex(screenId) << ", the table at " << stackIndex(tableId)
        << (above() ? ", still above" : "");
    stopDriver();
    EndProcess(table);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DriverLaunch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Openbox" : "BareXvfb"; });

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
