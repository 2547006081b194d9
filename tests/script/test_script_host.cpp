// The game script host: entry points, the script timer and the exit request, errors kept inside
// the host, limits on runaway scripts, and no re-entry while a script's object call waits.
// Each case runs in every script language the host has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>

#include "common/clock.h"
#include "script/active_script_form.h"
#include "../support/line_log_capture.h"
#include "recorder_object.h"

using namespace zindo;
using script::TActiveScriptForm;

namespace {

// One script text per language; "$" stands for the recorder's name.
struct Texts {
    QString language;
    QString fileName;
    QString entryPoints;  // every entry point notes its name and arguments
    QString killAtStart;  // StartUp notes App.KillZND's answer; ZNDMsg "on" switches the timer on
    QString commentOnly;  // mentions the timer's entry point only in a comment
    QString notLoaded;    // does not parse, and mentions the timer's entry point
    QString failingStart; // has "TimerSecond", and its "StartUp" raises an error
    QString noGetEvent;   // StartUp only; ZNDMsg raises an error
    QString endless;      // StartUp never returns
    QString greedy;       // StartUp allocates without end
    QString waiting;      // GetEvent with index 1 waits on the recorder
    QString slow;         // GetEvent spends v ms, or waits for the recorder when v is 0
    QString hoard;        // GetEvent keeps about 20 MB more on every call
    QString waitsThenNotes;  // GetEvent waits, then notes "after"
    QString waitThenWork; // GetEvent waits on the recorder, then loops a while and notes "done"
};

const Texts kJScript{
    "JScript", "zndscript_js.znd",
    "var rec = new ActiveXObject('Test.Recorder');\n"
    "function StartUp() { rec.Note('StartUp', App.GetParam(0), '[' + App.GetParam(7) + ']'); }\n"
    "function TimerSecond() { rec.Note('TimerSecond'); }\n"
    "function GetEvent(t, i, v) { rec.Note('GetEvent', t, i, v); }\n"
    "function ZNDMsg(m) { rec.Note('ZNDMsg', m); }\n"
    "function ZnDClose() { rec.Note('ZnDClose'); }\n",
    "var rec = new ActiveXObject('Test.Recorder');\n"
    "function StartUp() { rec.Note(App.KillZND()); }\n"
    "function ZNDMsg(m) { App.SetScriptTimer(1); }\n",
    "// calls TimerSecond later\nfunction StartUp() { }\n",
    "function StartUp( { // TimerSecond\n",
    "var rec = new ActiveXObject('Test.Recorder');\n"
    "function StartUp() { throw new Error('no'); }\nfunction TimerSecond() { rec.Note('TimerSecond'); }\n",
    "function StartUp() { }\nfunction ZNDMsg(m) { throw new Error('boom'); }\n",
    "function StartUp() { while (true) { } }\nfunction GetEvent(t, i, v) { }\n",
    "function StartUp() { var a = []; while (true) a.push(new Array(100000).fill(7)); }\n",
    "var rec = new ActiveXObject('Test.Recorder');\n"
    "function StartUp() { }\n"
    "function GetEvent(t, i, v) { rec.Note('GetEvent', t, i, v); if (i == 1) rec.Wait(); }\n"
    "function ZNDMsg(m) { rec.Note('ZNDMsg', m); }\n",
    "var rec = new ActiveXObject('Test.Recorder');\n"
    "function StartUp() { }\n"
    "function GetEvent(t, i, v) { rec.Note(i); if (v == 0) rec.Wait(); else rec.Spend(v); }\n",
    "var rec = new ActiveXObject('Test.Recorder');\nvar keep = [];\n"
    "function StartUp() { }\n"
    "function GetEvent(t, i, v) { keep.push('x'.repeat(10000000 + i)); rec.Note(i); }\n",
    "var rec = new ActiveXObject('Test.Recorder');\n"
    "function StartUp() { }\n"
    "function GetEvent(t, i, v) { rec.Wait(); rec.Note('after'); }\n",
    "var rec = new ActiveXObject('Test.Recorder');\n"
    "function StartUp() { }\n"
    "function GetEvent(t, i, v) { rec.Wait(); for (var k = 0; k < 5000; ++k) { } rec.Note('done'); }\n",
};

const Texts kVBScript{
    "VBScript", "zndscript_vbs.znd",
    "Set rec = CreateObject(\"Test.Recorder\")\r\n"
    "Sub StartUp : rec.Note \"StartUp\", App.GetParam(0), \"[\" & App.GetParam(7) & \"]\" : End Sub\r\n"
    "Sub TimerSecond() : rec.Note \"TimerSecond\" : End Sub\r\n"
    "Sub GetEvent(t, i, v)\r\n  rec.Note \"GetEvent\", t, i, v\r\nEnd Sub\r\n"
    "Function ZNDMsg(m)\r\n  rec.Note \"ZNDMsg\", m\r\nEnd Function\r\n"
    "Sub ZnDClose : rec.Note \"ZnDClose\" : End Sub\r\n",
    "Set rec = CreateObject(\"Test.Recorder\")\r\n"
    "Sub StartUp : rec.Note App.KillZND() : End Sub\r\n"
    "Sub ZNDMsg(m) : App.SetScriptTimer 1 : End Sub\r\n",
    "' calls TimerSecond later\r\nSub StartUp : End Sub\r\n",
    "Sub StartUp(\r\n' TimerSecond\r\n",
    "Set rec = CreateObject(\"Test.Recorder\")\r\n"
    "Sub StartUp : Err.Raise 5 : End Sub\r\nSub TimerSecond : rec.Note \"TimerSecond\" : End Sub\r\n",
    "Sub StartUp : End Sub\r\nSub ZNDMsg(m) : Err.Raise 5, \"test\", \"boom\" : End Sub\r\n",
    "Sub StartUp\r\n  Do : Loop\r\nEnd Sub\r\nSub GetEvent(t, i, v) : End Sub\r\n",
    "Sub StartUp\r\n  Set d = CreateObject(\"Scripting.Dictionary\")\r\n  Do\r\n    d.Add d.Count, Space(1000)\r\n  Loop\r\nEnd Sub\r\n",
    "Set rec = CreateObject(\"Test.Recorder\")\r\n"
    "Sub StartUp : End Sub\r\n"
    "Sub GetEvent(t, i, v)\r\n  rec.Note \"GetEvent\", t, i, v\r\n  If i = 1 Then rec.Wait\r\nEnd Sub\r\n"
    "Sub ZNDMsg(m) : rec.Note \"ZNDMsg\", m : End Sub\r\n",
    "Set rec = CreateObject(\"Test.Recorder\")\r\n"
    "Sub StartUp : End Sub\r\n"
    "Sub GetEvent(t, i, v)\r\n  rec.Note i\r\n  If v = 0 Then rec.Wait Else rec.Spend v\r\nEnd Sub\r\n",
    "Set rec = CreateObject(\"Test.Recorder\")\r\nSet keep = CreateObject(\"Scripting.Dictionary\")\r\n"
    "Sub StartUp : End Sub\r\n"
    "Sub GetEvent(t, i, v)\r\n  keep.Add i, Space(10000000) & i\r\n  keep.Add -i - 1, Space(10000000) & i\r\n  rec.Note i\r\nEnd Sub\r\n",
    "Set rec = CreateObject(\"Test.Recorder\")\r\n"
    "Sub StartUp : End Sub\r\n"
    "Sub GetEvent(t, i, v)\r\n  rec.Wait\r\n  rec.Note \"after\"\r\nEnd Sub\r\n",
    "Set rec = CreateObject(\"Test.Recorder\")\r\n"
    "Sub StartUp : End Sub\r\n"
    "Sub GetEvent(t, i, v)\r\n  rec.Wait\r\n  For k = 1 To 5000 : Next\r\n  rec.Note \"done\"\r\nEnd Sub\r\n",
};

class ScriptHost : public ::testing::TestWithParam<Texts> {
protected:
    ScriptHost() : capture(dir.filePath("log.txt")) {
        // Calls of 300 ms, 64 MiB, and at most 500 ms of script time in every second.
        const script::ScriptHostLimits limits{.run = {.time_ms = 300, .steps = 2'000'000, .memory_bytes = 64u << 20},
                                              .budgetWindow_ms = 1000, .budget_ms = 500};
        host = new TActiveScriptForm({clock, {"/zndplayer", "second"}, [this] { ++terminated; }, limits});
        host->setLanguage(GetParam().language);
        host->catalog().Add("Test.Recorder", [this] {
            auto r = std::make_shared<zindo::testing::RecorderObject>(notes, host->catalog().Wait());
            r->release = [this] { return release(); };
            r->spend = [this](int ms) { clock.advance(ms); };
            recorder = r;
            return r;
        });
    }
    ~ScriptHost() override { delete host; }

