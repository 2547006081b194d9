// The custom command language on real screen windows with scripted players (offscreen
// platform): the command table, bad texts that change nothing, a table of cases per function,
// the overlay-only functions with and without an overlay, and the two ways a command reaches a
// screen (type 301 to one screen or to all with screen 99, and a play request with action 9).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <limits>
#include <set>
#include <vector>

#include "common/clock.h"
#include "driver/dispatcher.h"
#include "game/game_init.h"
#include "factory_services.h"
#include "overlay/text_form.h"
#include "screen_test_support.h"
#include "screens/custom_commands.h"
#include "screens/screen_window.h"
#include "scripted_screen.h"

namespace zindo::screens {
namespace {

using testing::EnsureApp;
using testing::RemovePath;
using testing::ScriptedPlayer;
using testing::TestHome;
using testing::WriteFile;

// Delivers posted events in four rounds, so that events posted while earlier ones are handled (the
// scripted player's state and frame messages, and whatever the screen posts in reply) arrive
// before the test checks anything. A chain that goes deeper than four rounds stays queued.
void Pump() {
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, 0);
}

// What a command may change on a screen, for "changes nothing".
struct Snapshot {
    // playerCalls adds up every recorded volume, seek, play and stop call, so any extra call to
    // the player changes the snapshot even when the end state looks the same.
    int volume, defaultVol, volumeMax, fadeStep, duckDefault, state, playerCalls;
    bool forceFocus, forceFocusOverlay, forceZBack, playlistMode, status, customImg, visible, onTop, keyed;
    int stopMode, keyColour, shadowColour, quality;
    bool shadow;
    double opacity;
    QString playing;

    // Aggregate initialisation fills the fields in declaration order, so this list must follow the
    // field order above. Label defaults come from the context because they are process-wide, and
    // playing is empty when there is no current media.
    static Snapshot Of(TVLCForm& f, const ScriptedPlayer& p, const context::DriverContext& ctx) {
        return {f.Volume().volume,
                f.Volume().DefaultVol,
                f.Layout().volumeMax,
                f.Layout().FadeStep,
                f.Fader().DuckDefault,
                f.screenState(),
                static_cast<int>(p.volumes.size() + p.seeks.size() + p.plays.size()) + p.stops,
                f.Stacking().ForceFocus,
                f.Stacking().ForceFocusOverlay,
                f.Stacking().ForceZBack,
                f.PlayMode().isPlayListMode,
                f.PlayMode().SendPlayerStatus,
                f.Picture().UseCustomImg,
                f.isVisible(),
                f.windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                f.Picture().TransparentColor,
                f.PlayMode().PlayStopMode,
                f.Picture().TransparentColorValue,
                static_cast<int>(ctx.labelDefaults.shadowColor),
                ctx.labelDefaults.quality,
                ctx.labelDefaults.shadowOn,
                f.windowOpacity(),
                f.curMedia() ? f.curMedia()->playfile : QString()};
    }
    // The defaulted comparison checks every field, and it compares opacity exactly as a double.
    bool operator==(const Snapshot&) const = default;
};

// Each test gets a fresh driver context on a manual clock and a media tree with three one-byte
// clips under Game/clips. Screens are made through screen(n) and owned by forms_.
class CustomCommandRun : public ::testing::Test {
protected:
    // A widget test needs its QApplication before any window exists. EnsureApp also sets the
    // private program folder before anything reads it.
    static void SetUpTestSuite() { EnsureApp(); }
    // The media folder is removed before it is rebuilt, so files left by an earlier test cannot
    // show up in the playlist. The ini has only its three empty sections.
    void SetUp() override {
        home_ = TestHome();
        RemovePath(home_ + "ZNDVideos");
        WriteFile(home_ + "ZindoPlayer.ini", "[INFO]\n[INFO1]\n[INFO2]\n");
        for (const char* f : {"a.mp4", "b.mp4", "c.mp4"}) WriteFile(home_ + "ZNDVideos/Game/clips/" + f, "x");
        // Collects every text that a command posts to the driver, so tests can check what was
        // posted.
        ctx_.posting.toDriver = [this](const QString& t) { postedToDriver_ << t; };
    }
    // The windows are destroyed first, then deferred deletes are flushed, so objects a window
    // handed to deleteLater are gone before the next test and before its media is removed.
    void TearDown() override {
        forms_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RemovePath(home_ + "ZNDVideos");
    }
    // The screen is put into the context's table as well, so commands that act on every screen
    // (volume, duck) reach it. forms_ keeps ownership.
    TVLCForm& screen(int n) {
        auto f = testing::MakeScriptedScreen(ctx_, players_, n);
        ctx_.screens.set(n, f.get());
        forms_.push_back(std::move(f));
        return *forms_.back();
    }
    // The static_cast holds because MakeScriptedScreen builds every player of these screens as a
    // ScriptedPlayer.
    static ScriptedPlayer& player(TVLCForm& f) { return *static_cast<ScriptedPlayer*>(f.Player()); }
    // Starts the file from "clips" at priority 5, then pumps so the player's playing-state message
    // reaches the screen. The ASSERT leaves only this helper, not the test.
    void playing(TVLCForm& f, const char* file = "a.mp4") {
        ASSERT_TRUE(f.PlayListEx("clips", file, -1, 5, 0, 0, QString()));
        Pump();
    }
    // Runs a custom command straight on the screen, bypassing the dispatcher, then lets the posted
    // events it caused arrive.
    void run(TVLCForm& f, const QString& text) {
        f.CustomJSONMsg(text);
        Pump();
    }

