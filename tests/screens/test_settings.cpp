// Reading and writing the per-screen settings: both copies, defaults, malformed values.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "common/ini.h"
#include "screen_test_support.h"
#include "screens/screen_settings.h"

namespace zindo::screens {
namespace {

using testing::RemovePath;
using testing::TestHome;
using testing::WriteFile;

// Checks how per-screen settings are read from and written to the main settings file or a game
// folder's copy, including case-insensitive names, defaults, clamping and key preservation. SetUp
// and TearDown remove the main copy and the game folder, so each test starts with neither file and
// leaves none behind. read() writes its text as the main file and reads one screen back through
// ChooseSettingsPath(). Other tests call ReadScreenSettings, WriteScreenSettings,
// GetScreenPositions or ScreenPlacement directly and compare the results with what IniFile reads
// from disk.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = TestHome();
        game_ = home_ + "ZNDVideos/Game/";
        // Both copies are removed first, so a file left by another test can never be the one
        // ChooseSettingsPath() picks.
        RemovePath(MainSettingsPath(home_));
        RemovePath(game_);
    }
    void TearDown() override {
        RemovePath(MainSettingsPath(home_));
        RemovePath(game_);
    }
    // The text always goes to the main file. The game folder was removed in SetUp, so the main
    // copy is read unless a test has written a game copy itself.
    ScreenSettings read(const QByteArray& ini, int screen, SettingsProcessKeys* keys = nullptr) {
        WriteFile(home_ + "ZindoPlayer.ini", ini);
        ScreenSettings s;
        // A local keys object gives ReadScreenSettings somewhere to write even when the caller
        // passes null. It is copied out only when asked for.
        SettingsProcessKeys k;
        ReadScreenSettings(common::IniFile(ChooseSettingsPath(home_, game_)), screen, s, k);
        if (keys) *keys = k;
        return s;
    }
    QString home_, game_;
};

TEST_F(SettingsFiles, SectionNamesFollowTheScreenNumber) {
    // Screen 0 has the bare section name, and every other screen has "INFO" followed by its number
    // without padding, for example 12 gives "INFO12".
    EXPECT_EQ(ScreenSectionName(0), "INFO");
    EXPECT_EQ(ScreenSectionName(1), "INFO1");
    EXPECT_EQ(ScreenSectionName(12), "INFO12");
    // Both sections are in the same file, so screen 0 must take 5 and ignore the value under
    // INFO12.
    const ScreenSettings s0 = read("[INFO]\nScreenXPos=5\n[INFO12]\nScreenXPos=12\n", 0);
    EXPECT_EQ(s0.SetupPosition.Left, 5);
    EXPECT_EQ(read("[INFO]\nScreenXPos=5\n[INFO12]\nScreenXPos=12\n", 12).SetupPosition.Left, 12);
}

