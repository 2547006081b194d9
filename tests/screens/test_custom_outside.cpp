// Custom commands that reach outside the driver (other programs' windows, program starts, the
// recording scripts, the browser, DirectOutput) go through the driver context's desktop and
// DirectOutput sections: with recording stand-ins in them, each command's calls are seen in
// full and nothing leaves the process. Time moves on a manual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "../support/desktop_standins.h"
#include "common/clock.h"
#include "context/driver_context.h"
#include "screen_test_support.h"
#include "screens/screen_window.h"
#include "scripted_screen.h"

namespace zindo::screens {
namespace {

using namespace zindo::testing;

class OutsideCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        home_ = TestHome();
        // The recording test expects the 10 20 640 480 from [INFO1] in the script's arguments,
        // which ties screen 1 to this section.
        WriteFile(home_ + "ZindoPlayer.ini", "[INFO]\n[INFO1]\nScreenXPos=10\nScreenYPos=20\nScreenWidth=640\nScreenHeight=480\n");
        WriteFile(home_ + "ZNDVideos/Game/clips/a.mp4", "x");
        WriteFile(home_ + "ZNDVideos/Game/tool.sh", "exit 0\n");
        WriteFile(home_ + "Recordings/recordstart.sh", "exit 0\n");
        WriteFile(home_ + "Recordings/recordstop.sh", "exit 0\n");
        WriteFile(home_ + "Recordings/recordcancel.sh", "exit 0\n");
        ctx_.desktop.useWindows(std::make_unique<RecordingWindows>(record_, QStringList{"Form1", "Other", "index1.html"}));
        ctx_.desktop.usePrograms(std::make_unique<RecordingPrograms>(record_));
        ctx_.directOutput.useLink(std::make_unique<RecordingDirectOutput>(record_));
        form_ = MakeScriptedScreen(ctx_, players_, 1);
        // Registered so that the context can reach the screen; TearDown clears this entry before
        // the screen is destroyed, so the context is not left pointing at a deleted screen.
        ctx_.screens.set(1, form_.get());
    }
    void TearDown() override {
        ctx_.screens.set(1, nullptr);
        form_.reset();
        // Objects handed to deleteLater during the test are destroyed here rather than leaking
        // into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void run(const char* text) {
        form_->CustomJSONMsg(QString::fromUtf8(text));
        // A null receiver and event type 0 deliver every posted event, so calls that a command
        // posts have run before the test checks the record.
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    // The screen asks the desktop where its own window is (unknown to the stand-in: Qt's place).
    QString ownRect() const { return QStringLiteral("rect %1").arg(form_->winId()); }
    QString screenRect() const {
        const QRect r = form_->windowRectPx();
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    QString home_;
    common::ManualClock clock_;
    DesktopRecord record_;
    // Declared after clock_, so the clock exists before the context is built on it. Because form_
    // is declared last, it is destroyed first, before the context and the record.
    context::DriverContext ctx_{clock_};
    std::vector<ScriptedPlayer*> players_;
    std::unique_ptr<TVLCForm> form_;
};

TEST_F(OutsideCommands, Form1GoesBehindHiddenAndSmall) {
    run(R"({"FN":9})");
    // FN 9 finds Form1 (1001), restacks it with 1, hides it and shrinks it to 10x10 at 10,10.
    EXPECT_EQ(record_.windowCalls, (QStringList{"find Form1", "restack 1001 1", "hide 1001", "move 1001 to 10,10 10x10"}));
}

TEST_F(OutsideCommands, AWindowByTitleIsLaidOverTheScreen) {
    run(R"({"FN":17, "WT":"Other", "WZ":-1, "WP":64})");
    EXPECT_EQ(record_.windowCalls,
              (QStringList{"find Other", ownRect(), "rect 1002", "move 1002 to " + screenRect(), "restack 1002 2", "show 1002"}));
    record_.clear();
    run(R"({"FN":17, "WT":"Gone", "WZ":0})");
    EXPECT_EQ(record_.windowCalls, QStringList{"find Gone"});
}

TEST_F(OutsideCommands, AProgramStartsAndItsWindowIsPlacedOnceSeen) {
    run(R"({"FN":16, "EX":"tool.bat", "PR":"-x \"two words\"", "WT":"Other", "TO":2, "RS":1, "WZ":1, "SH":7, "FT":"Form1"})");
    const QString folder = home_ + "ZNDVideos/Game";
    // The .bat name runs as tool.sh under /bin/sh. The quoted parameter reaches the record as two
    // words, and the part after "@" is the working folder.
    EXPECT_EQ(record_.programStarts, QStringList{"/bin/sh " + folder + "/tool.sh -x two words @ " + folder});
    EXPECT_TRUE(record_.windowCalls.isEmpty()) << "the window is looked for from the event loop";
    clock_.advance(100);
    // One 100 ms tick is enough for one look. Here RS 1 places the window, WZ 1 restacks it with
    // 1, SH 7 minimises it, and FT activates Form1.
    EXPECT_EQ(record_.windowCalls, (QStringList{"find Other", ownRect(), "move 1002 to " + screenRect(), "restack 1002 1",
                                                "minimise 1002", "find Form1", "activate 1001"}));
}

TEST_F(OutsideCommands, AProgramWhoseWindowNeverShowsIsLookedForUntilItsTimeOut) {
    run(R"({"FN":16, "EX":"tool.sh", "WT":"Never", "TO":1})");
    EXPECT_EQ(form_->desktopWaitsRunning(), 1);
    clock_.advance(5000);
    EXPECT_EQ(form_->desktopWaitsRunning(), 0);
    // With one look per 100 ms tick, a 5 s advance would give about 50 looks if the wait never
    // ended. Ten to 21 means a TO of 1 stopped it early.
    EXPECT_GE(record_.windowCalls.size(), 10);
    EXPECT_LE(record_.windowCalls.size(), 21);
    const qsizetype looks = record_.windowCalls.size();
    clock_.advance(5000);
    EXPECT_EQ(record_.windowCalls.size(), looks) << "the wait ended";
}

// Thousands of launches on three screens whose windows never show, with a huge time-out: each
// screen keeps only its newest wait (an older one places nothing), one search per tick looks for
// the titles of all of them, and every wait ends within the bound on TO.
TEST_F(OutsideCommands, PendingWindowWaitsShareOneSearchPerTickAndEndWithinTheBound) {
    std::vector<std::unique_ptr<TVLCForm>> others;
    for (int n : {2, 3}) {
        others.push_back(MakeScriptedScreen(ctx_, players_, n));
        ctx_.screens.set(n, others.back().get());
    }
    std::vector<TVLCForm*> screens = {form_.get(), others[0].get(), others[1].get()};
    // The window "Other" exists: the first wait would place it at once if it were still looking.
    run(R"({"FN":16, "EX":"tool.sh", "WT":"Other", "TO":100000, "RS":1})");
    for (int i = 0; i < 1000; ++i)
        for (TVLCForm* s : screens)
            s->CustomJSONMsg(QStringLiteral(R"({"FN":16, "EX":"tool.sh", "WT":"Never %1 %2", "TO":100000, "RS":1})")
                                 .arg(s->ScreenNumber())
                                 .arg(i));
    // The first launch plus 1000 rounds on three screens gives 1 + 3000 starts.
    EXPECT_EQ(record_.programStarts.size(), 3001);
    EXPECT_EQ(ctx_.desktop.windowSearch().pendingCount(), 3);
    for (TVLCForm* s : screens) EXPECT_EQ(s->desktopWaitsRunning(), 1) << "screen " << s->ScreenNumber();

    clock_.advance(100);
    // Only the newest title from each screen (i = 999) is searched for, and the three are joined
    // into one find.
    EXPECT_EQ(record_.windowCalls, QStringList{"find Never 1 999 | Never 2 999 | Never 3 999"});
    clock_.advance(10000);
    // One search at the first tick plus 100 more over 10 s makes 101.
    EXPECT_EQ(record_.windowCalls.size(), 101) << "one search per tick";
    EXPECT_EQ(ctx_.desktop.windowSearch().searches(), 101u);
    EXPECT_FALSE(record_.windowCalls.join(u'\n').contains("move")) << "a replaced wait placed its window";

    // TO is held to the bound: every wait ends within it and a tick.
    clock_.advance(int64_t{kMaxLaunchWait_s} * 1000 + 1000);
    EXPECT_EQ(ctx_.desktop.windowSearch().pendingCount(), 0);
    for (TVLCForm* s : screens) EXPECT_EQ(s->desktopWaitsRunning(), 0);
    const qsizetype searches = record_.windowCalls.size();
    // Ten searches a second for the bound plus one second, plus the first tick.
    EXPECT_LE(searches, (kMaxLaunchWait_s + 1) * 10 + 1);
    clock_.advance(5000);
    EXPECT_EQ(record_.windowCalls.size(), searches) << "no search without a wait";

    // A screen that goes ends its wait; the others' go on being served.
    run(R"({"FN":16, "EX":"tool.sh", "WT":"Never again", "TO":5})");
    others[0]->CustomJSONMsg(R"({"FN":16, "EX":"tool.sh", "WT":"Other", "TO":5, "RS":1})");
    ctx_.screens.set(3, nullptr);
    others[1]->CustomJSONMsg(R"({"FN":16, "EX":"tool.sh", "WT":"Gone with its screen", "TO":5})");
    others[1].reset();
    record_.clear();
    clock_.advance(100);
    ASSERT_FALSE(record_.windowCalls.isEmpty());
    EXPECT_EQ(record_.windowCalls[0], "find Never again | Other");
    EXPECT_TRUE(record_.windowCalls.contains("move 1002 to " + [&] {
        const QRect r = others[0]->windowRectPx();
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }())) << record_.windowCalls.join(u'\n').toStdString();
    // Clears the registrations before the local screens in others are destroyed at the end of the
    // test body.
    for (int n : {2, 3}) ctx_.screens.set(n, nullptr);
}

TEST_F(OutsideCommands, ScreenOffWithPageOpensTheBrowserOverTheScreen) {
    // FN 14 turns the screen off (state 3) and starts the browser on screen 1's page. Port 80 and
    // /usr/bin/chromium come from the layout here, since this test sets neither.
    run(R"({"FN":14})");
    EXPECT_EQ(form_->screenState(), 3);
    ASSERT_EQ(record_.programStarts.size(), 1);
    EXPECT_TRUE(record_.programStarts[0].startsWith(
        "/usr/bin/chromium --app=http://localhost:80/ZnDVideos/Game/wwwRoot/index1.html --disable-plugins"));
    // After one tick, the browser's window (1003) has been found, undecorated and restacked, and
    // forwarding to the page is on.
    clock_.advance(100);
    EXPECT_EQ(form_->browserWindow(), 1003u);
    EXPECT_TRUE(ctx_.modes.WebForward);
    EXPECT_TRUE(record_.windowCalls.contains("undecorate 1003"));
    EXPECT_TRUE(record_.windowCalls.contains("restack 1003 0"));
    record_.clear();
    // Destroying the screen sends the close to the browser window.
    form_.reset();
    EXPECT_EQ(record_.windowCalls, QStringList{"close 1003"}) << "the browser goes with the screen";
}

TEST_F(OutsideCommands, RecordingRunsTheScriptsOfTheProgramFolder) {
    run(R"({"FN":100, "OF":"out.mp4", "AU":1})");
    run(R"({"FN":101})");
    run(R"({"FN":102})");
    const QString folder = home_ + "Recordings";
    // Each script runs under /bin/sh from the Recordings folder. The output name is quoted, and
    // only the start script gets the screen rect.
    EXPECT_EQ(record_.programStarts,
              (QStringList{"/bin/sh " + folder + "/recordstart.sh 10 20 640 480 1 \"out.mp4\" 1 DISPLAY1 0 @ " + folder,
                           "/bin/sh " + folder + "/recordstop.sh \"out.mp4\" 1 DISPLAY1 0 @ " + folder,
                           "/bin/sh " + folder + "/recordcancel.sh \"out.mp4\" @ " + folder}));
}

TEST_F(OutsideCommands, DirectOutputCallsWaitForTheStartAndFollowIt) {
    run(R"({"FN":200, "N1":"a", "N2":"b", "N3":"c"})");
    run(R"({"FN":202, "EL":"E5", "EV":1})");
    // The E5 update made before the start is answered is not sent yet.
    EXPECT_EQ(record_.directOutputCalls, QStringList{"Init(a,b,c)"});
    AnswerDirectOutput(record_, true);
    run(R"({"FN":201})");
    run(R"({"FN":202, "EL":"E5", "EV":0})");
    // Once the start succeeds, the held E5=1 reaches the link ahead of Finish(). The E5=0 sent
    // after FN 201 does not appear.
    EXPECT_EQ(record_.directOutputCalls, (QStringList{"Init(a,b,c)", "UpdateNamedTableElement(E5,1)", "Finish()"}));
}

}  // namespace
}  // namespace zindo::screens
