// ScreenLayout: where one screen window stands and how big it is - its settings from
// "ZindoPlayer.ini" (it owns them; their placement part is the screen's ScreenPlacement), the
// window and video-area rectangles, and the geometry commands (custom geometry, hole,
// workspace re-fit, reset). It moves and masks the window and its video area but knows
// nothing of playback. Window thread only; owns no widgets.
#pragma once

#include <QRect>
#include <QString>
#include <optional>

#include "screens/custom_geometry.h"
#include "screens/screen_settings.h"

class QWidget;

namespace zindo::screens {

// Where a window whose rectangle lies off every monitor of the desktop (one unplugged since)
// goes: the same size at the primary monitor's top-left corner. Nothing when it is on a
// monitor, or on a headless platform (a stand-in screen, no monitors to be lost from).
std::optional<QRect> OntoAMonitor(const QRect& window_px);

// A screen's window title: "ZNDSCREEN" + its number ("VNTSCREEN" + number when vantorPrefix).
QString ScreenCaption(bool vantorPrefix, int screenNumber);

class ScreenLayout : public ScreenSettings {
public:
    ScreenLayout(QWidget& window, QWidget& videoArea);

    // --- settings (the placement's section, root and saving: ScreenPlacement) ---
    // Reads this screen's section and the SYSTEM keys and places the window; false (and
    // nothing read) when the main copy of the settings file is missing. Creates the
    // "ZNDVideos" folder when needed; frontEndMenu gives FadeStep 50 before reading.
    bool Load(bool frontEndMenu, SettingsProcessKeys& keys);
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

private:
    QWidget& window_;
    QWidget& videoArea_;
    QWidget* gpuPanel_ = nullptr;
    bool videoFills_ = true;
};

}  // namespace zindo::screens
