// Screen windows on the offscreen platform: built-in defaults, settings loaded into the real
// window, custom geometry modes, position reset, type 3/4/23 operations, the first-run timer
// and the factory with the screen table.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QRegion>
#include <memory>

#include "common/clock.h"
#include "common/ini.h"
#include "common/line_log.h"
#include "context/driver_modes.h"
#include "context/screen_table.h"
#include "screen_test_support.h"
#include "screens/screen_factory.h"
#include "screens/screen_window.h"
#include "../support/line_log_capture.h"

namespace zindo::screens {
namespace {

using testing::EnsureApp;
using testing::RemovePath;
using testing::TestHome;
using testing::WriteFile;

// Fixture for one screen-window test: each test gets a fresh home folder state, one manual clock
// and one driver context, and the windows it builds through form() live until TearDown.
class ScreenWindow : public ::testing::Test {
protected:
    // The application object has to exist before any widget is built, so the whole suite ensures
    // it once.
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        home_ = TestHome();
        // Removing the main settings file and the media tree means each test starts from built-in
        // defaults unless it writes its own files.
        RemovePath(home_ + "ZindoPlayer.ini");
        RemovePath(home_ + "ZNDVideos");
    }
    void TearDown() override {
        // The windows go first, then queued deferred deletions are flushed, so nothing scheduled
        // by a window outlives the test or reaches the next one.
        forms_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RemovePath(home_ + "ZindoPlayer.ini");
        RemovePath(home_ + "ZNDVideos");
    }
    // Builds a window, sets its screen number before InitRoot, and keeps it owned by forms_; the
    // returned reference stays valid when the vector grows, because each window lives behind its
    // own unique_ptr.
    TVLCForm& form(int n, const QString& root = QStringLiteral("Game")) {
        forms_.push_back(std::make_unique<TVLCForm>(ctx_));
        TVLCForm& f = *forms_.back();
        f.setScreenNumber(n);
        f.InitRoot(root);
        return f;
    }
    void ini(const QByteArray& text) { WriteFile(home_ + "ZindoPlayer.ini", text); }

