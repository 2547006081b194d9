// Windows table scripts under Wine, end to end: a fresh Wine prefix under the build tree gets
// the COM server with "zindo-wine install --progid", and Wine's own cscript runs VBScript
// against it. The DLL starts the native server, the driver gets the same texts as from the
// same calls over the session bus, the script's end releases the object ("ZNDX"), the real
// driver shows the clip and the label, and a server that stops answering mid-call gives the
// script an error it can catch within the time-out.
#include <gtest/gtest.h>

#include <signal.h>

#include <QStandardPaths>

#include "../driver/driver_x11_support.h"
#include "../player/player_test_support.h"

using namespace zindo;
using namespace zindo::testing;

namespace {

constexpr const char* kProgId = "Cabinet.Backglass";

// How cscript of one side of the prefix is started.
struct Side {
    const char* name;
    QString loader;
    QString cscript;
};

// Wine's 64-bit loader: "wine" starts 32-bit programs first where Wine's 32-bit side is there.
QString Wine64() {
    const QString inPath = QStandardPaths::findExecutable("wine64");
    if (!inPath.isEmpty()) return inPath;
    return QFile::exists("/usr/lib/wine/wine64") ? QStringLiteral("/usr/lib/wine/wine64") : QStringLiteral("wine");
}

QString WinePath(const QString& unixPath) { return "Z:" + QString(unixPath).replace('/', '\\'); }

QProcessEnvironment WineEnv() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WINEPREFIX", ZINDO_WINE_PREFIX);
    env.insert("WINEDEBUG", "-all");
    env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
    return env;
}

// Runs a command with the Wine environment; its output, or nullopt when it failed.
std::optional<QString> RunWine(const QString& program, const QStringList& args, int timeout_ms = 120000) {
    QProcess p;
    p.setProcessEnvironment(WineEnv());
    p.start(program, args);
    if (!p.waitForFinished(timeout_ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::cerr << program.toStdString() << " failed: " << p.readAllStandardError().toStdString() << "\n";
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A VBScript file of these lines (CRLF, as written on Windows) in the test's home folder.
QString WriteScript(const QString& name, const QStringList& lines) {
    const QString path = Home() + name;
    WriteFile(path, (lines.join("\r\n") + "\r\n").toUtf8());
    return path;
}

class WineCom : public ServerTest {
protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable("wine").isEmpty() || QLatin1String(ZINDO_WINE_DLL64).isEmpty()) return;
        QDir(ZINDO_WINE_PREFIX).removeRecursively();
        prefixReady_ = RunWine("wineboot", {"--init"}).has_value() &&
                       RunWine(ZINDO_BIN_DIR "/zindo-wine", {"install", "--prefix", ZINDO_WINE_PREFIX, "--progid", kProgId}).has_value();
        sides_ = {{"64-bit", Wine64(), "cscript"}};
        // The 32-bit side, where a 32-bit DLL was built and Wine's 32-bit side is installed.
        if (!QLatin1String(ZINDO_WINE_DLL32).isEmpty() && RunWine("wine", {"C:\\windows\\syswow64\\cmd.exe", "/c", "exit"}, 60000))
            sides_.push_back({"32-bit", "wine", "C:\\windows\\syswow64\\cscript.exe"});
        else
            std::cout << "32-bit programs are not tested: no 32-bit DLL built or no 32-bit Wine\n";
    }
    static void TearDownTestSuite() {
        QProcess wineserver;  // ends the prefix's Wine processes; nothing to do when none runs
        wineserver.setProcessEnvironment(WineEnv());
        wineserver.start("wineserver", {"-k"});
        wineserver.waitForFinished(20000);
    }
    void SetUp() override {
        if (QStandardPaths::findExecutable("wine").isEmpty()) GTEST_SKIP() << "wine is not installed";
        if (QLatin1String(ZINDO_WINE_DLL64).isEmpty()) GTEST_SKIP() << "the COM server was not built (no MinGW-w64)";
        ASSERT_TRUE(prefixReady_) << "the Wine prefix could not be made or the COM server not installed";
        ServerTest::SetUp();
    }
    // Starts cscript on a script; its standard output is read when it ends.
    void StartScript(QProcess& cscript, const QString& path, const QStringList& args = {}, const Side& side = sides_.front()) {
        cscript.setProcessEnvironment(WineEnv());
        cscript.start(side.loader, QStringList{side.cscript, "//nologo", WinePath(path)} + args);
        ASSERT_TRUE(cscript.waitForStarted());
    }
    // Whether it ended (it may have while the test handled events).
    static bool Finished(QProcess& p) { return p.state() == QProcess::NotRunning || p.waitForFinished(120000); }
    static inline bool prefixReady_ = false;
    static inline std::vector<Side> sides_;
};

// A table's session: each step as the VBScript line and as the same call over the bus.
struct Step {
    const char* vbs;
    const char* method;
    QVariantList args;
};

const std::vector<Step> kSession = {
    {R"(o.B2SInit "", game)", "B2SInit", {"", "Demo"}},
    {R"(o.Init scr, game)", "Init", {2, "Demo"}},
    {R"(o.SendMSG "{""mt"":301,""SN"":2,""FN"":37}")", "SendMSG", {R"({"mt":301,"SN":2,"FN":37})"}},  // status reports on
    {R"(o.playlistadd scr, "Attract", 0, 0)", "playlistadd", {2, "Attract", 0, 0}},
    {R"(o.playlistplayex scr, "Attract", "", 100, 1)", "playlistplayex", {2, "Attract", "", 100, 1}},
    {R"(o.LabelInit scr)", "LabelInit", {2}},
    {R"(o.LabelNew scr, "Score", "", 15, 255, 0, 1, 1, 0, 0, 0, 1)", "LabelNew", {2, "Score", "", 15, 255, 0, 1, 1, 0, 0, 0, 1}},
    {R"(o.LabelSet scr, "Score", "SCORE 1000", 1, "{'mt':2,'color':255}")", "LabelSet", {2, "Score", "SCORE 1000", 1, "{'mt':2,'color':255}"}},
    {R"(o.B2SData "W25", 1)", "B2SData", {"W25", 1}},
};

QStringList SessionScript(const QStringList& before = {}, const QStringList& after = {}) {
    QStringList lines = {QStringLiteral("Set o = CreateObject(\"%1\")").arg(kProgId), "scr = 2", "game = \"Demo\""};
    for (const Step& s : kSession) lines << s.vbs;
    lines << "WScript.Echo \"isPlaying \" & o.isPlaying(scr)";
    return before + lines + after;
}

}  // namespace

