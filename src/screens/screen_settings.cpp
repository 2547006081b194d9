/*
 * Reads and writes a screen window's section of the settings INI file and decides which file is
 * used. A settings file in the game's media directory wins over the main one, but without the main
 * file there are no settings at all. Values read go through ScreenRect::FromXYWH to be clamped,
 * and screen numbers above 0 get their own section. Reading a placement also fills process keys
 * from the SYSTEM section; a save writes the whole section in one call and marks first run done.
 */
#include "screens/screen_settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "common/ini.h"
#include "common/paths.h"

namespace zindo::screens {

namespace {
const QString kSystem = QStringLiteral("SYSTEM");

// A directory with the settings file's name does not count as the file.
bool IsFile(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}
}  // namespace

// Values arrive as long long, so out-of-range INI numbers are clamped before being narrowed to
// int.
int ClampCoordPx(long long v) { return static_cast<int>(std::clamp<long long>(v, kMinCoordPx, kMaxCoordPx)); }
int ClampSizePx(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, kMaxSizePx)); }

// Right and Bottom come from the clamped origin plus the clamped size; e.g. a width of -10 clamps
// to 0, giving Right equal to Left.
ScreenRect ScreenRect::FromXYWH(long long left_px, long long top_px, long long width_px, long long height_px) {
    ScreenRect r;
    r.Left = ClampCoordPx(left_px);
    r.Top = ClampCoordPx(top_px);
    r.Right = r.Left + ClampSizePx(width_px);
    r.Bottom = r.Top + ClampSizePx(height_px);
    return r;
}

QString ScreenSectionName(int screenNumber) {
    // Screen 0 or a negative number uses "INFO"; screen 2 uses "INFO2".
    return screenNumber > 0 ? QStringLiteral("INFO") + QString::number(screenNumber) : QStringLiteral("INFO");
}

QString MainSettingsPath(const QString& exePath) { return common::ResolvePath(common::WithTrailingSlash(exePath) + kSettingsFileName); }

QString ChooseSettingsPath(const QString& exePath, const QString& mediaDir) {
    if (!mediaDir.isEmpty()) {
        const QString game = common::ResolvePath(common::WithTrailingSlash(mediaDir) + kSettingsFileName);
        if (IsFile(game)) return game;
    }
    return MainSettingsPath(exePath);
}

void ScreenPlacement::SetRoot(const QString& rootDir) {
    // The game root goes under ZNDVideos in the executable's folder and ends with a slash; e.g.
    // root "game" gives <exe>ZNDVideos/game/.
    MediaDir = common::ExePath() + QStringLiteral("ZNDVideos/") + rootDir + u'/';
}

QString ScreenPlacement::SettingsPath() const { return ChooseSettingsPath(EXEPath, MediaDir); }

// Creates the ZNDVideos folder when missing; the answer depends only on the main settings file,
// not on a game's own file.
bool ScreenPlacement::SettingsReadable() {
    EXEPath = common::ExePath();
    if (!common::DirExistsCI(EXEPath + QStringLiteral("ZNDVideos"))) QDir().mkpath(EXEPath + QStringLiteral("ZNDVideos"));
    return IsFile(MainSettingsPath(EXEPath));
}

bool ScreenPlacement::Load(SettingsProcessKeys& keys) {
    // Without the main file, this returns false and leaves the placement untouched.
    if (!SettingsReadable()) return false;
    ReadScreenPlacement(common::IniFile(SettingsPath()), screenNumber_, *this, keys);
    return true;
}

bool ScreenPlacement::Save(const QRect& window_px, int defaultVol) {
    // EXEPath is refreshed here because SettingsPath builds the path from it.
    EXEPath = common::ExePath();
    common::IniFile ini(SettingsPath());
    return WriteScreenSettings(ini, screenNumber_, window_px, defaultVol, *this);
}

void ReadScreenPlacement(const common::IniFile& ini, int screenNumber, ScreenPlacement& p, SettingsProcessKeys& process) {
    const QString sec = ScreenSectionName(screenNumber);
    const int left = ini.ReadInteger(sec, QStringLiteral("ScreenXPos"), 0);
    const int top = ini.ReadInteger(sec, QStringLiteral("ScreenYPos"), 0);
    const int width = ini.ReadInteger(sec, QStringLiteral("ScreenWidth"), 960);
    const int height = ini.ReadInteger(sec, QStringLiteral("ScreenHeight"), 270);
    p.SetupPosition = ScreenRect::FromXYWH(left, top, width, height);
    p.ScreenState = ini.ReadInteger(sec, QStringLiteral("hidestopped"), 0);
    p.AspectWide = ini.ReadInteger(sec, QStringLiteral("AspectWide"), 16);
    p.AspectHigh = ini.ReadInteger(sec, QStringLiteral("AspectHigh"), 9);
    // Any positive value turns fitting on; 0 or a negative value turns it off.
    p.FitToWindow = ini.ReadInteger(sec, QStringLiteral("fitToWindow"), 1) > 0;
    p.curRotation = ini.ReadInteger(sec, QStringLiteral("ScreenRotation"), 0);
    p.debugMode = ini.ReadInteger(sec, QStringLiteral("DebugMode"), 0);
    // FirstRun defaults to 1 when absent; DisableMouse holds only for the exact value 1.
    process.FirstRun = ini.ReadInteger(sec, QStringLiteral("FirstRun"), 1);
    process.DisableMouse = ini.ReadInteger(kSystem, QStringLiteral("DisableMouse"), 0) == 1;
}