    bool start(const QString& text) { return startBytes(text.toUtf8()); }
    bool startBytes(const QByteArray& bytes) {
        const QString path = dir.filePath(GetParam().fileName);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        return host->StartScript(path);
    }

    QTemporaryDir dir;
    zindo::testing::LineLogCapture capture;
    common::ManualClock clock;
    TActiveScriptForm* host = nullptr;
    QStringList notes;
    int terminated = 0;
    std::shared_ptr<zindo::testing::RecorderObject> recorder;
    std::function<bool()> release = [] { return true; };
};

}  // namespace

TEST_P(ScriptHost, CallsEachEntryPointAsTheTableAsks) {
    EXPECT_TRUE(start(GetParam().entryPoints));
    EXPECT_EQ(notes, QStringList{"StartUp /zndplayer []"});
    EXPECT_TRUE(host->timerActive());  // the script has "TimerSecond"
    clock.advance(3000);
    host->SendEvent(u'D', 0, 1);
    host->SendMsg(R"({"mt":300,"x":"y"})");
    host->EndScript();
    EXPECT_EQ(notes, (QStringList{"StartUp /zndplayer []", "TimerSecond", "TimerSecond", "TimerSecond", "GetEvent D 0 1",
                                  R"(ZNDMsg {"mt":300,"x":"y"})", "ZnDClose"}));
    EXPECT_FALSE(host->timerActive());
    EXPECT_EQ(terminated, 0);
}