TEST_F(WineCom, AScriptGivesTheDriverTheSameTextsAsTheBusAndSaysGoodbye) {
    const QString o = bus_.create();
    for (const Step& s : kSession) EXPECT_EQ(bus_.pin(o, s.method, s.args).type(), QDBusMessage::ReplyMessage) << s.method;
    bus_.release(o);
    ASSERT_TRUE(driverGot("ZNDX"));
    const QStringList throughBus = driverLines();

    for (const Side& side : sides_) {
        SCOPED_TRACE(side.name);
        ASSERT_TRUE(WaitFor([&] { return !bus_.serverRuns() && !platform::EndpointExists("ZindoDisplayMain"); }, 20000));
        QFile::remove(Home() + "driver.txt");
        QProcess cscript;
        StartScript(cscript, WriteScript("session.vbs", SessionScript()), {}, side);
        ASSERT_TRUE(Finished(cscript));
        const QString out = QString::fromUtf8(cscript.readAllStandardOutput());
        EXPECT_EQ(cscript.exitCode(), 0) << out.toStdString() << cscript.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains("isPlaying 0")) << out.toStdString();
        ASSERT_TRUE(driverGot("ZNDX")) << "the script's end did not release the object";
        EXPECT_EQ(driverLines(), throughBus);
    }
}