TEST_F(SettingsFiles, KeysAndTheirDefaults) {
    struct Case {
        const char* what;
        QByteArray ini;
        int screen;
        std::function<void(const ScreenSettings&, const SettingsProcessKeys&)> check;
    };
    // Each case pairs a file, a screen number and a check on what comes back. Every case starts
    // again from a fresh file.
    const std::vector<Case> cases = {
        {"empty file gives the defaults", "", 3,
         [](const ScreenSettings& s, const SettingsProcessKeys& k) {
             // With no section at all, the rectangle defaults to 960 x 270 at the origin, and the
             // other fields get the values checked below.
             EXPECT_EQ(s.SetupPosition, ScreenRect::FromXYWH(0, 0, 960, 270));
             EXPECT_EQ(s.volumeMax, 100);
             EXPECT_EQ(s.ScreenState, 0);
             EXPECT_EQ(s.AspectWide, 16);
             EXPECT_EQ(s.AspectHigh, 9);
             EXPECT_TRUE(s.FitToWindow);
             EXPECT_EQ(s.FadeStep, 255);
             EXPECT_EQ(s.vDriver, 1);
             EXPECT_EQ(s.ZndQuality, 1);
             EXPECT_EQ(s.sdlDriver, "");
             EXPECT_EQ(s.chromeport, "80");
             EXPECT_EQ(k.FirstRun, 1);
             EXPECT_FALSE(k.DisableMouse);
         }},
        {"values in any letter case", "[info3]\nscreenxpos=10\nSCREENYPOS=20\nScreenWidth=300\nScreenHeight=200\n"
                                      "volume=70\nhidestopped=1\nfitToWindow=0\nScreenRotation=90\nFirstRun=0\n"
                                      "[system]\nchromeport=8080\nDisableMouse=1\nZnDVideoQuality=3\n", 3,
         [](const ScreenSettings& s, const SettingsProcessKeys& k) {
             // Section and key names match in any letter case. Right is Left plus Width: 10 + 300
             // = 310.
             EXPECT_EQ(s.SetupPosition, ScreenRect::FromXYWH(10, 20, 300, 200));
             EXPECT_EQ(s.SetupPosition.Right, 310);
             EXPECT_EQ(s.volumeMax, 70);
             // The file's hidestopped=1 is what comes back as ScreenState 1.
             EXPECT_EQ(s.ScreenState, 1);
             EXPECT_FALSE(s.FitToWindow);
             EXPECT_EQ(s.curRotation, 90);
             EXPECT_EQ(s.chromeport, "8080");
             EXPECT_EQ(s.ZndQuality, 3);
             EXPECT_EQ(k.FirstRun, 0);
             EXPECT_TRUE(k.DisableMouse);
         }},
        {"malformed numbers fall back", "[INFO2]\nScreenXPos=abc\nScreenWidth=12px\nvolume=\nhidestopped=1.5\n"
                                        "[SYSTEM]\nZnDVideoQuality=9\n", 2,
         [](const ScreenSettings& s, const SettingsProcessKeys&) {
             // "abc", "12px" and an empty value are not taken as numbers. Partial digits are not
             // used either, so the width stays 960 rather than 12.
             EXPECT_EQ(s.SetupPosition, ScreenRect::FromXYWH(0, 0, 960, 270));
             EXPECT_EQ(s.volumeMax, 100);
             EXPECT_EQ(s.ScreenState, 0);
             EXPECT_EQ(s.ZndQuality, 3);  // kept to the four qualities
         }},
        {"out-of-range rectangle is kept in the X11 range", "[INFO]\nScreenXPos=2000000000\nScreenYPos=-2000000000\n"
                                                            "ScreenWidth=2000000000\nScreenHeight=-50\n", 0,
         [](const ScreenSettings& s, const SettingsProcessKeys&) {
             // Coordinates beyond the limits are clamped to kMaxCoordPx and kMinCoordPx, the width
             // to kMaxSizePx, and a negative height becomes 0.
             EXPECT_EQ(s.SetupPosition.Left, kMaxCoordPx);
             EXPECT_EQ(s.SetupPosition.Top, kMinCoordPx);
             EXPECT_EQ(s.SetupPosition.Width(), kMaxSizePx);
             EXPECT_EQ(s.SetupPosition.Height(), 0);
         }},
        {"FadeStep present and numeric", "[INFO]\nFadeStep=30\n", 0,
         [](const ScreenSettings& s, const SettingsProcessKeys&) { EXPECT_EQ(s.FadeStep, 30); }},
        {"FadeStep not a number keeps 255", "[INFO]\nFadeStep=fast\n", 0,
         [](const ScreenSettings& s, const SettingsProcessKeys&) { EXPECT_EQ(s.FadeStep, 255); }},
        {"FadeStep -1 keeps 255", "[INFO]\nFadeStep=-1\n", 0,
         [](const ScreenSettings& s, const SettingsProcessKeys&) { EXPECT_EQ(s.FadeStep, 255); }},
        {"SYSTEM driver 2 read as is", "[SYSTEM]\nZnDVideoDriver=2\n", 1,
         [](const ScreenSettings& s, const SettingsProcessKeys&) { EXPECT_EQ(s.vDriver, 2); }},
        {"per-screen driver overrides SYSTEM", "[SYSTEM]\nZnDVideoDriver=2\n[INFO3]\nZnDVideoDriver=0\n", 3,
         [](const ScreenSettings& s, const SettingsProcessKeys&) { EXPECT_EQ(s.vDriver, 0); }},
        {"other screens keep the SYSTEM driver", "[SYSTEM]\nZnDVideoDriver=2\n[INFO3]\nZnDVideoDriver=0\n", 4,
         [](const ScreenSettings& s, const SettingsProcessKeys&) { EXPECT_EQ(s.vDriver, 2); }},
        {"SDLDrivers from SYSTEM, then per screen", "[SYSTEM]\nSDLDrivers=opengl\n[INFO5]\nSDLDrivers=software\n", 5,
         [](const ScreenSettings& s, const SettingsProcessKeys&) { EXPECT_EQ(s.sdlDriver, "software"); }},
        {"SDLDrivers from SYSTEM alone", "[SYSTEM]\nSDLDrivers=opengl\n", 4,
         [](const ScreenSettings& s, const SettingsProcessKeys&) { EXPECT_EQ(s.sdlDriver, "opengl"); }},
    };
    for (const Case& c : cases) {
        // The trace names the failing case, because all cases share one test body.
        SCOPED_TRACE(c.what);
        SettingsProcessKeys keys;
        const ScreenSettings s = read(c.ini, c.screen, &keys);
        c.check(s, keys);
    }
}

