// A game's script started by game initialisation: the JScript file wins over the VBScript one,
// the script starts from the event loop after the game-start text (reports that come before
// reach it after "StartUp"), every later trigger report reaches "GetEvent" before the triggers
// fire (a repeated value too), a script's error never stops the triggers, and closing the game
// says "ZnDClose".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/clock.h"
#include "common/paths.h"
#include "context/driver_context.h"
#include "driver/dispatcher.h"
#include "game/game_init.h"
#include "script/active_script_form.h"
#include "../driver/fake_services.h"
#include "../support/line_log_capture.h"
#include "../support/write_file.h"

using namespace zindo;
using zindo::testing::FakeServices;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(zindo::testing::WriteTestFile(path, bytes)) << path.toStdString(); }

// Every entry point tells the line log what it got.
const QByteArray kScript =
    "function StartUp() { App.DebugMsg('StartUp'); }\n"
    "function GetEvent(t, i, v) { App.DebugMsg('GetEvent ' + t + ' ' + i + ' ' + v); }\n"
    "function ZNDMsg(m) { App.DebugMsg('ZNDMsg ' + m); }\n"
    "function ZnDClose() { App.DebugMsg('ZnDClose'); }\n";

class GameScript : public ::testing::Test {
protected:
    GameScript() : capture(logDir.filePath("log.txt")), ctx(clock), services(ctx.screens, &calls), b2s(ctx, services), dispatcher(ctx, services, b2s) {
        services.processJSON = [this](const QString& text, bool force) { dispatcher.ProcessJSONMsg(text, force); };
        game = common::ExePath() + "ZNDVideos/ScriptGame";
        QDir(game).removeRecursively();
        WriteFile(game + "/screens.znd", "h\r\n2,\"Backglass\",,,0,Show\r\n");
        WriteFile(game + "/playlists.znd", "h\r\n2,Splash,d,0,0,90,0\r\n");
        WriteFile(game + "/triggers.znd", "h\r\n1,1,t,W25,2,Splash,,100,5,0,0,0,normal,0\r\n");
    }
    ~GameScript() override {
        b2s.CloseGame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the retired host
    }
    // What the event loop runs after the game-start text: the script's start.
    static void runPosted() { QCoreApplication::processEvents(); }
    QStringList scriptLines() const {
        QStringList out;
        for (const QString& line : capture.text().split(u'\n'))
            if (const qsizetype at = line.indexOf("Script message: "); at >= 0) out << line.mid(at + 16).trimmed();
        return out;
    }

    QTemporaryDir logDir;
    zindo::testing::LineLogCapture capture;
    common::ManualClock clock;
    context::DriverContext ctx;
    QStringList calls;
    FakeServices services;
    game::GameInit b2s;
    driver::CommandDispatcher dispatcher;
    QString game;
};

}  // namespace

TEST_F(GameScript, ReportsReachTheScriptBeforeTheTriggersFire) {
    WriteFile(game + "/zndscript_js.znd", kScript);
    WriteFile(game + "/zndscript_vbs.znd", "Sub StartUp : End Sub\r\n");  // JScript wins
    b2s.B2SInitMsg("", "ScriptGame");
    ASSERT_NE(b2s.ScriptHost(), nullptr);
    EXPECT_EQ(b2s.ScriptHost()->language(), "JScript");
    EXPECT_TRUE(ctx.game.ScriptActive());
    EXPECT_TRUE(capture.text().contains("Java Script found... running "));
    EXPECT_TRUE(scriptLines().isEmpty());  // not before the game-start text is answered
    b2s.HandleTriggerData("*D0=1");        // comes before the start has run
    runPosted();
    EXPECT_EQ(scriptLines(), (QStringList{"StartUp", "GetEvent D 0 1"}));

    calls.clear();
    for (const char* text : {"*W25=1", "*W25=1", "*W25=300", "*X3=1"}) b2s.HandleTriggerData(text);
    b2s.SendScriptMsg(R"({"mt":300,"a":1})");
    EXPECT_EQ(scriptLines(), (QStringList{"StartUp", "GetEvent D 0 1", "GetEvent W 25 1", "GetEvent W 25 1", "GetEvent W 25 0", "GetEvent X 3 1",
                                          R"(ZNDMsg {"mt":300,"a":1})"}));
    EXPECT_EQ(calls.count("PlayListEx Splash| 100 5 0 0 "), 2);  // both reports of 1 fire

    b2s.CloseGame();
    EXPECT_EQ(scriptLines().back(), "ZnDClose");
    EXPECT_EQ(b2s.ScriptHost(), nullptr);
    EXPECT_FALSE(ctx.game.ScriptActive());
}

TEST_F(GameScript, AScriptWithoutGetEventLeavesTheTriggersWorking) {
    WriteFile(game + "/zndscript_js.znd", "function StartUp() { App.DebugMsg('up'); }\n");
    b2s.B2SInitMsg("", "ScriptGame");
    runPosted();
    calls.clear();
    b2s.HandleTriggerData("*W25=1");
    EXPECT_TRUE(calls.contains("PlayListEx Splash| 100 5 0 0 "));
    EXPECT_TRUE(capture.text().contains("Script method not found: GetEvent"));
}

TEST_F(GameScript, AGameWithoutAScriptStartsNone) {
    b2s.B2SInitMsg("", "ScriptGame");
    EXPECT_EQ(b2s.ScriptHost(), nullptr);
    EXPECT_FALSE(ctx.game.ScriptActive());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
