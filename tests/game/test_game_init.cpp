// Game initialisation from the definition files and trigger data intake, on recording
// screens and a real dispatcher.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/clock.h"
#include "common/line_log.h"
#include "common/paths.h"
#include "context/driver_context.h"
#include "driver/dispatcher.h"
#include "game/game_init.h"
#include "../driver/fake_services.h"
#include "../support/line_log_capture.h"

using namespace zindo;
using namespace zindo::game;
using zindo::testing::FakeServices;

namespace {

// Points at the temporary folder main creates and exports as ZINDO_HOME.
QTemporaryDir* g_home = nullptr;

// Parent folders are created first. A failed ASSERT here only leaves the helper; the test is
// marked failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class GameStart : public ::testing::Test {
protected:
    // Members are built in declaration order, so clock, ctx and log exist before the services,
    // game init and dispatcher that take them. Posts to the driver are recorded as "self <text>".
    GameStart() : ctx(clock), services(ctx.screens, &log), b2s(ctx, services), dispatcher(ctx, services, b2s) {
        services.processJSON = [this](const QString& text, bool force) { dispatcher.ProcessJSONMsg(text, force); };
        ctx.posting.toDriver = [this](const QString& text) { log.append("self " + text); };
        game = common::ExePath() + "ZNDVideos/RomName";
        QDir(game).removeRecursively();
        // The other game's folder is removed, so switching to it finds no screens file.
        QDir(common::ExePath() + "ZNDVideos/Other").removeRecursively();
        // Screen 0 is ForceOn with a maximum volume of 80. Screen 2 is ForcePop and transparent,
        // with no volume column. Screen 3 is off and is never created.
        writeFile(game + "/screens.znd",
                  "Number,Des,playlist,playfile,isTrans,active,VolumeMax,custom\r\n"
                  "0,\"Topper\",Loop,,0,ForceOn,80,\r\n"
                  "2,\"Backglass\",,,1,ForcePop\r\n"
                  "3,\"Off\",,,0,off\r\n");
        // Row "0,Loop,d,0,30,100,0" becomes "addPlayList Loop 0 30 100": the name, then the fourth
        // to sixth fields.
        writeFile(game + "/playlists.znd", "h\r\n0,Loop,d,0,30,100,0\r\n2,Splash,d,0,0,90,0\r\n");
        // Row 1 fires Splash on screen 2 for W25, giving "PlayListEx Splash| 100 5 0 0 ". Row 2
        // fires Loop on screen 0 for X3.
        writeFile(game + "/triggers.znd",
                  "h\r\n1,1,t,W25,2,Splash,,100,5,0,0,0,normal,0\r\n2,1,t,X3,0,Loop,,100,1,0,0,0,normal,0\r\n");
    }
    // Returns only what was recorded while f ran.
    QStringList run(const std::function<void()>& f) {
        log.clear();
        f();
        return log;
    }
    common::ManualClock clock;
    context::DriverContext ctx;
    QStringList log;
    FakeServices services;
    GameInit b2s;
    driver::CommandDispatcher dispatcher;
    QString game;
};

}  // namespace

TEST_F(GameStart, RomNameWinsAndTheWholeGameStarts) {
    const QStringList calls = run([&] { b2s.B2SInitMsg("Table Name", "RomName"); });
    const QStringList want = {
        "Create 0", "InitRoot RomName", "loadINISettings", "RunInitBatch media/",
        "Create 2", "InitRoot RomName", "loadINISettings", "RunInitBatch media/",
        // every playlist to every switched-on screen
        "addPlayList Loop 0 30 100", "addPlayList Loop 0 30 100", "addPlayList Splash 0 0 90", "addPlayList Splash 0 0 90",
        // screen 0: ForceOn
        "state 0", "onTop 1", "front", "transparent 0", "volumeMax 80", "PlayListEx Loop| 0 0 0 0 ", "SetBackgroundFile 0",
        "caption ZNDSCREEN0",
        // screen 2: ForcePop hides at once, transparent, default maximum volume
        "state 1", "onTop 1", "HideWindow", "transparent 1", "volumeMax 100", "caption ZNDSCREEN2",
        "self *D0=1"};
    // Screen 3 (off) is never created, and the game is announced to the driver last.
    EXPECT_EQ(calls, want);
    EXPECT_TRUE(b2s.B2SReady());
    ASSERT_NE(ctx.game.Definitions(), nullptr);

    // The same game again (other letter case) changes nothing; another game closes everything.
    EXPECT_TRUE(run([&] { b2s.B2SInitMsg("", "ROMNAME"); }).isEmpty());
    // With no screens file in "Other", closing everything is all that happens.
    EXPECT_EQ(run([&] { b2s.B2SInitMsg("Other", ""); }).value(0), "CloseAllDisplays");
    EXPECT_FALSE(b2s.B2SReady());  // no screens file there
}