    QString home_;
    // The clock is declared before ctx_ because the context is built from it.
    common::ManualClock clock_;
    context::DriverContext ctx_{clock_};  // declared before the windows, which use it
    // Members are destroyed in reverse order, so these windows go before the context they were
    // given.
    std::vector<std::unique_ptr<TVLCForm>> forms_;
};

// Screen 4 with no settings file: a 960 x 270 window at the origin, a frameless tool window that
// never takes focus, a blank cursor on black, full volume, a fader default of 60 and a media
// folder under ZNDVideos/Game/.
TEST_F(ScreenWindow, NewWindowHasTheBuiltInDefaults) {
    TVLCForm& f = form(4);
    EXPECT_EQ(f.windowRectPx(), QRect(0, 0, 960, 270));
    EXPECT_EQ(f.VLCPanel()->geometry(), QRect(0, 0, 960, 270));
    EXPECT_EQ(f.Layout().SetupPositionVLC, QRect(0, 0, 960, 270));
    EXPECT_EQ(f.windowTitle(), "ZNDSCREEN4");
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ((f.windowFlags() & Qt::WindowType_Mask), Qt::Tool);  // no taskbar entry
    EXPECT_TRUE(f.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(f.cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(f.Volume().volume, 100);
    EXPECT_EQ(f.Layout().volumeMax, 100);
    EXPECT_EQ(f.Volume().DefaultVol, 100);
    EXPECT_EQ(f.Fader().DUckVol, 100);
    EXPECT_EQ(f.Fader().DuckDefault, 60);
    EXPECT_EQ(f.Layout().FadeStep, 255);
    EXPECT_EQ(f.FrameState().ParentZnD, -1);
    EXPECT_TRUE(f.Picture().UseCustomImg);
    EXPECT_TRUE(f.Stacking().ForceFocus);
    EXPECT_FALSE(f.Stacking().ForceZBack);
    EXPECT_EQ(f.MediaFolder(), home_ + "ZNDVideos/Game/");
    EXPECT_EQ(ctx_.modes.CurrentGameName, "Game");
}

// The caption prefix starts as VNT in this mode; loading settings that have a [SYSTEM] section
// switches screen 3 to ZND and sets its FadeStep to 50, while screen 6 keeps VNT.
TEST_F(ScreenWindow, FrontEndMenuModeCaptions) {
    ctx_.modes.VantorMode = true;
    EXPECT_EQ(form(3).windowTitle(), "VNTSCREEN3");
    ini("[SYSTEM]\n");
    TVLCForm& three = form(3);
    three.loadINISettings();
    EXPECT_EQ(three.windowTitle(), "ZNDSCREEN3");
    EXPECT_EQ(three.Layout().FadeStep, 50);
    TVLCForm& six = form(6);
    six.loadINISettings();
    EXPECT_EQ(six.windowTitle(), "VNTSCREEN6");  // screen 6 keeps its caption
}

// Only the game copy exists here, so its ScreenXPos=500 is never read: the window keeps its
// defaults, FirstRun stays 1, no player is allowed, and the ZNDVideos folder is created.
TEST_F(ScreenWindow, WithoutTheMainCopyTheWindowKeepsItsDefaults) {
    WriteFile(home_ + "ZNDVideos/Game/ZindoPlayer.ini", "[INFO1]\nScreenXPos=500\n");
    TVLCForm& f = form(1);
    f.loadINISettings();
    EXPECT_EQ(f.windowRectPx(), QRect(0, 0, 960, 270));
    EXPECT_EQ(ctx_.modes.FirstRun, 1);
    EXPECT_FALSE(f.PlayMode().PlayerAllowed);
    EXPECT_TRUE(QFileInfo(home_ + "ZNDVideos").isDir());
}

// The main file exists and names a game copy; the copy's values win, so the window lands at
// 100,200 and not at x=1.
TEST_F(ScreenWindow, SettingsPlaceTheWindowFromTheGameCopy) {
    ini("[INFO2]\nScreenXPos=1\n[SYSTEM]\nZnDVideoDriver=2\nDisableMouse=1\n");
    WriteFile(home_ + "ZNDVideos/Game/ZindoPlayer.ini",
              "[INFO2]\nScreenXPos=100\nScreenYPos=200\nScreenWidth=800\nScreenHeight=600\nvolume=50\n"
              "hidestopped=1\nFirstRun=0\n[SYSTEM]\nZnDVideoDriver=2\n");
    TVLCForm& f = form(2);
    f.loadINISettings();
    // The stored position also gives the video area as the full 800 x 600 client rectangle
    // starting at 0,0.
    EXPECT_EQ(f.windowRectPx(), QRect(100, 200, 800, 600));
    EXPECT_EQ(f.Layout().SetupPosition, ScreenRect::FromXYWH(100, 200, 800, 600));
    EXPECT_EQ(f.Layout().SetupPositionVLC, QRect(0, 0, 800, 600));
    EXPECT_EQ(f.Layout().volumeMax, 50);
    EXPECT_EQ(f.Layout().ScreenState, 1);
    EXPECT_EQ(f.Layout().vDriver, 1);
    EXPECT_TRUE(f.Layout().useDX11);
    EXPECT_TRUE(f.PlayMode().PlayerAllowed);
    EXPECT_FALSE(ctx_.modes.MouseDisabled);  // the game copy has no DisableMouse
    EXPECT_EQ(ctx_.modes.FirstRun, 0);

    // Saving writes the window's current rectangle and the default volume to the game copy.
    f.SetScreenEx(300, 0, 0, 0, 1);
    // The save goes to the game copy: x=300 comes from SetScreenEx, y stays 200 because that call
    // passed 0 for it, and volume is written as 100, the default volume and not the loaded 50.
    ASSERT_TRUE(f.saveINISettings());
    const common::IniFile game(home_ + "ZNDVideos/Game/ZindoPlayer.ini");
    EXPECT_EQ(game.ReadInteger("INFO2", "ScreenXPos", 0), 300);
    EXPECT_EQ(game.ReadInteger("INFO2", "ScreenYPos", 0), 200);
    EXPECT_EQ(game.ReadInteger("INFO2", "volume", 0), 100);
    // The main file still holds its own ScreenXPos=1, so saving never touches it.
    EXPECT_EQ(common::IniFile(home_ + "ZindoPlayer.ini").ReadInteger("INFO2", "ScreenXPos", 0), 1);
}

// In configuration mode, loading settings leaves the default volume at 90 and no first-run timer
// shows the window, even after 2000 ms.
TEST_F(ScreenWindow, ConfigurationModeSkipsVolumeAndTimer) {
    ini("[INFO]\nhidestopped=0\n");
    ctx_.modes.ConfigMode = true;
    TVLCForm& f = form(0);
    f.Volume().volume = 150;
    f.Volume().DefaultVol = 90;
    f.loadINISettings();
    EXPECT_EQ(f.Volume().DefaultVol, 90);
    // Past the 1000 ms at which the timer fires outside configuration mode, so a hidden window
    // here means no timer was started.
    clock_.advance(2000);
    EXPECT_FALSE(f.isVisible());

    ctx_.modes.ConfigMode = false;
    TVLCForm& g = form(1);
    g.Volume().volume = 150;
    g.Volume().DefaultVol = 90;
    g.loadINISettings();
    // Outside configuration mode the same load turns DefaultVol from 90 into the current volume of
    // 150.
    EXPECT_EQ(g.Volume().DefaultVol, 150);  // SetVolume(volume) resets the default volume
}

// Screen 0 reads [INFO] with hidestopped=0 and screen 1 reads [INFO1] with hidestopped=1; the
// timer started by loading settings decides the visibility of each.
TEST_F(ScreenWindow, FirstRunTimerShowsOrHidesByState) {
    ini("[INFO]\nhidestopped=0\n[INFO1]\nhidestopped=1\n");
    // The first shown screen loads the game's effect sounds (a name is listed even when it
    // cannot be decoded).
    ASSERT_TRUE(QDir().mkpath(home_ + "ZNDVideos/Game/ZNDSOUNDS"));
    // An empty file is enough: the sound name has to be listed even though it cannot be decoded.
    QFile(home_ + "ZNDVideos/Game/ZNDSOUNDS/boom.wav").open(QIODevice::WriteOnly);
    TVLCForm& shown = form(0);
    TVLCForm& popup = form(1);
    shown.loadINISettings();
    popup.loadINISettings();
    // The popup is shown by hand, so its hidden state after the timer comes from the timer and not
    // from never being shown.
    popup.showWindow();
    // 999 ms is one short of the timer, so nothing is shown yet; the next 1 ms reaches it.
    clock_.advance(999);
    EXPECT_FALSE(shown.isVisible());
    clock_.advance(1);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_NE(ctx_.sound.FindSound("boom.wav"), nullptr);
    shown.hideWindow();
    // After being hidden by hand the window stays hidden, which shows that the timer fires only
    // once.
    clock_.advance(5000);  // one shot
    EXPECT_FALSE(shown.isVisible());
}

// Screen 2 is stored at 100,200 800 x 600 and screen 7 with a negative left edge; each row runs
// one custom-geometry string on screen 5 starting at 10,10 800 x 600.
TEST_F(ScreenWindow, CustomGeometryModes) {
    ini("[INFO2]\nScreenXPos=100\nScreenYPos=200\nScreenWidth=800\nScreenHeight=600\n"
        "[INFO7]\nScreenXPos=-1920\n");
    struct Case {
        const char* what;
        QString text;
        QRect window;         // window after the command
        QRegion mask;         // expected mask (empty = none)
        QRect videoArea;      // inside the window
        int rotation;
    };
    const QRect start(10, 10, 800, 600);
    // For "101,25,25,50,50" on 800 x 600 the hole is 25% of 800 = 200 and 25% of 600 = 150 across,
    // with a size of 50% = 400 x 300.
    const QRegion holeMask = QRegion(0, 0, 800, 600) - QRegion(200, 150, 400, 300);
    // Worked values: mode 2 on screen 2 gives y = 200 + 50% of 600 = 500 and height 300; mode 99
    // gives 10% of 800 = 80 and 10% of 600 = 60; workspace 1920 x 1080 on 1000 wide gives 1000 *
    // 1080 / 1920 = 562.5, kept as 562; mode 100 rounds 0.5 to 0, 1.5 to 2, 300.5 to 300 and 201.5
    // to 202.
    const std::vector<Case> cases = {
        {"mode 101 cuts a hole", "101,25,25,50,50", start, holeMask, QRect(0, 0, 800, 600), 90},
        {"mode 101 with blanks and quotes", "101 \"25\" 25,50,50", start, holeMask, QRect(0, 0, 800, 600), 90},
        {"mode 2 over the lower half of screen 2", "2,0,50,100,50", QRect(100, 500, 800, 300), {},
         QRect(0, 0, 800, 300), 90},
        {"mode 7 is ignored: stored left negative", "7,0,0,100,100", start, {}, QRect(0, 0, 800, 600), 90},
        {"four items change nothing", "100,10,20,300", start, {}, QRect(0, 0, 800, 600), 90},
        {"mode 100 with a sixth item 3", "100,10,20,300,200,3", QRect(10, 20, 300, 200), {},
         QRect(0, 0, 300, 200), 270},
        {"mode 100 defaults for garbage numbers", "100,x,y,w,h", QRect(0, 0, 640, 480), {}, QRect(0, 0, 640, 480), 90},
        {"mode 100 rounds halves to even", "100,0.5,1.5,300.5,201.5", QRect(0, 2, 300, 202), {},
         QRect(0, 0, 300, 202), 90},
        {"mode 99 places the video area", "99,10,10,50,50", start, {}, QRect(80, 60, 400, 300), 90},
        {"unknown mode changes nothing", "250,1,2,3,4", start, {}, QRect(0, 0, 800, 600), 90},
        {"garbage mode changes nothing", "zz,1,2,3,4", start, {}, QRect(0, 0, 800, 600), 90},
        {"workspace 1920 x 1080 on 1000 x 1000", "100,0,0,1000,1000,1920,1080", QRect(0, 0, 1000, 562), {},
         QRect(0, 0, 1000, 562), 90},
        {"workspace of the same ratio", "250,0,0,0,0,1600,1200", start, {}, QRect(0, 0, 800, 600), 90},
        {"huge and negative values stay in range", "100,1e30,-5,99999999,-3",
         QRect(kMaxCoordPx, -5, kMaxSizePx, 0), {}, QRect(0, 0, kMaxSizePx, 0), 90},
        {"sixth item 5 resets the rotation", "250,0,0,0,0,5", start, {}, QRect(0, 0, 800, 600), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each row, so no mask, rotation or stored string carries over from the
        // row before.
        TVLCForm& f = form(5);
        f.Layout().curRotation = 90;  // kept unless a sixth item changes it
        f.setWindowRectPx(start);
        f.CustomScreenSize(c.text);
        EXPECT_EQ(f.windowRectPx(), c.window);
        EXPECT_EQ(f.mask(), c.mask);
        EXPECT_EQ(f.VLCPanel()->geometry(), c.videoArea);
        EXPECT_EQ(f.Layout().SetupPositionVLC, c.videoArea);
        EXPECT_EQ(f.Layout().curRotation, c.rotation);
        EXPECT_EQ(f.Layout().CustomScreenSizeString, c.text);
    }
}

// The sixth item also sets flags: 6 with mode 3 ties the window to screen 3 and turns on software
// drawing, 4 turns on alpha mode, and 7 turns on software drawing.
TEST_F(ScreenWindow, CustomGeometryExtrasAndEmptyText) {
    TVLCForm& f = form(4);
    f.CustomScreenSize("");
    EXPECT_EQ(f.Layout().CustomScreenSizeString, "");
    f.CustomScreenSize("3,0,0,100,100,6");
    EXPECT_EQ(f.FrameState().ParentZnD, 3);
    EXPECT_TRUE(f.FrameState().SoftwareDrawing);
    TVLCForm& g = form(5);
    g.CustomScreenSize("250,0,0,0,0,4");
    EXPECT_TRUE(g.Picture().ZnDAlphaMode);
    g.CustomScreenSize("250,0,0,0,0,7");
    EXPECT_TRUE(g.FrameState().SoftwareDrawing);
    // A transparent color key also needs software drawing; clearing transparency clears only the
    // key flag here.
    TVLCForm& keyed = form(6);
    keyed.setTransparent(true);
    EXPECT_TRUE(keyed.Picture().TransparentColor);
    EXPECT_TRUE(keyed.FrameState().SoftwareDrawing);
    keyed.setTransparent(false);
    EXPECT_FALSE(keyed.Picture().TransparentColor);
    EXPECT_EQ(g.FrameState().ParentZnD, -1);
    // Relative to screen 2 without any settings file: nothing moves.
    g.setWindowRectPx(QRect(1, 2, 3, 4));
    // No settings file gives screen 2 no stored rectangle to work from, so the relative mode
    // leaves the window as it was.
    g.CustomScreenSize("2,0,50,100,50");
    EXPECT_EQ(g.windowRectPx(), QRect(1, 2, 3, 4));
}

// A workspace equal to the window size, or one with a zero or negative side, leaves the rectangle
// alone, and a second hole replaces the first instead of adding to it.
TEST_F(ScreenWindow, WorkspaceAndHoleRules) {
    TVLCForm& f = form(1);
    f.setWindowRectPx(QRect(0, 0, 1920, 1080));
    f.SetWorkspace(1920, 1080);
    EXPECT_EQ(f.windowRectPx(), QRect(0, 0, 1920, 1080));
    for (auto [w, h] : {std::pair{0, 100}, std::pair{100, -1}}) {
        f.SetWorkspace(w, h);
        EXPECT_EQ(f.windowRectPx(), QRect(0, 0, 1920, 1080));
    }
    f.PunchaHole(10, 10, 100, 100);
    f.PunchaHole(500, 400, 20, 30);  // replaces the first hole
    EXPECT_EQ(f.mask(), QRegion(0, 0, 1920, 1080) - QRegion(500, 400, 20, 30));
}

// With no custom string, a reset restores the stored rectangle, drops the mask and refits the
// video area.
TEST_F(ScreenWindow, PositionResetReappliesOrRestores) {
    ini("[INFO3]\nScreenXPos=40\nScreenYPos=50\nScreenWidth=640\nScreenHeight=360\n");
    TVLCForm& f = form(3);
    f.loadINISettings();
    f.SetScreenEx(900, 900, 100, 100, 0);
    f.PunchaHole(0, 0, 10, 10);
    f.PositionReset();
    EXPECT_EQ(f.windowRectPx(), QRect(40, 50, 640, 360));
    EXPECT_TRUE(f.mask().isEmpty());
    EXPECT_EQ(f.VLCPanel()->geometry(), QRect(0, 0, 640, 360));

    // After custom strings, a reset runs the last one again on the current window: mode 99 at 0,0
    // with 50% of 100 x 100 gives 0,0 50 x 50, and the window is left at 900,900.
    f.CustomScreenSize("100,5,6,700,400");
    f.CustomScreenSize("99,0,0,50,50");
    f.SetScreenEx(900, 900, 100, 100, 0);
    f.PositionReset();  // the last custom string again: the video area on 100 x 100
    EXPECT_EQ(f.windowRectPx(), QRect(900, 900, 100, 100));
    EXPECT_EQ(f.VLCPanel()->geometry(), QRect(0, 0, 50, 50));
}

// SetScreenEx changes only the state when the size values are too small or invalid; here -5, -7
// and -100 leave x, y and width at 50, 60 and 640, and the huge height is capped at kMaxSizePx.
TEST_F(ScreenWindow, SetScreenExAndVisibilityCommands) {
    TVLCForm& f = form(2);
    f.setWindowRectPx(QRect(10, 20, 300, 200));
    f.SetScreenEx(0, 0, 1, 1, 2);  // only the state changes
    EXPECT_EQ(f.windowRectPx(), QRect(10, 20, 300, 200));
    EXPECT_EQ(f.Layout().ScreenState, 2);
    f.SetScreenEx(50, 60, 640, 480, 0);
    EXPECT_EQ(f.windowRectPx(), QRect(50, 60, 640, 480));
    EXPECT_EQ(f.VLCPanel()->geometry(), QRect(0, 0, 640, 480));
    f.SetScreenEx(-5, -7, -100, 2000000000, 1);
    EXPECT_EQ(f.windowRectPx(), QRect(50, 60, 640, kMaxSizePx));

    // Showing never activates the window; both HideWindow and hideWindow hide it.
    f.showWindow();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isActiveWindow());
    f.HideWindow();
    EXPECT_FALSE(f.isVisible());
    f.showWindow();
    f.hideWindow();
    EXPECT_FALSE(f.isVisible());
    f.SetAspect(4, 3);  // type 26: no effect
    EXPECT_EQ(f.Layout().AspectWide, 16);
}

// The Attract folder holds b.mp4 and A.mp4; there is no folder for "missing".
TEST_F(ScreenWindow, PlaylistsAndVolumeState) {
    WriteFile(home_ + "ZNDVideos/Game/Attract/b.mp4", "x");
    WriteFile(home_ + "ZNDVideos/Game/Attract/A.mp4", "x");
    TVLCForm& f = form(0);
    f.addPlayList("attract", 0, 3, 100);
    f.addPlayList("ATTRACT", 0, 9, 100);  // a second playlist of the same name
    f.addPlayList("missing", 0, 3, 100);
    // Three add requests leave two entries, and a lookup that ignores case finds the one with rest
    // interval 3.
    ASSERT_EQ(f.PlayLists().size(), 2u);
    TPlayList* pl = f.getPlayList("Attract");
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(pl->RestInterval, 3);
    // A new playlist counts as last played one day before the clock's local time.
    EXPECT_EQ(pl->LastPlayedTime, clock_.localNow().addDays(-1));
    EXPECT_EQ(pl->getNextFile(), home_ + "ZNDVideos/Game/Attract/A.mp4");

    // The volume is kept between 1 and 200: 0 becomes 1, and 500 becomes a default of 200.
    f.SetVolume(0);
    EXPECT_EQ(f.Volume().volume, 1);
    EXPECT_EQ(f.Volume().DefaultVol, 1);
    f.SetVolume(500);
    EXPECT_EQ(f.Volume().DefaultVol, 200);
    // SetCurrentVolume changes only the current volume; the default stays at 200.
    f.SetCurrentVolume(80);
    EXPECT_EQ(f.Volume().volume, 80);
    EXPECT_EQ(f.Volume().DefaultVol, 200);
    // The level scales by volumeMax percent and is kept between 1 and 200: 80 at 50% is 40, 80 at
    // 300% would be 240 and is capped at 200, and 0 becomes 1.
    f.Layout().volumeMax = 50;
    EXPECT_EQ(f.GetVolumeLevel(80), 40);
    f.Layout().volumeMax = 300;
    EXPECT_EQ(f.GetVolumeLevel(80), 200);
    EXPECT_EQ(f.GetVolumeLevel(0), 1);
    // No player yet: play requests are ignored without harm.
    EXPECT_FALSE(f.PlayListEx("attract", "", 100, 5, 0, 0, ""));
    f.PlayList("attract", "");
    f.stop();
    f.SetBackgroundFile(false);
    EXPECT_TRUE(f.Queue().background().playfile.isEmpty());
}

// Press at global 110,110, then move to 160,140: a drag moves the window by 50,30 from 100,100 to
// 150,130, and the size never changes.
TEST_F(ScreenWindow, DraggingFollowsTheMouseSwitch) {
    struct Case {
        const char* what;
        bool mouseDisabled;
        bool configMode;
        Qt::MouseButton button;
        QPoint expectedTopLeft;
    };
    const std::vector<Case> cases = {
        {"left button drags", false, false, Qt::LeftButton, {150, 130}},
        {"middle button drags", false, false, Qt::MiddleButton, {150, 130}},
        {"right button does not", false, false, Qt::RightButton, {100, 100}},
        {"mouse disabled", true, false, Qt::LeftButton, {100, 100}},
        {"configuration mode drags anyway", true, true, Qt::LeftButton, {150, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx_.modes.MouseDisabled = c.mouseDisabled;
        ctx_.modes.ConfigMode = c.configMode;
        TVLCForm& f = form(1);
        f.setWindowRectPx(QRect(100, 100, 400, 300));
        const QPointF local(10, 10), global(110, 110), moved(160, 140);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, c.button, c.button, Qt::NoModifier);
        QCoreApplication::sendEvent(f.VLCPanel(), &press);  // a press on the video area reaches the window
        // The local position shifts by the same 50,30 as the global one, so both event positions
        // agree.
        QMouseEvent move(QEvent::MouseMove, local + (moved - global), moved, Qt::NoButton, c.button, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local, moved, c.button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &release);
        EXPECT_EQ(f.windowRectPx().topLeft(), c.expectedTopLeft);
        EXPECT_EQ(f.windowRectPx().size(), QSize(400, 300));
    }
}

// The capture takes its timestamps from the manual clock; each line ends in CR LF, and the reset
// line keeps a trailing space.
TEST_F(ScreenWindow, LogLinesOfSettingsAndReset) {
    testing::LineLogCapture log(home_ + "screens.log", &clock_);
    ini("[INFO3]\n");
    TVLCForm& f = form(3, "Rom1");
    f.loadINISettings();
    f.PositionReset();
    log.stop();
    const QString text = log.text();
    EXPECT_EQ(text, "20260102 03:04:05 Screen InitRoot Rom1\r\n"
                    "20260102 03:04:05 Display Load Settings 3\r\n"
                    "20260102 03:04:05 Position Reset \r\n");
}

// The factory returns the window through its interface, built with the requested screen number,
// captioned and still hidden.
TEST_F(ScreenWindow, FactoryWindowsInTheScreenTable) {
    context::ScreenWindowApi* a = CreateScreenWindow(5, ctx_);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ScreenNumber(), 5);
    auto* form = dynamic_cast<TVLCForm*>(a);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "ZNDSCREEN5");
    EXPECT_FALSE(form->isVisible());
    ctx_.screens.set(5, a);

    // Replacement: the old window leaves, the successor keeps its slot.
    context::ScreenWindowApi* b = CreateScreenWindow(5, ctx_);
    ctx_.screens.set(5, b);
    // Freeing the old window after its successor took slot 5 must not clear that slot.
    FreeScreenWindow(a);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ctx_.screens.at(5), b);

    // A window that closes itself empties its slot.
    b->requestClose();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ctx_.screens.at(5), nullptr);
}

}  // namespace
}  // namespace zindo::screens
