// The per-screen settings of "ZindoPlayer.ini": where the file lies (main copy or the game's
// copy), the section of a screen, reading the per-screen and SYSTEM keys in their order and
// writing a screen's section back, and the stored rectangle of any screen. Plain file work,
// no windows; window thread only.
#pragma once

#include <QRect>
#include <QString>

namespace zindo::common {
class IniFile;
}

namespace zindo::screens {


// X11 window coordinates are 16-bit: every rectangle a screen takes is kept inside this range.
constexpr int kMinCoordPx = -32768;
constexpr int kMaxCoordPx = 32767;
constexpr int kMaxSizePx = 32767;

int ClampCoordPx(long long v);
int ClampSizePx(long long v);

// A rectangle as the settings store it: right = left + width, bottom = top + height.
struct ScreenRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect toQRect() const { return QRect(Left, Top, Width(), Height()); }
    // Builds a rectangle with the position and size kept in the X11 range.
    static ScreenRect FromXYWH(long long left_px, long long top_px, long long width_px, long long height_px);
    static ScreenRect FromQRect(const QRect& r) { return FromXYWH(r.x(), r.y(), r.width(), r.height()); }
    bool operator==(const ScreenRect&) const = default;
};

// The screen-window fields the settings file fills, with the built-in defaults of a new
// screen window.
struct ScreenSettings {
    ScreenRect SetupPosition = ScreenRect::FromXYWH(0, 0, 960, 270);
    int volumeMax = 100;
    int ScreenState = 0;
    int AspectWide = 16;
    int AspectHigh = 9;
    bool FitToWindow = true;
    int curRotation = 0;
    int debugMode = 0;
    int FadeStep = 255;
    int vDriver = 1;
    bool useDX11 = false;
    int ZndQuality = 1;  // 0 vqLow .. 3 vqUltra
    QString sdlDriver;
    QString chromepath = QStringLiteral("C:\\Program Files (x86)\\Google\\Chrome\\Application\\");
    QString chromeport = QStringLiteral("80");
};

// Process-wide values read on the way; the caller stores them.
struct SettingsProcessKeys {
    int FirstRun = 1;
    bool DisableMouse = false;
};

inline const QString kSettingsFileName = QStringLiteral("ZindoPlayer.ini");

// "INFO" for screen 0, "INFO" + number for the others.
QString ScreenSectionName(int screenNumber);

// The main copy: program folder + "ZindoPlayer.ini".
QString MainSettingsPath(const QString& exePath);
// The game's copy (mediaDir + "ZindoPlayer.ini", letter case ignored) when mediaDir is set
// and that file exists, else the main copy.
QString ChooseSettingsPath(const QString& exePath, const QString& mediaDir);

// Reads the per-screen and SYSTEM keys into s, in the order the screen window reads them:
// sdlDriver cleared, position and size, volume scale, state, aspect, fit, rotation, debug,
// first run, browser path and port, mouse switch, "FadeStep" (only when it reads as other
// than -1), the SYSTEM driver and quality, then the per-screen driver and the SYSTEM and
// per-screen "SDLDrivers" when present. A driver value of 2 is not mapped here.
void ReadScreenSettings(const common::IniFile& ini, int screenNumber, ScreenSettings& s, SettingsProcessKeys& process);

// Writes a screen's section: the window's current rectangle, "volume" = defaultVol, the
// stored fields and "FirstRun" = 0. False when the file cannot be written.
bool WriteScreenSettings(common::IniFile& ini, int screenNumber, const QRect& window_px, int defaultVol,
                         const ScreenSettings& s);

// The stored rectangle of screen scrNum (defaults 0, 0, 960 x 270) from the file
// ChooseSettingsPath names; Left is -99 (and the rest 0) when the main copy is missing.
ScreenRect GetScreenPositions(const QString& exePath, const QString& mediaDir, int scrNum);

}  // namespace zindo::screens