TEST_P(ScriptHost, KillEndsTheDriverAtTheNextTimerTickOnly) {
    EXPECT_TRUE(start(GetParam().killAtStart));
    EXPECT_EQ(notes, QStringList{"OK"});
    EXPECT_FALSE(host->timerActive());
    clock.advance(5000);
    EXPECT_EQ(terminated, 0);  // no timer, no end
    host->SendMsg("on");
    EXPECT_TRUE(host->timerActive());
    clock.advance(999);
    EXPECT_EQ(terminated, 0);
    clock.advance(1);
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(host->timerActive());
}

// The timer runs only for a script that loaded and started, and a script without
// "TimerSecond" is not called on its ticks: naming the entry point never ends the driver.
TEST_P(ScriptHost, TheTimerNeverCallsAMissingTimerSecond) {
    const struct {
        QString text;
        bool timer;
    } cases[] = {{GetParam().commentOnly, true}, {GetParam().notLoaded, false}, {GetParam().failingStart, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        start(c.text);
        EXPECT_EQ(host->timerActive(), c.timer);
        clock.advance(3000);
        EXPECT_EQ(terminated, 0);
        EXPECT_FALSE(capture.text().contains("Script method not found: TimerSecond"));
        EXPECT_FALSE(notes.contains("TimerSecond"));
    }
}

TEST_P(ScriptHost, ShortScriptsDoNotRun) {
    EXPECT_FALSE(start("1234567890"));
    EXPECT_FALSE(host->ScriptRunning);
    host->SendEvent(u'D', 0, 1);
    EXPECT_FALSE(capture.text().contains("not found"));
}

TEST_P(ScriptHost, ErrorsAreLoggedAndTheScriptGoesOn) {
    EXPECT_TRUE(start(GetParam().noGetEvent));
    host->SendEvent(u'W', 25, 1);
    host->SendMsg("x");
    host->SendEvent(u'W', 26, 1);
    const QString log = capture.text();
    EXPECT_EQ(log.count("Script method not found: GetEvent"), 2);
    EXPECT_TRUE(log.contains("VBScript Error: boom")) << log.toStdString();
    EXPECT_TRUE(host->ScriptRunning);
    EXPECT_EQ(terminated, 0);
}

TEST_P(ScriptHost, ARunawayScriptIsStoppedAndTheHostEnds) {
    for (const QString& text : {GetParam().endless, GetParam().greedy}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(start(text));
        EXPECT_TRUE(capture.text().contains("Script stopped")) << capture.text().toStdString();
        EXPECT_FALSE(host->ScriptRunning);
        host->SendEvent(u'D', 0, 1);  // nothing runs any more
        EXPECT_EQ(terminated, 0);
    }
}

TEST_P(ScriptHost, EventsDuringAWaitingCallAreHandedOverInOrderAfterIt) {
    EXPECT_TRUE(start(GetParam().waiting));
    bool sent = false;
    release = [&] {
        if (!sent) {
            sent = true;
            host->SendEvent(u'W', 2, 1);
            host->SendMsg("meanwhile");
            host->SendEvent(u'W', 3, 0);
        }
        return true;
    };
    host->SendEvent(u'W', 1, 1);
    EXPECT_EQ(notes, (QStringList{"GetEvent W 1 1", "wait", "waited", "GetEvent W 2 1", "ZNDMsg meanwhile", "GetEvent W 3 0"}));
}

// The wait for another program takes 20 s of the clock, far past the call's time limit: the
// wait does not count, and the script goes on after it.
TEST_P(ScriptHost, TheTimeACallWaitsForAnotherProgramDoesNotCountAgainstTheTimeLimit) {
    EXPECT_TRUE(start(GetParam().waitThenWork));
    release = [&] {
        clock.advance(20000);
        return true;
    };
    host->SendEvent(u'W', 1, 1);
    EXPECT_EQ(notes, (QStringList{"wait", "waited", "done"})) << capture.text().toStdString();
    EXPECT_TRUE(host->ScriptRunning);
}

TEST_P(ScriptHost, AScriptFileInUtf16WithItsByteOrderMarkRuns) {
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : GetParam().entryPoints) bytes.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    EXPECT_TRUE(startBytes(bytes)) << capture.text().toStdString();
    EXPECT_EQ(notes, (QStringList{"StartUp /zndplayer []"}));
}