TEST_F(SettingsFiles, GameCopyIsUsedForReadingAndWriting) {
    WriteFile(home_ + "ZindoPlayer.ini", "[INFO2]\nScreenXPos=1\n");
    EXPECT_EQ(ChooseSettingsPath(home_, game_), MainSettingsPath(home_));
    // The lowercase name with an upper-case extension is still found, so the lookup in the game
    // folder ignores letter case.
    WriteFile(game_ + "zindoplayer.INI", "[INFO2]\nScreenXPos=2\n");  // authored on Windows
    EXPECT_EQ(ChooseSettingsPath(home_, game_), game_ + "zindoplayer.INI");
    // With an empty game path, the main copy is chosen even though a game copy exists.
    EXPECT_EQ(ChooseSettingsPath(home_, QString()), MainSettingsPath(home_));
    // GetScreenPositions reads from the game copy here, so the result is 2 and not the main copy's
    // 1.
    EXPECT_EQ(GetScreenPositions(home_, game_, 2).Left, 2);

    common::IniFile gameIni(ChooseSettingsPath(home_, game_));
    ScreenSettings s;
    s.ScreenState = 2;
    // Writing goes only to the chosen game copy. The check below shows the main copy still holds
    // 1.
    ASSERT_TRUE(WriteScreenSettings(gameIni, 2, QRect(11, 22, 333, 444), 100, s));
    const common::IniFile check(game_ + "zindoplayer.INI");
    EXPECT_EQ(check.ReadInteger("INFO2", "ScreenXPos", 0), 11);
    EXPECT_EQ(common::IniFile(MainSettingsPath(home_)).ReadInteger("INFO2", "ScreenXPos", 0), 1);  // untouched
}

TEST_F(SettingsFiles, WritingStoresTheWindowRectAndTheDefaultVolume) {
    WriteFile(home_ + "ZindoPlayer.ini", "; kept\n[INFO4]\nvolume=40\nCustom=keep\n[SYSTEM]\nChromePort=81\n");
    common::IniFile ini(MainSettingsPath(home_));
    ScreenSettings s;
    // The written rectangle comes from the QRect argument, so these values must not appear in the
    // file.
    s.SetupPosition = ScreenRect::FromXYWH(1, 2, 3, 4);  // not what is written
    s.ScreenState = 1;
    s.AspectWide = 4;
    s.AspectHigh = 3;
    s.FitToWindow = false;
    s.curRotation = 180;
    s.debugMode = 1;
    s.volumeMax = 40;
    // The volume argument 100 is written even though s.volumeMax and the old file both hold 40.
    // FirstRun is written as 0.
    ASSERT_TRUE(WriteScreenSettings(ini, 4, QRect(100, 200, 640, 480), 100, s));

    const common::IniFile r(MainSettingsPath(home_));
    const std::vector<std::pair<const char*, int>> expected = {
        {"ScreenXPos", 100}, {"ScreenYPos", 200}, {"ScreenWidth", 640}, {"ScreenHeight", 480},
        {"volume", 100},     {"hidestopped", 1},  {"AspectWide", 4},    {"AspectHigh", 3},
        {"fitToWindow", 0},  {"ScreenRotation", 180}, {"DebugMode", 1}, {"FirstRun", 0},
    };
    // -12345 makes a missing key fail visibly instead of matching a real value.
    for (const auto& [key, value] : expected) EXPECT_EQ(r.ReadInteger("INFO4", key, -12345), value) << key;
    // Keys the writer does not own, other sections and the comment line are kept when the section
    // is rewritten.
    EXPECT_EQ(r.ReadString("INFO4", "Custom", ""), "keep");
    EXPECT_EQ(r.ReadString("SYSTEM", "ChromePort", ""), "81");
}