    // The program folder from TestHome, ending in a slash, so paths are built by plain appending.
    QString home_;
    common::ManualClock clock_;
    // Declared after clock_ on purpose: members are built in declaration order, and the context
    // takes the clock by reference.
    context::DriverContext ctx_{clock_};
    // Every live ScriptedPlayer adds itself here and removes itself when destroyed.
    std::vector<ScriptedPlayer*> players_;
    std::vector<std::unique_ptr<TVLCForm>> forms_;
    QStringList postedToDriver_;
};

// Every entry must be bound to exactly one runner that matches its scope, and findable by its
// number.
TEST(CustomCommandTable, HoldsEachFunctionOnceInNumberOrder) {
    const std::set<int> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  14,  15,  16,  17,  18,  19,  20,
                                    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,  33,  34,  35,  36,  37,  38,  39,
                                    40, 41, 42, 43, 44, 45, 46, 47, 50, 51, 52, 53,  54,  55,  56,  57,  58,  60,  61,
                                    100, 101, 102, 200, 201, 202, 300, 301};
    // Numbers seen in the table, checked as a whole against expected after the loop.
    std::set<int> listed;
    std::set<int> driverWide;
    // Starting at 0 means a function number must be at least 1 to pass the first check.
    int last = 0;
    for (const CustomCommandDef& def : CustomCommands()) {
        // A strictly increasing number catches both a wrong order and a duplicate in a single
        // check.
        EXPECT_GT(def.fn, last) << "out of order or twice: " << def.fn;
        last = def.fn;
        listed.insert(def.fn);
        // The one function of its scope: a screen's, or the driver's (run once for every screen).
        const bool onDriver = def.scope == protocol::CustomScope::Driver;
        // A screen-scope entry has only run and a driver-scope entry has only runOnDriver, so a
        // dispatcher never has to pick between two runners.
        EXPECT_EQ(def.run != nullptr, !onDriver) << def.fn;
        EXPECT_EQ(def.runOnDriver != nullptr, onDriver) << def.fn;
        if (onDriver) driverWide.insert(def.fn);
        EXPECT_STRNE(def.what, "") << def.fn;
        // The lookup must return the table's own entry, not a copy.
        EXPECT_EQ(FindCustomCommand(def.fn), &def);
    }
    EXPECT_EQ(listed, expected);
    // What acts on the whole process: another program's window, every screen's volume, the
    // defaults of labels made later, the DirectOutput framework.
    EXPECT_EQ(driverWide, (std::set<int>{9, 10, 38, 52, 200, 201, 202}));
    // Numbers in the gaps of the table, just past its ends and below zero must all be unknown.
    for (int fn : {0, 13, 48, 49, 59, 62, 99, 103, 199, 203, 299, 302, -1})
        EXPECT_EQ(FindCustomCommand(fn), nullptr) << fn;
}