TEST_P(ScriptHost, RetiringDuringACallWaitsForTheCallToReturn) {
    EXPECT_TRUE(start(GetParam().waiting));
    QPointer<TActiveScriptForm> alive = host;
    release = [&] {
        host->EndScript();
        host->Retire();
        return true;
    };
    host->SendEvent(u'W', 1, 1);
    EXPECT_TRUE(alive);  // deleted later, from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    host = nullptr;
}

// Calls of 200 ms each are within the call limit, yet three of them in one second take more
// than the script's share; calls spread out, and time spent waiting, never do.
TEST_P(ScriptHost, AScriptTakingTooMuchOfTheThreadOverTimeIsStopped) {
    EXPECT_TRUE(start(GetParam().slow));
    release = [this] {
        clock.advance(2000);
        return true;
    };
    for (int i = 0; i < 6; ++i) {
        host->SendEvent(u'W', i, 0);  // waits 2 s for another program
        host->SendEvent(u'W', 10 + i, 200);
        clock.advance(1000);
    }
    EXPECT_TRUE(host->ScriptRunning);
    EXPECT_FALSE(capture.text().contains("Script stopped"));

    notes.clear();
    for (int i = 0; i < 5; ++i) host->SendEvent(u'W', 20 + i, 200);
    EXPECT_EQ(notes, (QStringList{"20", "21", "22"}));
    EXPECT_TRUE(capture.text().contains("Script stopped: it used more than 500 ms of the last 1000 ms")) << capture.text().toStdString();
    EXPECT_FALSE(host->ScriptRunning);
    EXPECT_EQ(terminated, 0);
}

// Every call keeps about 20 MB, within the 64 MiB of one call: what the calls keep adds up,
// and the script is stopped before it holds much more than its bound.
TEST_P(ScriptHost, WhatTheCallsKeepAddsUpToTheScriptsBound) {
    EXPECT_TRUE(start(GetParam().hoard));
    for (int i = 0; i < 12; ++i) host->SendEvent(u'W', i, 1);
    EXPECT_FALSE(host->ScriptRunning);
    EXPECT_TRUE(capture.text().contains("Script stopped")) << capture.text().toStdString();
    EXPECT_GE(notes.size(), 2) << capture.text().toStdString();
    EXPECT_LE(notes.size(), 4);
}

// The game ends while a call waits for a program that never answers: the wait gives up, the
// rest of the call does not run, and the host goes.
TEST_P(ScriptHost, RetiringGivesUpTheWaitOfTheCallInFlight) {
    EXPECT_TRUE(start(GetParam().waitsThenNotes));
    QPointer<TActiveScriptForm> alive = host;
    QElapsedTimer safety;
    safety.start();
    release = [&] { return safety.elapsed() > 10000; };  // only so that a failing run ends
    QTimer ticks;  // events for the wait to look at
    ticks.start(10);
    QTimer::singleShot(50, [&] {
        host->EndScript();
        host->Retire();
    });
    host->SendEvent(u'W', 1, 1);
    EXPECT_EQ(notes, (QStringList{"wait", "waited"}));
    EXPECT_LT(safety.elapsed(), 10000);
    EXPECT_TRUE(capture.text().contains("Script stopped: the game ended while it waited")) << capture.text().toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    host = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Languages, ScriptHost, ::testing::Values(kJScript, kVBScript),
                         [](const auto& info) { return info.param.language.toStdString(); });

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
