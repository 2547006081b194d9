// A game script in the real driver, talking to the real automation server on a private session
// bus: its "StartUp" creates "ZindoPlayer.PinDisplay", greets the driver it runs in with
// B2SInit (the server's call reaches the driver while the script waits for it) and plays a
// clip on a screen; trigger data reaches "GetEvent"; the driver's end says "ZnDClose".
#include <gtest/gtest.h>

#include "platform/endpoint.h"
#include "../player/player_test_support.h"
#include "../support/run_ffmpeg.h"

using namespace zindo::testing;

namespace {

// The script notes what happened in a file of the home folder, through the objects scripts
// create.
const QByteArray kScript = R"(
var fso = new ActiveXObject("Scripting.FileSystemObject");
var home = new ActiveXObject("WScript.Shell").ExpandEnvironmentStrings("%ZINDO_HOME%");
var pd;
function note(text) {
    var f = fso.OpenTextFile(fso.BuildPath(home, "script.txt"), 8, true);
    f.WriteLine(text);
    f.Close();
}
function StartUp() {
    pd = new ActiveXObject("ZindoPlayer.PinDisplay");
    pd.B2SInit("", "ScriptGame");
    pd.playlistplayex(2, "Attract", "", 100, 5);
    note("StartUp");
}
function GetEvent(t, i, v) { note("GetEvent " + t + i + "=" + v); }
function ZnDClose() { note("ZnDClose"); }
)";

// The script writes Windows line ends.
QStringList Notes() {
    QStringList lines = ReadLines(Home() + "script.txt");
    for (QString& line : lines) line = line.trimmed();
    return lines;
}

}  // namespace

TEST(ScriptInDriver, DrivesAScreenThroughTheAutomationServerWithoutDeadlock) {
    InstallGame("ScriptGame");
    const QString game = Home() + "ZNDVideos/ScriptGame/";
    QDir().mkpath(game + "Attract");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x90:r=25:d=20", "-pix_fmt", "yuv420p", game + "Attract/clip.mp4"}));
    WriteFile(game + "zndscript_js.znd", kScript);

    Bus bus;
    const QString table = bus.create();
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(bus.pin(table, "B2SInit", {"", "ScriptGame"}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(WaitFor([] { return Notes().contains("StartUp"); }, 30000)) << Notes().join('|').toStdString();

    bus.pin(table, "B2SData", {"W25", 1});
    EXPECT_TRUE(WaitFor([] { return Notes().contains("GetEvent W25=1"); }, 20000)) << Notes().join('|').toStdString();

    // The script's own object keeps the driver counted; its end comes with the driver's.
    bus.release(table);
    QProcess::execute(QStringLiteral(ZINDO_BIN_DIR "/zindo-msg"), {"send", "ZindoDisplayMain", "ZNDX"});
    EXPECT_TRUE(WaitFor([] { return !zindo::platform::EndpointExists("ZindoDisplayMain"); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return !bus.serverRuns(); }, 20000));
    EXPECT_EQ(Notes().value(Notes().size() - 1), "ZnDClose");
}

// zindo-script drives the driver the way a table does: its automation object starts the driver
// for the game, its commands reach the screens, and when the script ends its object goes, and
// with it the driver and the server.
TEST(ScriptRunner, DrivesTheDriverThroughTheAutomationServer) {
    InstallGame("PlainGame");
    WriteFile(Home() + "ZINDODebug.LOG", "");
    const QString file = Home() + "drive.vbs";
    WriteFile(file,
              "Set pd = CreateObject(\"ZindoPlayer.PinDisplay\")\r\n"
              "pd.B2SInit \"\", \"PlainGame\"\r\n"
              "pd.LabelInit 2\r\n"
              "pd.LabelNew 2, \"score\", \"DejaVu Sans\", 12, 255, 0, 1, 0, 0, 6, 0, 1\r\n"
              "pd.LabelSet 2, \"score\", \"HELLO\", 1, \"\"\r\n"
              "WScript.Echo \"sent \" & pd.get_isPlaying(2)\r\n");
    QProcess run;
    run.start(QStringLiteral(ZINDO_BIN_DIR "/zindo-script"), {file});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()).trimmed(), "sent 0");
    EXPECT_TRUE(WaitFor([] { return !zindo::platform::EndpointExists("ZindoDisplayMain"); }, 20000));
    Bus bus;
    EXPECT_TRUE(WaitFor([&] { return !bus.serverRuns(); }, 20000));
    const QString log = ReadLines(Home() + "ZINDODebug.LOG").join('\n');
    EXPECT_TRUE(log.contains("B2S IniTMsg PlainGame")) << log.toStdString();
    EXPECT_TRUE(log.contains("No Connections... closing Display")) << log.toStdString();
}

int main(int argc, char** argv) {
    const int outer = RunInsideOwnSessionBus(argc, argv);
    if (outer >= 0) return outer;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