TEST_F(GameStart, JavaScriptScreensAreSwitchedOffAndOpenTheirPage) {
    writeFile(game + "/screens.znd", "Number,Des,playlist,playfile,isTrans,active\r\n1,\"Web\",,,0,JavaScript\r\n");
    const QStringList calls = run([&] { b2s.B2SInitMsg("", "RomName"); });
    // The JavaScript screen goes to state 3 and opens its page right after that, once.
    const qsizetype state = calls.indexOf("state 3");
    ASSERT_GE(state, 0) << calls.join(", ").toStdString();
    EXPECT_EQ(calls.indexOf("browser"), state + 1) << calls.join(", ").toStdString();
    EXPECT_EQ(calls.count("browser"), 1);
}

TEST_F(GameStart, HideMarkerRefusesInitialisationsUntilAllDisplaysClose) {
    writeFile(game + "/ZnDHideNext.txt", "");
    // The first attempt consumes the marker file and sets the hide flag, so nothing starts until
    // CloseGame clears it.
    EXPECT_TRUE(run([&] { b2s.B2SInitMsg("", "RomName"); }).isEmpty());
    EXPECT_FALSE(QFile::exists(game + "/ZnDHideNext.txt"));
    EXPECT_TRUE(b2s.HideForce());
    EXPECT_TRUE(run([&] { b2s.B2SInitMsg("", "RomName"); }).isEmpty());
    b2s.CloseGame();
    EXPECT_FALSE(b2s.HideForce());
    EXPECT_FALSE(run([&] { b2s.B2SInitMsg("", "RomName"); }).isEmpty());
}

TEST_F(GameStart, OnlyOffScreensStillAnnounceTheGame) {
    writeFile(game + "/screens.znd", "h\r\n3,x,,,0,off\r\n");
    // No screen is created, but the game is still announced and counts as ready.
    EXPECT_EQ(run([&] { b2s.B2SInitMsg("", "RomName"); }), QStringList{"self *D0=1"});
    EXPECT_TRUE(b2s.B2SReady());
}

TEST_F(GameStart, AHoldDelaysTheScreensButNotTheRest) {
    dispatcher.ProcessJSONMsg(R"({"mt":5,"dl":500})", false);
    // The screens wait for the hold, but the announcement to the driver goes out at once.
    EXPECT_EQ(run([&] { b2s.B2SInitMsg("", "RomName"); }), QStringList{"self *D0=1"});
    for (int i = 0; i < 4; ++i) dispatcher.TickHold(100);  // 499 ms left: released on the 5th tick
    EXPECT_EQ(run([&] { dispatcher.TickHold(100); }).value(0), "Create 0");
}

TEST_F(GameStart, GameNamesThatLeaveTheMediaFolderAreRefused) {
    QTemporaryDir logDir;
    zindo::testing::LineLogCapture logFile(logDir.path() + "/ZINDO.LOG");
    const QString outside = QDir::cleanPath(common::ExePath() + "../outside");
    // Names that go up a level (with either slash) and absolute paths, including a drive letter,
    // are each refused and logged.
    for (const char* name : {"../outside", "..\\outside", "/tmp/absolute-game", "C:\\Games"}) {
        EXPECT_TRUE(run([&] { b2s.B2SInitMsg("", name); }).isEmpty()) << name;
        EXPECT_TRUE(logFile.text().contains(QStringLiteral("the game name leaves the media folder: ") + name)) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists("/tmp/absolute-game"));
    EXPECT_FALSE(b2s.B2SReady());
}

TEST_F(GameStart, TriggerDataStoresValuesAndFires) {
    // With no game loaded, the report is neither stored nor acted on.
    EXPECT_TRUE(run([&] { b2s.HandleTriggerData("*W25=1"); }).isEmpty());  // before any game
    EXPECT_FALSE(ctx.switches.Value(u'W', 25).value_or(0));
    b2s.B2SInitMsg("", "RomName");
    struct Case {
        const char* text;
        QStringList calls;
    } cases[] = {
        {"*W25=1", {"PlayListEx Splash| 100 5 0 0 "}},
        {"*W25=300", {}},  // stored as 0: the condition W25=1 fails
        {"*W2025=1", {}},
        {"*X3=1", {}},  // no table: the matcher finds nothing to compare, so nothing counts
        {"*D12", {}},
        {"*D12=", {}},
        {"*=5", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(run([&] { b2s.HandleTriggerData(c.text); }), c.calls) << c.text;
    // The last stored W25 report was 300, kept as 0.
    EXPECT_EQ(ctx.switches.Value(u'W', 25), 0);
    b2s.HandleTriggerData("*W25=7");
    // A plain value like 7 is stored as sent.
    EXPECT_EQ(ctx.switches.Value(u'W', 25), 7);
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    g_home = &home;
    // No Qt application object is created here.
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
