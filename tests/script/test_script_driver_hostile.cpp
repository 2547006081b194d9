// Game scripts that would hold or end the real driver: a script that only names "TimerSecond",
// fails to load or fails in "StartUp" leaves the driver running; a "StartUp" that waits for
// another program holds neither the game-start text nor the table's next commands; "ZNDX" or
// the end of the log-on while the script waits ends the driver at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <thread>

#include "platform/endpoint.h"
#include "../support/wait_for.h"
#include "../support/write_file.h"

using namespace zindo;
using zindo::testing::WaitFor;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(zindo::testing::WriteTestFile(path, bytes)) << path.toStdString(); }

class ScriptInRealDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        qputenv("ZINDO_RUNTIME_DIR", home_.path().toLocal8Bit() + "/rt");
        qputenv("ZINDO_HOME", home_.path().toLocal8Bit());
        WriteFile(home_.path() + "/ZINDODebug.LOG", "");
        server_ = std::make_unique<platform::EndpointServer>("ZNDMainForm", [this](const platform::ReceivedMessage& m) {
            answers_.append(QString::fromUtf8(m.bytes));
        });
        ASSERT_TRUE(server_->listen());
        driver_.setProcessChannelMode(QProcess::ForwardedChannels);
        driver_.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
        ASSERT_TRUE(driver_.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([&] { return !answers_.isEmpty(); })) << "no greeting from the driver";
        ASSERT_EQ(send("ZNDC"), platform::SendResult::Delivered);
    }
    void TearDown() override {
        if (driver_.state() != QProcess::NotRunning) {
            driver_.kill();
            driver_.waitForFinished(5000);
        }
    }
    // A game with one screen that is switched off and the given script.
    QString installGame(const QString& name, const QString& scriptFile, const QByteArray& script) {
        const QString game = home_.path() + "/ZNDVideos/" + name + "/";
        WriteFile(game + "screens.znd", "Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n2,\"Backglass\",,,0,off,100,\r\n");
        WriteFile(game + "playlists.znd", "Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n");
        WriteFile(game + "triggers.znd", "Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n");
        WriteFile(game + scriptFile, script);
        return name;
    }
    // Sends as the automation server does (copy-data, its 3 s time-out) from another thread
    // while this one keeps answering as "ZNDMainForm".
    platform::SendResult send(const QString& text, int timeout_ms = 3000) {
        platform::SendResult r = platform::SendResult::Failed;
        bool done = false;
        std::thread t([&] {
            platform::EndpointClient c("ZindoDisplayMain");
            r = c.sendCopyData(1, text.toUtf8(), timeout_ms);
            done = true;
        });
        WaitFor([&] { return done; }, timeout_ms + 5000);
        t.join();
        return r;
    }
    platform::SendResult startGame(const QString& name) { return send(QStringLiteral(R"({"mt":1000,"SN":0,"TN":"","RN":"%1"})").arg(name)); }
    bool ended(int limit_ms) { return driver_.state() == QProcess::NotRunning || driver_.waitForFinished(limit_ms); }
    // Still running after hold_ms (with this thread's events handled meanwhile).
    bool runsThrough(int hold_ms) {
        WaitFor([&] { return driver_.state() != QProcess::Running; }, hold_ms);
        return driver_.state() == QProcess::Running;
    }
    QString log() const {
        QFile f(home_.path() + "/ZINDODebug.LOG");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir home_;
    std::unique_ptr<platform::EndpointServer> server_;
    QStringList answers_;
    QProcess driver_;
};

}  // namespace

TEST_F(ScriptInRealDriver, ANamedButMissingTimerSecondNeverEndsTheDriver) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray script;
    };
    const Case cases[] = {
        {"Comment", "zndscript_vbs.znd", "' TimerSecond is not used here\r\nSub StartUp : End Sub\r\n"},
        {"DidNotLoad", "zndscript_vbs.znd", "Sub StartUp(\r\n' TimerSecond\r\n"},
        {"StartUpFails", "zndscript_vbs.znd", "Sub StartUp : Err.Raise 5 : End Sub\r\nSub TimerSecond : End Sub\r\n"},
        {"JsComment", "zndscript_js.znd", "// TimerSecond later\nfunction StartUp() { }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startGame(installGame(c.name, c.file, c.script)), platform::SendResult::Delivered);
        EXPECT_TRUE(WaitFor([&] { return log().contains(QStringLiteral("B2S IniTMsg ") + c.name); }));
        EXPECT_TRUE(runsThrough(2500)) << "the script timer ended the driver";
    }
    answers_.clear();
    EXPECT_EQ(send("HI"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return answers_.contains("DriverStartedX"); }));
    EXPECT_FALSE(log().contains("Script method not found: TimerSecond"));
    send("ZNDX");
    ASSERT_TRUE(ended(10000));
    EXPECT_EQ(driver_.exitCode(), 0);
}

TEST_F(ScriptInRealDriver, AStartUpThatWaitsHoldsNoCommandAndZndxEndsTheDriverAtOnce) {
    // StartUp waits for a program that would run for a minute.
    installGame("Waits", "zndscript_vbs.znd",
                "Sub StartUp\r\n  CreateObject(\"WScript.Shell\").Run \"sleep 60\", 0, True\r\nEnd Sub\r\n"
                "Sub GetEvent(t, i, v) : End Sub\r\n");
    EXPECT_EQ(startGame("Waits"), platform::SendResult::Delivered);
    ASSERT_TRUE(WaitFor([&] { return log().contains("VBS Script found"); }));
    // The table's next commands are answered while StartUp waits.
    answers_.clear();
    for (const char* text : {"*W25=1", R"({"mt":300,"SN":0,"x":1})", "HI"}) EXPECT_EQ(send(text), platform::SendResult::Delivered) << text;
    EXPECT_TRUE(WaitFor([&] { return answers_.contains("DriverStartedX"); }));

    // The last connection goes: the wait gives up and the driver ends well before the program would.
    EXPECT_EQ(send("ZNDX"), platform::SendResult::Delivered);
    ASSERT_TRUE(ended(15000)) << "the driver waits for the script's program";
    EXPECT_EQ(driver_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver_.exitCode(), 0);
    EXPECT_FALSE(platform::EndpointExists("ZindoDisplayMain"));
}

// The end of the log-on (SIGTERM) while StartUp waits for another program ends the driver too.
TEST_F(ScriptInRealDriver, TheSessionsEndWhileTheScriptWaitsEndsTheDriver) {
    installGame("WaitsAtEnd", "zndscript_js.znd",
                "function StartUp() { new ActiveXObject('WScript.Shell').Run('sleep 60', 0, true); }\n");
    EXPECT_EQ(startGame("WaitsAtEnd"), platform::SendResult::Delivered);
    ASSERT_TRUE(WaitFor([&] { return log().contains("Java Script found"); }));
    driver_.terminate();
    ASSERT_TRUE(ended(15000)) << "the driver waits for the script's program";
    EXPECT_EQ(driver_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver_.exitCode(), 0);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