// Texts that must change nothing on a playing screen with an overlay.
TEST_F(CustomCommandRun, BadOrUnknownCommandsChangeNothing) {
    // The overlay is created and a file is playing, so a command that slips through would have a
    // live target to change.
    TVLCForm& f = screen(0);
    f.initTextoverlay();
    playing(f);
    // Every text below is compared against this one baseline.
    const Snapshot before = Snapshot::Of(f, player(f), ctx_);
    // The texts cover input that is not JSON or not an object, a missing FN, an FN that is not an
    // integer or is out of range (4294967307 is 2^32 + 11, so cutting it to 32 bits would yield
    // 11), unlisted numbers, and known functions whose target is absent or whose values are out of
    // range.
    const char* texts[] = {
        "",
        "not json",
        "{",
        "[11, 50]",
        "11",
        R"({})",
        R"({"VL": 50})",
        R"({"FN": "11", "VL": 50})",
        R"({"FN": 11.0, "VL": 50})",
        R"({"FN": 11.5, "VL": 50})",
        R"({"FN": 4294967307, "VL": 50})",  // 11 in its low 32 bits
        R"({"FN": 99999999999999999999999, "VL": 50})",
        R"({"FN": -11, "VL": 50})",
        R"({"FN": true})",
        R"({"FN": null})",
        R"({"FN": [11]})",
        R"({"FN": 13})",
        R"({"FN": 48, "VL": 50})",
        R"({"FN": 49})",
        R"({"FN": 59})",
        R"({"FN": 0})",
        R"({"FN": 1000})",
        R"({"FN": 24, "EN": 1})",
        R"({"FN": 39})",
        R"({"FN": 16, "EX": "/bin/true"})",
        R"({"FN": 100, "OF": "/tmp/x.mp4", "AU": 1})",
        R"({"FN": 101})",
        R"({"FN": 102})",
        R"({"FN": 9})",                                  // no window titled "Form1" here
        R"({"FN": 17, "WT": "no such window", "WZ": 0})",
        R"({"FN": 60, "EF": 3, "IN": 1.0, "ED": 2})",   // no GPU panel
        R"({"FN": 61, "EF": 0})",
        R"({"FN": 51, "SP": 999999})",                   // beyond the duration
        R"({"FN": 51, "SP": -5})",
        R"({"FN": 31, "PM": 2})",                        // not in playlist mode
        R"({"FN": 30, "PM": 0})",
        R"({"FN": 50, "WIDTH": 9, "HEIGHT": 9})",
        R"({"FN": 53, "XW": 2000000000, "YH": 2000000000})",
        R"({"FN": 53, "XW": 100000, "YH": 20})",
    };
    // Each text is checked on its own, so a failure names the text that changed something.
    for (const char* text : texts) {
        run(f, QString::fromUtf8(text));
        EXPECT_TRUE(Snapshot::Of(f, player(f), ctx_) == before) << text;
    }
    // Ten thousand open braces, then a ten-thousand-character window title. Both are checked
    // together after the second one only.
    run(f, QString(10000, u'{'));
    run(f, QStringLiteral(R"({"FN": 17, "WT": ")") + QString(10000, u'x') + QStringLiteral(R"(", "WZ": -1})"));
    EXPECT_TRUE(Snapshot::Of(f, player(f), ctx_) == before);
}

// One case per function: what it starts from, the command, what must hold after it.
struct Case {
    // Shown by SCOPED_TRACE so a failing check names its case.
    const char* name;
    // Runs after the screen is playing and before the command, to set the starting state.
    std::function<void(TVLCForm&)> before;
    const char* command;
    // Gets the screen and its player after the command and its posted events have been handled.
    std::function<void(TVLCForm&, ScriptedPlayer&)> check;
};

// Cases for visibility, stacking, the key colour and opacity.
std::vector<Case> CasesOfTheWindow() {
    auto none = [](TVLCForm&) {};
    return {
        {"1 shows", [](TVLCForm& f) { f.hide(); }, R"({"FN":1})", [](TVLCForm& f, ScriptedPlayer&) { EXPECT_TRUE(f.isVisible()); }},
        {"2 FF without FO", none, R"({"FN":2, "FF":0})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // FF 0 with no FO turns off ForceFocus and leaves ForceFocusOverlay true.
             EXPECT_FALSE(f.Stacking().ForceFocus);
             EXPECT_TRUE(f.Stacking().ForceFocusOverlay);
         }},
        {"2 FO 0", none, R"({"FN":2, "FF":1, "FO":0})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // FF 1 with FO 0 sets the two flags the other way round.
             EXPECT_TRUE(f.Stacking().ForceFocus);
             EXPECT_FALSE(f.Stacking().ForceFocusOverlay);
         }},
        {"4 on top", none, R"({"FN":4, "FS":1})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint)); }},
        {"4 normal", [](TVLCForm& f) { f.setStayOnTop(true); }, R"({"FN":4, "FS":2})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint)); }},
        {"18 normal", [](TVLCForm& f) { f.setScreenState(2); f.setStayOnTop(true); }, R"({"FN":18})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // From screen state 2 and on top, FN 18 goes back to state 0, drops forced focus and
             // the stay-on-top flag.
             EXPECT_EQ(f.screenState(), 0);
             EXPECT_FALSE(f.Stacking().ForceFocus);
             EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
         }},
        {"19 key colour beyond 24 bits", none, R"({"FN":19, "TM":1, "TC":4278190335})",
         [](TVLCForm& f, ScriptedPlayer& p) {
             // TC 4278190335 is 0xFF0000FF. Only its low 24 bits, 0x0000FF, are kept, and the
             // palette shows that low byte as red. A transparent player reports the software
             // driver.
             EXPECT_TRUE(f.Picture().TransparentColor);
             EXPECT_EQ(f.Picture().TransparentColorValue, 0xFF);
             EXPECT_EQ(f.palette().color(QPalette::Window), QColor(255, 0, 0));
             EXPECT_EQ(p.ZnDDriver(), video::TZnDDriver::pdSoftware);
         }},
        {"19 off keeps the colour", [](TVLCForm& f) { f.setKeyColour(true, 0xFF00); }, R"({"FN":19, "TM":0})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // TM 0 turns the key off but keeps the stored colour for a later TM 1.
             EXPECT_FALSE(f.Picture().TransparentColor);
             EXPECT_EQ(f.Picture().TransparentColorValue, 0xFF00);
         }},
        {"20 opacity", none, R"({"FN":20, "AM":1, "AV":128})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_NEAR(f.windowOpacity(), 128 / 255.0, 0.01); }},
        {"20 opacity 300", none, R"({"FN":20, "AM":1, "AV":300})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_NEAR(f.windowOpacity(), 1.0, 0.01); }},
        {"20 off", [](TVLCForm& f) { f.setOpacityBlend(true, 50); }, R"({"FN":20, "AM":0})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_NEAR(f.windowOpacity(), 1.0, 0.01); }},
        {"28 hides", none, R"({"FN":28})", [](TVLCForm& f, ScriptedPlayer&) { EXPECT_FALSE(f.isVisible()); }},
        {"33 back", [](TVLCForm& f) { f.setStayOnTop(true); }, R"({"FN":33})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // FN 33 sends the screen back: both focus flags off, ForceZBack on, state 0 and no
             // stay-on-top.
             EXPECT_FALSE(f.Stacking().ForceFocus);
             EXPECT_FALSE(f.Stacking().ForceFocusOverlay);
             EXPECT_TRUE(f.Stacking().ForceZBack);
             EXPECT_EQ(f.screenState(), 0);
             EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
         }},
    };
}

