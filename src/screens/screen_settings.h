// The per-screen settings of "ZindoPlayer.ini": where the file lies (main copy or the game's
// copy), the section of a screen, a screen's placement (ScreenPlacement) read from and written
// to its section, reading the per-screen and SYSTEM keys in their order, and the stored
// rectangle of any screen. Plain file work, no windows; window thread only.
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

// Process-wide values read on the way; the caller stores them.
struct SettingsProcessKeys {
    int FirstRun = 1;
    bool DisableMouse = false;
};

// ScreenPlacement: where one screen stands and how it shows, as the settings file keeps it -
// its rectangle, default state, rotation, aspect, scaling and debug switch - and the section
// it is read from and written to: the screen's number picks the section, the program folder
// and the game's media folder pick the copy of the file. A value: the screen window holds one
// (through its layout), the setup's placement window holds one.
class ScreenPlacement {
public:
    ScreenRect SetupPosition = ScreenRect::FromXYWH(0, 0, 960, 270);
    int ScreenState = 0;
    int AspectWide = 16;
    int AspectHigh = 9;
    bool FitToWindow = true;
    int curRotation = 0;
    int debugMode = 0;

    QString MediaDir;  // game media folder with trailing "/" (empty: no game)
    QString EXEPath;   // program folder with trailing "/"

    void setScreenNumber(int n) { screenNumber_ = n; }
    int screenNumber() const { return screenNumber_; }
    // MediaDir = program folder + "ZNDVideos/" + rootDir + "/".
    void SetRoot(const QString& rootDir);
    // The file it is read from and written to (see ChooseSettingsPath).
    QString SettingsPath() const;

    // Takes the program folder again and makes its "ZNDVideos" folder when missing; false when
    // the main copy of the settings file is missing (then nothing is read from either copy).
    bool SettingsReadable();
    // Reads the placement and the process keys of this screen's section; false (and nothing
    // read) when the main copy is missing.
    bool Load(SettingsProcessKeys& keys);
    // Writes this screen's section with the window's rectangle and "volume" = defaultVol;
    // false when the file cannot be written.
    bool Save(const QRect& window_px, int defaultVol);

    bool operator==(const ScreenPlacement&) const = default;

private:
    int screenNumber_ = 0;
};

// The screen-window fields the settings file fills, with the built-in defaults of a new
// screen window: its placement and what it plays with.
struct ScreenSettings : ScreenPlacement {
    int volumeMax = 100;
    int FadeStep = 255;
    int vDriver = 1;
    bool useDX11 = false;
    int ZndQuality = 1;  // 0 vqLow .. 3 vqUltra
    QString sdlDriver;
    QString chromepath = QStringLiteral("C:\\Program Files (x86)\\Google\\Chrome\\Application\\");
    QString chromeport = QStringLiteral("80");
};

inline const QString kSettingsFileName = QStringLiteral("ZindoPlayer.ini");

// "INFO" for screen 0, "INFO" + number for the others.
QString ScreenSectionName(int screenNumber);

// The main copy: program folder + "ZindoPlayer.ini".
QString MainSettingsPath(const QString& exePath);
// The game's copy (mediaDir + "ZindoPlayer.ini", letter case ignored) when mediaDir is set
// and that file exists, else the main copy.
QString ChooseSettingsPath(const QString& exePath, const QString& mediaDir);

// Reads the placement keys of the screen's section (position and size, state, aspect, fit,
// rotation, debug) into p and the process keys into process.
void ReadScreenPlacement(const common::IniFile& ini, int screenNumber, ScreenPlacement& p, SettingsProcessKeys& process);

// Reads the per-screen and SYSTEM keys into s, in the order the screen window reads them:
// sdlDriver cleared, the placement and process keys (ReadScreenPlacement), volume scale,
// browser path and port, "FadeStep" (only when it reads as other than -1), the SYSTEM driver
// and quality, then the per-screen driver and the SYSTEM and per-screen "SDLDrivers" when
// present. A driver value of 2 is not mapped here.
void ReadScreenSettings(const common::IniFile& ini, int screenNumber, ScreenSettings& s, SettingsProcessKeys& process);

// Writes a screen's section: the window's current rectangle, "volume" = defaultVol, the
// placement's other fields and "FirstRun" = 0. False when the file cannot be written.
bool WriteScreenSettings(common::IniFile& ini, int screenNumber, const QRect& window_px, int defaultVol,
                         const ScreenPlacement& p);

// The stored rectangle of screen scrNum (defaults 0, 0, 960 x 270) from the file
// ChooseSettingsPath names; Left is -99 (and the rest 0) when the main copy is missing.
ScreenRect GetScreenPositions(const QString& exePath, const QString& mediaDir, int scrNum);

}  // namespace zindo::screens