// A placement saved to its screen's section reads back as it was, from the main copy and from
// the game's copy when the game has one; the rest of the section stays.
TEST_F(SettingsFiles, APlacementReadsBackWhatItSaved) {
    ScreenPlacement none;
    none.setScreenNumber(3);
    SettingsProcessKeys keys;
    // Without a main copy, Load() returns false and leaves the placement's default rectangle
    // untouched.
    EXPECT_FALSE(none.Load(keys)) << "no main copy: nothing is read";
    EXPECT_EQ(none.SetupPosition, ScreenPlacement{}.SetupPosition);

    struct Case {
        const char* root;
        QString file;
    };
    // The first case uses only the main copy. The second sets the root "Game", whose
    // lowercase-named copy then takes both the save and the load.
    for (const Case& c : {Case{"", MainSettingsPath(home_)}, Case{"Game", game_ + "zindoplayer.ini"}}) {
        SCOPED_TRACE(c.root);
        // The main copy is written in both cases, because Load() needs it even when a game copy is
        // used.
        WriteFile(MainSettingsPath(home_), "[INFO3]\nvolume=40\nCustom=keep\n");
        if (*c.root) WriteFile(c.file, "[INFO3]\nCustom=keep\n");
        ScreenPlacement saved;
        saved.setScreenNumber(3);
        if (*c.root) saved.SetRoot(c.root);
        // A negative left edge is included to show it survives the round trip.
        saved.SetupPosition = ScreenRect::FromXYWH(-100, 20, 640, 480);
        saved.ScreenState = 2;
        saved.AspectWide = 4;
        saved.AspectHigh = 3;
        saved.FitToWindow = false;
        saved.curRotation = 270;
        saved.debugMode = 1;
        ASSERT_TRUE(saved.Save(saved.SetupPosition.toQRect(), 100));
        EXPECT_EQ(saved.SettingsPath(), c.file);

        ScreenPlacement loaded;
        loaded.setScreenNumber(3);
        if (*c.root) loaded.SetRoot(c.root);
        SettingsProcessKeys k;
        ASSERT_TRUE(loaded.Load(k));
        // Every compared field, not just the rectangle, must read back equal.
        EXPECT_EQ(loaded, saved);
        EXPECT_EQ(k.FirstRun, 0);
        const common::IniFile written(c.file);
        // The saved volume is the 100 given to Save(), replacing the file's 40. Custom stays in
        // the section.
        EXPECT_EQ(written.ReadInteger("INFO3", "volume", 0), 100);
        EXPECT_EQ(written.ReadString("INFO3", "Custom", ""), "keep");
        // The game folder is removed so the next case starts without a game copy.
        RemovePath(game_);
    }
}

TEST_F(SettingsFiles, WritingCreatesAMissingMainCopy) {
    common::IniFile ini(ChooseSettingsPath(home_, game_));
    // With neither copy present, the write still succeeds and creates the main file.
    ASSERT_TRUE(WriteScreenSettings(ini, 0, QRect(5, 6, 7, 8), 100, ScreenSettings{}));
    EXPECT_EQ(common::IniFile(MainSettingsPath(home_)).ReadInteger("INFO", "ScreenWidth", 0), 7);
}

TEST_F(SettingsFiles, StoredPositionsOfOtherScreens) {
    // -99 in Left is what comes back when there is no main copy to read.
    EXPECT_EQ(GetScreenPositions(home_, game_, 2).Left, -99);  // no main copy
    WriteFile(home_ + "ZindoPlayer.ini", "[INFO2]\nScreenXPos=100\nScreenYPos=50\nScreenWidth=800\nScreenHeight=600\n");
    EXPECT_EQ(GetScreenPositions(home_, game_, 2), ScreenRect::FromXYWH(100, 50, 800, 600));
    // A screen without its own section gets the default 960 x 270 rectangle.
    EXPECT_EQ(GetScreenPositions(home_, game_, 7), ScreenRect::FromXYWH(0, 0, 960, 270));
    // A game copy alone does not count: the main copy decides whether anything is read.
    RemovePath(home_ + "ZindoPlayer.ini");
    WriteFile(game_ + "ZindoPlayer.ini", "[INFO2]\nScreenXPos=100\n");
    // The game copy is ignored once the main copy is gone, even though its ScreenXPos=100 matches
    // the earlier result.
    EXPECT_EQ(GetScreenPositions(home_, game_, 2).Left, -99);
}

TEST_F(SettingsFiles, BinaryAndHugeFilesReadAsDefaults) {
    QByteArray binary;
    // 64 KiB of arbitrary bytes: nothing in it should parse as a usable setting, so the default
    // width 960 remains.
    for (int i = 0; i < 65536; ++i) binary.append(static_cast<char>((i * 7919) & 0xff));
    const ScreenSettings fromBinary = read(binary, 1);
    EXPECT_EQ(fromBinary.SetupPosition.Width(), 960);

    QByteArray huge;
    huge.reserve(10 * 1024 * 1024 + 64);
    const QByteArray line = "NoiseKey=0123456789012345678901234567890123456789012345678901234567890123456789\n";
    while (huge.size() < 10 * 1024 * 1024) huge.append(line);
    // The section comes after more than 10 MiB of keyless noise and must still be found, giving
    // 321.
    huge.append("[INFO1]\nScreenWidth=321\n");
    EXPECT_EQ(read(huge, 1).SetupPosition.Width(), 321);
}

}  // namespace
}  // namespace zindo::screens
