// ScreenLayout: where one screen window stands and how big it is - its settings from
// "ZindoPlayer.ini" (it owns them), the window and video-area rectangles, and the geometry
// commands (custom geometry, hole, workspace re-fit, reset). It moves and masks the window and
// its video area but knows nothing of playback. Window thread only; owns no widgets.
#pragma once

#include <QRect>
#include <QString>

#include "screens/custom_geometry.h"
#include "screens/screen_settings.h"

class QWidget;

namespace zindo::screens {

class ScreenLayout : public ScreenSettings {
public:
    ScreenLayout(QWidget& window, QWidget& videoArea);

    // --- settings ---
    void setScreenNumber(int n) { screenNumber_ = n; }
    int screenNumber() const { return screenNumber_; }
    // MediaDir = program folder + "ZNDVideos/" + rootDir + "/".
    void SetRoot(const QString& rootDir);
    // Reads this screen's section and the SYSTEM keys and places the window; false (and
    // nothing read) when the main copy of the settings file is missing. Creates the
    // "ZNDVideos" folder when needed; frontEndMenu gives FadeStep 50 before reading.
    bool Load(bool frontEndMenu, SettingsProcessKeys& keys);
    // Writes this screen's section with the window's current rectangle; false when the file
    // cannot be written.
    bool Save(int defaultVol);
    ScreenRect GetScreenPositions(int scrNum) const;

    // --- geometry ---
    // Places the window in desktop device pixels (kept inside the X11 range) and re-fits the
    // video area when it fills the window.
    void setWindowRectPx(const QRect& r);
    QRect windowRectPx() const;
    void SetScreenEx(int x, int y, int width_px, int height_px);
    // Applies the window part of a custom geometry string (hole, window, video area) and a
    // rotation extra; the caller applies the other extras and the workspace of the plan.
    GeometryPlan ApplyCustomGeometry(const QString& ScrST);
    // Back to SetupPosition with the video area filling the window and no hole.
    void ResetToSetupPosition();
    void PunchaHole(int px, int py, int pwidth, int pheight);
    // Re-fits the window height to the workspace ratio; true when the window changed.
    bool FitToWorkspace(int wWidth, int wHeight);
    // The GPU panel that fills the video area, if any (it follows the video area's size).
    void setGpuPanel(QWidget* panel) { gpuPanel_ = panel; }
    void fitVideoArea();
    void storeVideoArea();
    bool videoAreaFillsWindow() const { return videoFills_; }

    QRect SetupPositionVLC;         // video area inside the window
    QString CustomScreenSizeString; // last custom geometry applied
    QString MediaDir;               // game media folder with trailing "/"
    QString EXEPath;                // program folder with trailing "/"

private:
    QWidget& window_;
    QWidget& videoArea_;
    QWidget* gpuPanel_ = nullptr;
    int screenNumber_ = 0;
    bool videoFills_ = true;
};

}  // namespace zindo::screens