TEST_F(WineCom, BadCallsAndAServerThatStopsAnsweringGiveCatchableErrors) {
    // The driver takes its time to answer, so B2SInit is still waiting when the server stops.
    InstallFakeDriver("ZindoDisplay", "2.0.0", "sleep 4");
    QProcess cscript;
    StartScript(cscript, WriteScript("faults.vbs", {
        QStringLiteral("Set o = CreateObject(\"%1\")").arg(kProgId),
        "On Error Resume Next",
        "o.playlistadd 2, \"Attract\"",
        "WScript.Echo \"count \" & Err.Number",
        "Err.Clear",
        "o.playlistadd \"two\", \"Attract\", 0, 0",
        "WScript.Echo \"type \" & Err.Number",
        "Err.Clear",
        "o.NoSuchMethod 1",
        "WScript.Echo \"member \" & Err.Number",
        "Err.Clear",
        "p = o.GrabDC(-1, 3, \"x\")",
        "WScript.Echo \"failed \" & Hex(Err.Number) & \" \" & Err.Description",
        "Err.Clear",
        "WScript.Echo \"version \" & o.GETVERSION()",
        "t = Timer",
        "o.B2SInit \"\", \"Demo\"",
        "WScript.Echo \"stopped \" & Hex(Err.Number) & \" after \" & Int(Timer - t)",
        "Err.Clear",
        "o.Init 2, \"Demo\"",
        "WScript.Echo \"then \" & Hex(Err.Number)",
    }));
    // Once the driver is launched, B2SInit waits for it: the server stops answering.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(Home() + "driver-args.txt"); }, 60000)) << "the driver was not launched";
    const pid_t server = static_cast<pid_t>(bus_.connection().interface()->servicePid(kBusName).value());
    ASSERT_GT(server, 0) << "no server on the bus";
    ::kill(server, SIGSTOP);
    ASSERT_TRUE(Finished(cscript));
    ::kill(server, SIGKILL);
    const QString pid = ReadLines(Home() + "driver.pid").value(0);
    if (!pid.isEmpty()) ::kill(pid.toInt(), SIGTERM);  // its server is gone: nobody ends it

    const QString out = QString::fromUtf8(cscript.readAllStandardOutput());
    EXPECT_TRUE(out.contains("count 450")) << out.toStdString();        // wrong number of arguments
    EXPECT_TRUE(out.contains("type 13")) << out.toStdString();          // type mismatch
    EXPECT_TRUE(out.contains("member 438")) << out.toStdString();       // no such property or method
    EXPECT_TRUE(out.contains("failed 80004005 GrabDC: picture size out of range")) << out.toStdString();
    EXPECT_TRUE(out.contains("version 2.0.0")) << out.toStdString();
    EXPECT_TRUE(QRegularExpression("stopped 8001011F after [2-4]\\b").match(out).hasMatch()) << out.toStdString();
    EXPECT_TRUE(out.contains("then 80010108")) << out.toStdString();   // the broken link fails at once
}

TEST_F(WineCom, TheRealDriverShowsTheClipAndTheLabel) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    QFile::remove(Home() + "ZindoDisplay");  // the real driver, from the server's own folder
    const QString game = Home() + "ZNDVideos/Demo/";
    QDir().mkpath(game + "Attract");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=160x90:r=30:d=30", "-c:v",
                                           "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast", game + "Attract/clip.mp4"}),
              0);
    WriteFile(Home() + "ZindoPlayer.ini", "[INFO2]\r\nScreenXPos=300\r\nScreenYPos=40\r\nScreenWidth=640\r\nScreenHeight=360\r\n");
    const QString done = Home() + "looked";
    QProcess cscript;
    // The script waits till the server hears that screen 2 plays, then till the test has looked
    // (Wine's cscript has no WScript.Sleep: ping waits a second).
    const QStringList before = {"Set fso = CreateObject(\"Scripting.FileSystemObject\")", "Set sh = CreateObject(\"WScript.Shell\")"};
    const QStringList after = {"n = 0",
                               "Do While o.isPlaying(scr) = 0 And n < 30",
                               "sh.Run \"ping -n 2 127.0.0.1\", 0, True",
                               "n = n + 1",
                               "Loop",
                               "WScript.Echo \"now \" & o.isPlaying(scr)",
                               "Do While Not fso.FileExists(WScript.Arguments(0))",
                               "sh.Run \"ping -n 2 127.0.0.1\", 0, True",
                               "Loop"};
    StartScript(cscript, WriteScript("show.vbs", SessionScript(before, after)), {WinePath(done)});
    // Blue video with red text over it in screen 2's window.
    int blue = 0, red = 0;
    const auto look = [&] {
        blue = red = 0;
        const auto l = ListByName("ZNDSCREEN2");
        if (!l || !l->viewable) return false;
        const QImage img = QGuiApplication::primaryScreen()->grabWindow(0, l->rect.x(), l->rect.y(), l->rect.width(), l->rect.height()).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                blue += qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80;
                red += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        return blue > img.width() * img.height() / 2 && red > 100;
    };
    // Generous: under a full test run the sanitizer-built driver and Wine share two cores.
    if (!WaitFor(look, 120000)) {
        const auto l = ListByName("ZNDSCREEN2");
        ADD_FAILURE() << blue << " blue and " << red << " red pixels on screen 2; its window "
                      << (!l ? "not found" : l->viewable ? "shown" : "not shown") << "; the script printed: "
                      << cscript.readAllStandardOutput().toStdString() << cscript.readAllStandardError().toStdString();
    }
    WriteFile(done, "");
    ASSERT_TRUE(Finished(cscript));
    const QString out = QString::fromUtf8(cscript.readAllStandardOutput());
    EXPECT_TRUE(out.contains("now 1")) << out.toStdString() << cscript.readAllStandardError().toStdString();
    // The script's end releases the object: the driver hears "ZNDX" and ends, the server too.
    EXPECT_TRUE(WaitFor([] { return !platform::EndpointExists("ZindoDisplayMain"); }, 20000));
}

int main(int argc, char** argv) { return RunServerTests(argc, argv); }