// Cases for volume, the volume scale, screen state, playlist mode and stopping.
std::vector<Case> CasesOfVolumeAndState() {
    auto none = [](TVLCForm&) {};
    return {
        {"7 custom images off", none, R"({"FN":7, "CP":0})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_FALSE(f.Picture().UseCustomImg); }},
        {"11 current volume", none, R"({"FN":11, "VL":70})",
         [](TVLCForm& f, ScriptedPlayer& p) {
             // The volume reaches the player and is stored on the current media.
             EXPECT_EQ(p.volumes.back(), 70);
             EXPECT_EQ(f.curMedia()->Volume, 70);
         }},
        {"11 volume -5", none, R"({"FN":11, "VL":-5})", [](TVLCForm&, ScriptedPlayer& p) { EXPECT_EQ(p.volumes.back(), 1); }},
        {"40 volume 100000", none, R"({"FN":40, "VL":100000})",
         [](TVLCForm&, ScriptedPlayer& p) { EXPECT_EQ(p.volumes.back(), 200); }},
        {"12 off", none, R"({"FN":12})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // FN 12 puts the screen in state 3: hidden, custom images off and the queue empty. A
             // later play request, even at priority 9, queues nothing.
             EXPECT_EQ(f.screenState(), 3);
             EXPECT_FALSE(f.isVisible());
             EXPECT_FALSE(f.Picture().UseCustomImg);
             EXPECT_EQ(f.queueSize(), 0);
             f.PlayListEx("clips", "b.mp4", -1, 9, 0, 0, QString());
             EXPECT_EQ(f.queueSize(), 0) << "state 3 plays nothing";
         }},
        {"14 off as 12", none, R"({"FN":14})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // FN 14 is checked only for the state and the visibility it shares with 12.
             EXPECT_EQ(f.screenState(), 3);
             EXPECT_FALSE(f.isVisible());
         }},
        {"26 volume scale", none, R"({"FN":26, "VL":50})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_EQ(f.GetVolumeLevel(100), 50); }},
        // As a screens file may give it: quiet media louder, the player volume capped.
        {"26 volume scale above 200", none, R"({"FN":26, "VL":300})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // With a scale of 300, level 50 gives 50 * 300 / 100 = 150, while level 80 would give
             // 240 and is capped at 200.
             EXPECT_EQ(f.Layout().volumeMax, 300);
             EXPECT_EQ(f.GetVolumeLevel(50), 150);
             EXPECT_EQ(f.GetVolumeLevel(80), 200);
         }},
        {"26 huge volume scale", none, R"({"FN":26, "VL":2147483647})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_EQ(f.GetVolumeLevel(200), 200); }},
        {"26 negative volume scale", none, R"({"FN":26, "VL":-40})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_EQ(f.GetVolumeLevel(100), 1); }},
        {"30 on", none, R"({"FN":30, "PM":1})", [](TVLCForm& f, ScriptedPlayer&) { EXPECT_TRUE(f.PlayMode().isPlayListMode); }},
        {"30 PM 0 leaves it on", [](TVLCForm& f) { f.PlayMode().isPlayListMode = true; }, R"({"FN":30, "PM":0})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_TRUE(f.PlayMode().isPlayListMode); }},
        {"31 next file",
         [](TVLCForm& f) {
             // Stops the 'a.mp4' started at priority 5, queues 'c.mp4' at priority 1, then turns
             // playlist mode on.
             f.stop();  // the playlist step plays at priority 1: it may not interrupt the 5
             f.PlayListEx("clips", "c.mp4", -1, 1, 0, 0, QString());
             f.PlayMode().isPlayListMode = true;
         },
         R"({"FN":31, "PM":2})",
         [](TVLCForm&, ScriptedPlayer& p) {
             // The plays are 'a.mp4', 'c.mp4' and one file played by the command, and that file
             // must not be 'c.mp4' again.
             ASSERT_EQ(p.plays.size(), 3);
             EXPECT_NE(p.plays.back(), "c.mp4");
         }},
        {"37 status", none, R"({"FN":37})", [](TVLCForm& f, ScriptedPlayer&) { EXPECT_TRUE(f.PlayMode().SendPlayerStatus); }},
        {"300 stops", none, R"({"FN":300})", [](TVLCForm&, ScriptedPlayer& p) { EXPECT_EQ(p.stops, 1); }},
        {"301 stop mode", none, R"({"FN":301})", [](TVLCForm& f, ScriptedPlayer&) { EXPECT_EQ(f.PlayMode().PlayStopMode, 1); }},
    };
}

// Cases for the fade timer, relative and absolute seeks, safe loop, ducking and fade steps. Seeks
// here rely on the 10000 ms duration set for each case.
std::vector<Case> CasesOfTimeAndFades() {
    auto none = [](TVLCForm&) {};
    return {
        {"29 fade ticks of 0", none, R"({"FN":29, "FT":2, "FI":0})",
         [](TVLCForm& f, ScriptedPlayer&) {
             // FI 0 makes the video timer run at the fader's default interval.
             EXPECT_TRUE(f.videoTimerActive());
             EXPECT_EQ(f.videoTimerInterval_ms(), ScreenFader::kDefaultInterval_ms);
         }},
        {"35 forward", none, R"({"FN":35, "FT":1, "FP":10})",
         [](TVLCForm&, ScriptedPlayer& p) { ASSERT_EQ(p.seeks.size(), 1); EXPECT_EQ(p.seeks[0], 1000); }},
        {"35 backward", [](TVLCForm& f) { static_cast<ScriptedPlayer*>(f.Player())->position_ms = 8000; }, R"({"FN":35, "FT":2, "FP":50})",
         [](TVLCForm&, ScriptedPlayer& p) { ASSERT_EQ(p.seeks.size(), 1); EXPECT_EQ(p.seeks[0], 3000); }},
        {"41 safe loop", none, R"({"FN":41})",
         [](TVLCForm& f, ScriptedPlayer& p) {
             // Safe loop mode also copies the player's duration (10000 here) into the current
             // media.
             EXPECT_TRUE(f.curMedia()->SafeLoopMode);
             EXPECT_EQ(f.curMedia()->LengthMS, p.duration_ms);
         }},
        {"51 seek", none, R"({"FN":51, "SP":4000})",
         [](TVLCForm&, ScriptedPlayer& p) { ASSERT_EQ(p.seeks.size(), 1); EXPECT_EQ(p.seeks[0], 4000); }},
        {"51 paused", [](TVLCForm& f) { f.pause(); }, R"({"FN":51, "SP":4000})",
         [](TVLCForm&, ScriptedPlayer& p) { EXPECT_TRUE(p.seeks.empty()); }},
        {"54 duck default", none, R"({"FN":54, "DV":30})", [](TVLCForm& f, ScriptedPlayer&) { EXPECT_EQ(f.Fader().DuckDefault, 30); }},
        {"54 negative", none, R"({"FN":54, "DV":-1})", [](TVLCForm& f, ScriptedPlayer&) { EXPECT_EQ(f.Fader().DuckDefault, 60); }},
        {"55 fade step", none, R"({"FN":55, "FS":20})", [](TVLCForm& f, ScriptedPlayer&) { EXPECT_EQ(f.Layout().FadeStep, 20); }},
        {"56 fade step 0", none, R"({"FN":56, "FH":3, "FS":0})",
         [](TVLCForm& f, ScriptedPlayer&) { EXPECT_EQ(f.Layout().FadeStep, 1); }},
    };
}

// Each case gets a new screen 0 playing 'a.mp4', a 10000 ms duration and an empty volume log, so a
// check sees only what its command did. So "35 forward" seeks 10 % of 10000 = 1000 from 0, and "35
// backward" seeks 50 % back from 8000 to 3000.
TEST_F(CustomCommandRun, EachFunctionHasItsEffect) {
    for (const auto& cases : {CasesOfTheWindow(), CasesOfVolumeAndState(), CasesOfTimeAndFades()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TVLCForm& f = screen(0);
            playing(f);
            player(f).duration_ms = 10000;
            player(f).volumes.clear();
            c.before(f);
            Pump();
            run(f, QString::fromUtf8(c.command));
            c.check(f, player(f));
            // The screen is freed and its deferred deletes flushed before the next case makes a
            // new screen 0.
            forms_.clear();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// FN 10 and FN 42 are given to screen 0 but must change screen 1 too.
TEST_F(CustomCommandRun, VolumeAndDuckReachTheOtherScreens) {
    TVLCForm& a = screen(0);
    TVLCForm& b = screen(1);
    playing(a);
    playing(b);
    // 100000 is capped at 200 on both screens.
    run(a, R"({"FN":10, "VL":100000})");
    EXPECT_EQ(a.Volume().volume, 200);
    EXPECT_EQ(b.Volume().volume, 200);
    run(a, R"({"FN":10, "VL":40})");
    EXPECT_EQ(b.Volume().DefaultVol, 40);

    // With DV 0 this screen becomes the duck master and the other screen fades to 1 %.
    run(a, R"({"FN":42, "DV":0})");
    EXPECT_TRUE(a.IsDuckMaster());
    EXPECT_EQ(b.Fader().DuckVolOrig, 1) << "DV 0 ducks the others to 1 %";
    EXPECT_EQ(b.Fader().AudioFadeEnd, 1);
    forms_.clear();
}

// With ALL 1 the sender fades as well and is not the duck master.
TEST_F(CustomCommandRun, DuckWithAllDucksThisScreenToo) {
    TVLCForm& a = screen(0);
    TVLCForm& b = screen(1);
    playing(a);
    playing(b);
    run(a, R"({"FN":42, "DV":50, "ALL":1})");
    EXPECT_FALSE(a.IsDuckMaster());
    EXPECT_EQ(a.Fader().AudioFadeEnd, 50);
    EXPECT_EQ(b.Fader().AudioFadeEnd, 50);
}

// With no overlay created, each overlay-only function must leave the screen as it was and must not
// create an overlay.
TEST_F(CustomCommandRun, OverlayFunctionsNeedAnOverlay) {
    TVLCForm& f = screen(0);
    playing(f);
    const Snapshot before = Snapshot::Of(f, player(f), ctx_);
    for (const char* text : {R"({"FN":3, "OT":0})", R"({"FN":21, "TM":1, "TC":255})", R"({"FN":22, "AM":1, "AV":9})",
                             R"({"FN":23, "FS":0})", R"({"FN":27, "PN":2, "HS":1})", R"({"FN":32, "FQ":4})",
                             R"({"FN":34})", R"({"FN":43, "SF":0})", R"({"FN":44, "PI":40})", R"({"FN":45, "SP":1})",
                             R"({"FN":46, "PA":1})", R"({"FN":47, "KS":20})", R"({"FN":53, "XW":400, "YH":300})",
                             R"({"FN":57, "OH":0})", R"({"FN":58, "YS":2.5})"})
        run(f, QString::fromUtf8(text));
    EXPECT_FALSE(f.HasTextOverlay());
    EXPECT_TRUE(Snapshot::Of(f, player(f), ctx_) == before);
}

// The steps share one overlay and run in order, so each check also depends on the steps before it.
TEST_F(CustomCommandRun, OverlayFunctionsTuneTheOverlay) {
    TVLCForm& f = screen(0);
    f.initTextoverlay();
    playing(f);
    overlay::TtextForm& o = *f.curTextForm();
    // AV 400 is capped at 255, and the later AM 0 with no AV keeps that value.
    run(f, R"({"FN":22, "AM":1, "AV":400})");
    EXPECT_TRUE(o.myAlphaBlendMode);
    EXPECT_EQ(o.myAlphaBlend, 255);
    run(f, R"({"FN":22, "AM":0})");
    EXPECT_FALSE(o.myAlphaBlendMode);
    EXPECT_EQ(o.myAlphaBlend, 255) << "AV missing: the master alpha stays";
    run(f, R"({"FN":32, "FQ":4})");
    EXPECT_EQ(o.FontQualityDefault, 4);
    run(f, R"({"FN":43, "SF":1})");
    EXPECT_FALSE(o.hideFrame);
    run(f, R"({"FN":43, "SF":0})");
    EXPECT_TRUE(o.hideFrame);
    run(f, R"({"FN":44, "PI":40})");
    EXPECT_EQ(o.PaintTimer->interval_ms(), 40);
    // A paint interval of 5 is out of range, so the earlier 40 stays.
    run(f, R"({"FN":44, "PI":5})");
    EXPECT_EQ(o.PaintTimer->interval_ms(), 40) << "out of range: kept";
    run(f, R"({"FN":45, "SP":1})");
    EXPECT_TRUE(o.slowPc);
    run(f, R"({"FN":46, "PA":1})");
    EXPECT_TRUE(o.padTextAlways);
    run(f, R"({"FN":47, "KS":10})");
    // KS must be above 10 to start the timer.
    EXPECT_FALSE(o.ksTimer) << "KS 10 is not above 10";
    run(f, R"({"FN":47, "KS":20})");
    EXPECT_TRUE(o.ksTimer);
    run(f, R"({"FN":53, "XW":400, "YH":300, "FR":0})");
    EXPECT_EQ(o.formwidth, 400);
    EXPECT_EQ(o.formheight, 300);
    // A scale of 0.1 is rejected, and the value it leaves is kept to show that.
    run(f, R"({"FN":58, "YS":0.1})");
    const double kept = o.yScale;
    EXPECT_NE(kept, 0.1);
    run(f, R"({"FN":58, "YS":2.5})");
    EXPECT_DOUBLE_EQ(o.yScale, 2.5);
    // A huge scale is capped at 10.
    run(f, R"({"FN":58, "YS":1e300})");
    EXPECT_DOUBLE_EQ(o.yScale, 10.0);
    run(f, R"({"FN":57, "OH":1})");
    EXPECT_TRUE(o.hooking);
    run(f, R"({"FN":57, "OH":0})");
    // On this platform turning hooking off leaves it on.
    EXPECT_TRUE(o.hooking) << "no compositing manager here: the overlay stays drawn by the screen";

    // Hide (3 OT 0, 28) and show (3 OT 1, 1) also switch whether the overlay is shown by command.
    run(f, R"({"FN":3, "OT":0})");
    EXPECT_FALSE(f.Overlay().shownByCommand());
    run(f, R"({"FN":3, "OT":1})");
    EXPECT_TRUE(f.Overlay().shownByCommand());
    run(f, R"({"FN":28})");
    EXPECT_FALSE(f.Overlay().shownByCommand());
    run(f, R"({"FN":1})");
    EXPECT_TRUE(f.Overlay().shownByCommand());
    run(f, R"({"FN":34})");
    // FN 34 hides the overlay until the current item ends. The scripted player's finish posts the
    // ended state, and the pump delivers it.
    EXPECT_TRUE(o.isPlayHide) << "hidden for the current item";
    player(f).finish();
    Pump();
    EXPECT_FALSE(o.isPlayHide) << "shown again when the item ends";
}

// FN 38 and 52 change the context's label defaults, not this screen.
TEST_F(CustomCommandRun, LabelDefaultsAreProcessWide) {
    TVLCForm& f = screen(0);
    // SC 4294967295 is 0xFFFFFFFF, which is stored as 0xFFFFFF.
    run(f, R"({"FN":38, "SD":1, "SC":4294967295})");
    EXPECT_TRUE(ctx_.labelDefaults.shadowOn);
    EXPECT_EQ(ctx_.labelDefaults.shadowColor, 0xFFFFFFu);
    // A quality of -1 is stored as 1.
    run(f, R"({"FN":52, "SC":-1})");
    EXPECT_EQ(ctx_.labelDefaults.quality, 1);
    run(f, R"({"FN":52, "SC":3})");
    EXPECT_EQ(ctx_.labelDefaults.quality, 3);
}

// With action paCustomFunc the first argument is run as a command, and a non-empty file field is
// posted to the driver as it stands.
TEST_F(CustomCommandRun, ActionNineRunsTheCommandAndPostsTheFileField) {
    TVLCForm& f = screen(0);
    playing(f);
    EXPECT_TRUE(f.PlayListEx(R"({"FN":11, "VL":33})", R"({"mt":99, "SN":0})", -1, 0, definitions::paCustomFunc, 0, QString()));
    EXPECT_EQ(player(f).volumes.back(), 33);
    EXPECT_EQ(postedToDriver_, QStringList{R"({"mt":99, "SN":0})"});
    // An empty file field runs the command and posts nothing.
    EXPECT_TRUE(f.PlayListEx(R"({"FN":37})", QString(), -1, 0, definitions::paCustomFunc, 0, QString()));
    EXPECT_TRUE(f.PlayMode().SendPlayerStatus);
    EXPECT_EQ(postedToDriver_.size(), 1) << "no file name: nothing posted";
}

// A command is read by its entry's schema once: "FN" picks the entry, each key is read as the
// kind the entry gives it; a missing key reads as the kind's default.
TEST(CustomCommandTable, ReadsACommandByItsSchema) {
    // Each of these must be rejected as a whole: FN as text, FN as a fraction, FN beyond 32 bits,
    // an unlisted FN, no FN, an array, and text that is not JSON.
    for (const char* none : {R"({"FN":"11"})", R"({"FN":11.5})", R"({"FN":4294967307})", R"({"FN":13})", R"({"VL":1})", "[11]", "x"})
        EXPECT_FALSE(ReadCustomCommand(QString::fromUtf8(none)).has_value()) << none;

    // An integer too big for int is capped at int's maximum, not wrapped.
    const auto volume = ReadCustomCommand(QStringLiteral(R"({"FN":11, "VL":99999999999})"));
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->fn(), 11);
    EXPECT_EQ(volume->scope(), protocol::CustomScope::Screen);
    EXPECT_EQ(volume->integer("VL"), std::numeric_limits<int>::max());

    // A colour keeps its low 24 bits: 0x12345678 gives 0x345678. TM is absent, so has() is false
    // and the integer reads as 0.
    const auto key = ReadCustomCommand(QStringLiteral(R"({"FN":19, "TC":305419896})"));  // 0x12345678
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(key->has("TC"));
    EXPECT_FALSE(key->has("TM"));
    EXPECT_EQ(key->colour("TC"), 0x345678u);
    EXPECT_EQ(key->integer("TM"), 0);

    // A number given for a text key reads as its digits, and a missing text key reads as empty.
    const auto start = ReadCustomCommand(QStringLiteral(R"({"FN":200, "N1":12, "N3":"r"})"));
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->scope(), protocol::CustomScope::Driver);
    EXPECT_EQ(start->text("N1"), "12");
    EXPECT_EQ(start->text("N2"), "");
    EXPECT_EQ(start->text("N3"), "r");

    // A number key keeps its fraction.
    const auto scale = ReadCustomCommand(QStringLiteral(R"({"FN":58, "YS":1.5})"));
    ASSERT_TRUE(scale.has_value());
    EXPECT_DOUBLE_EQ(scale->number("YS"), 1.5);
}

// Type 301 through the dispatcher: to one screen, and to every screen with screen 99; a play
// request with action 9 through the dispatcher.
TEST(CustomCommandRoutes, TypeThreeHundredOneAndActionNineReachTheScreens) {
    // Builds the driver side: game init and dispatcher over a context whose screen creation goes
    // to the real screen factory.
    EnsureApp();
    WriteFile(TestHome() + "ZindoPlayer.ini", "[INFO]\n[INFO1]\n[INFO2]\n");
    common::ManualClock clock;
    context::DriverContext ctx{clock};
    testing::FactoryServices services{ctx};
    game::GameInit game{ctx, services};
    driver::CommandDispatcher dispatcher{ctx, services, game};
    QStringList posted;
    ctx.posting.toDriver = [&](const QString& t) { posted << t; };
    auto send = [&](const char* text) { dispatcher.ProcessJSONMsg(QString::fromUtf8(text), false); };
    // Type 1 opens a screen with the root "Game" in slots 0, 1 and 2.
    for (const char* open : {R"({"mt":1, "SN":0, "root": "Game"})", R"({"mt":1, "SN":1, "root": "Game"})",
                             R"({"mt":1, "SN":2, "root": "Game"})"})
        send(open);
    // Null when the slot is empty or holds a window that is not a TVLCForm.
    auto at = [&](int n) { return dynamic_cast<TVLCForm*>(ctx.screens.at(n)); };
    ASSERT_TRUE(at(0) && at(1) && at(2));

    // SN 1 reaches screen 1 only, so screen 0 keeps stop mode 0.
    send(R"({"mt":301, "SN":1, "FN":301})");
    EXPECT_EQ(at(0)->PlayMode().PlayStopMode, 0);
    EXPECT_EQ(at(1)->PlayMode().PlayStopMode, 1);
    // SN 99 runs the command on every open screen.
    send(R"({"mt":301, "SN":99, "FN":37})");
    for (int n : {0, 1, 2}) EXPECT_TRUE(at(n)->PlayMode().SendPlayerStatus) << n;
    // FN 10 is driver-wide and sets volume 20 on all three screens.
    send(R"({"mt":301, "SN":99, "FN":10, "VL":20})");
    for (int n : {0, 1, 2}) EXPECT_EQ(at(n)->Volume().volume, 20) << n;

    // Type 22 has no action 9, so its play text is taken as a playlist name that does not exist,
    // and the file field is not posted.
    send(R"({"mt":22, "SN":2, "play":"{'FN':30, 'PM':1}", "file":"*W25=1", "Vol":100, "Force":0})");
    EXPECT_FALSE(at(2)->PlayMode().isPlayListMode) << "action 0 is a plain play: no such playlist";
    EXPECT_TRUE(posted.isEmpty());
    // With playt 9 the play text runs as a command even though it uses single quotes, and the file
    // field is posted to the driver.
    send(R"({"mt":32, "SN":2, "play":"{'FN':301}", "file":"*W25=1", "Vol":100, "priort":0, "playt":9, "sec":0, "spec":""})");
    EXPECT_EQ(at(2)->PlayMode().PlayStopMode, 1);
    EXPECT_EQ(posted, QStringList{"*W25=1"});
    // These screens belong to the context's table, not to the test, so they are freed here and
    // their deferred deletes flushed.
    testing::FreeAllScreens(ctx.screens);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace zindo::screens