void ReadScreenSettings(const common::IniFile& ini, int screenNumber, ScreenSettings& s, SettingsProcessKeys& process) {
    const QString sec = ScreenSectionName(screenNumber);
    // Cleared first, so sdlDriver stays empty unless the SYSTEM section or the screen's section
    // names drivers.
    s.sdlDriver.clear();
    ReadScreenPlacement(ini, screenNumber, s, process);
    s.volumeMax = ini.ReadInteger(sec, QStringLiteral("volume"), 100);
    // The current chromepath is the default, so an absent key keeps it.
    s.chromepath = ini.ReadString(kSystem, QStringLiteral("ChromePath"), s.chromepath);
    s.chromeport = ini.ReadString(kSystem, QStringLiteral("ChromePort"), QStringLiteral("80"));
    // FadeStep changes only when the key is present; a stored -1 also leaves it as it was.
    if (ini.ReadInteger(sec, QStringLiteral("FadeStep"), -1) != -1)
        s.FadeStep = ini.ReadInteger(sec, QStringLiteral("FadeStep"), 255);
    s.vDriver = ini.ReadInteger(kSystem, QStringLiteral("ZnDVideoDriver"), 1);
    // The quality is a byte-sized choice of four: anything else is taken as the nearest one.
    s.ZndQuality = std::clamp(ini.ReadInteger(kSystem, QStringLiteral("ZnDVideoQuality"), 1), 0, 3);
    // A screen's own ZnDVideoDriver overrides the SYSTEM one; e.g. SYSTEM 1 and INFO2 0 gives 0
    // for screen 2. SDLDrivers below follows the same order.
    if (ini.ValueExists(sec, QStringLiteral("ZnDVideoDriver")))
        s.vDriver = ini.ReadInteger(sec, QStringLiteral("ZnDVideoDriver"), s.vDriver);
    if (ini.ValueExists(kSystem, QStringLiteral("SDLDrivers")))
        s.sdlDriver = ini.ReadString(kSystem, QStringLiteral("SDLDrivers"), QStringLiteral("opengl,software"));
    if (ini.ValueExists(sec, QStringLiteral("SDLDrivers")))
        s.sdlDriver = ini.ReadString(sec, QStringLiteral("SDLDrivers"), s.sdlDriver);
}

// The position and size come from the window as it is now, not from SetupPosition, and FirstRun is
// always written as 0.
bool WriteScreenSettings(common::IniFile& ini, int screenNumber, const QRect& window_px, int defaultVol,
                         const ScreenPlacement& s) {
    auto number = [](int v) { return QString::number(v); };
    // One write of the file for the whole section: a large file is not rewritten per key.
    return ini.WriteStrings(ScreenSectionName(screenNumber),
                            {{QStringLiteral("ScreenXPos"), number(window_px.x())},
                             {QStringLiteral("ScreenYPos"), number(window_px.y())},
                             {QStringLiteral("ScreenWidth"), number(window_px.width())},
                             {QStringLiteral("ScreenHeight"), number(window_px.height())},
                             {QStringLiteral("volume"), number(defaultVol)},
                             {QStringLiteral("hidestopped"), number(s.ScreenState)},
                             {QStringLiteral("AspectWide"), number(s.AspectWide)},
                             {QStringLiteral("AspectHigh"), number(s.AspectHigh)},
                             {QStringLiteral("fitToWindow"), number(s.FitToWindow ? 1 : 0)},
                             {QStringLiteral("ScreenRotation"), number(s.curRotation)},
                             {QStringLiteral("DebugMode"), number(s.debugMode)},
                             {QStringLiteral("FirstRun"), number(0)}});
}

ScreenRect GetScreenPositions(const QString& exePath, const QString& mediaDir, int scrNum) {
    // Left -99 marks a missing main settings file; the other fields keep their defaults.
    if (!IsFile(MainSettingsPath(exePath))) {
        ScreenRect missing;
        missing.Left = -99;
        return missing;
    }
    const common::IniFile ini(ChooseSettingsPath(exePath, mediaDir));
    const QString sec = ScreenSectionName(scrNum);
    return ScreenRect::FromXYWH(ini.ReadInteger(sec, QStringLiteral("ScreenXPos"), 0),
                                ini.ReadInteger(sec, QStringLiteral("ScreenYPos"), 0),
                                ini.ReadInteger(sec, QStringLiteral("ScreenWidth"), 960),
                                ini.ReadInteger(sec, QStringLiteral("ScreenHeight"), 270));
}

}  // namespace zindo::screens
