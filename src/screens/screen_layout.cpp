/*
 * Positions and masks one screen's window and video area, using the settings the class inherits.
 * Every window change goes through setWindowRectPx, which passes the rectangle through ScreenRect.
 * It then calls fitVideoArea, which stretches the video area only while videoFills_ is set, and
 * storeVideoArea, which records that area in SetupPositionVLC and sizes the GPU panel to match. A
 * custom video-area geometry clears videoFills_, so later window moves leave that rectangle alone.
 * A reset or a workspace fit sets it again.
 */
#include "screens/screen_layout.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "common/ini.h"
#include "common/paths.h"
#include "common/rounding.h"

namespace zindo::screens {

std::optional<QRect> OntoAMonitor(const QRect& window_px) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    // An overlap of even one pixel with any monitor leaves the window where it is.
    for (const QScreen* s : QGuiApplication::screens())
        if (s->geometry().intersects(window_px)) return std::nullopt;
    // Only the position changes; the size is kept, even when it is larger than the primary
    // monitor.
    return QRect(primary->geometry().topLeft(), window_px.size());
}

QString ScreenCaption(bool vantorPrefix, int screenNumber) {
    return (vantorPrefix ? QStringLiteral("VNTSCREEN") : QStringLiteral("ZNDSCREEN")) + QString::number(screenNumber);
}

ScreenLayout::ScreenLayout(QWidget& window, QWidget& videoArea) : window_(window), videoArea_(videoArea) {
    EXEPath = common::ExePath();
}

bool ScreenLayout::Load(bool frontEndMenu, SettingsProcessKeys& keys) {
    if (!SettingsReadable()) return false;
    // This is set before reading, so a FadeStep read from the file can still replace it.
    if (frontEndMenu) FadeStep = 50;
    ReadScreenSettings(common::IniFile(SettingsPath()), screenNumber(), *this, keys);
    setWindowRectPx(SetupPosition.toQRect());
    // A stored driver of 2 is turned into driver 1 with useDX11 set.
    if (vDriver == 2) {
        vDriver = 1;
        useDX11 = true;
    }
    return true;
}

ScreenRect ScreenLayout::GetScreenPositions(int scrNum) const {
    // When EXEPath is empty, the program path is looked up again.
    return zindo::screens::GetScreenPositions(EXEPath.isEmpty() ? common::ExePath() : EXEPath, MediaDir, scrNum);
}

void ScreenLayout::setWindowRectPx(const QRect& r) {
    // The round trip through ScreenRect applies its range limit before the widget receives the
    // rectangle.
    window_.setGeometry(ScreenRect::FromQRect(r).toQRect());
    fitVideoArea();
}

QRect ScreenLayout::windowRectPx() const { return window_.geometry(); }

void ScreenLayout::fitVideoArea() {
    // When the video area does not fill the window, it keeps its custom rectangle but is still
    // stored.
    if (videoFills_) videoArea_.setGeometry(0, 0, window_.width(), window_.height());
    storeVideoArea();
}

void ScreenLayout::storeVideoArea() {
    SetupPositionVLC = videoArea_.geometry();
    if (gpuPanel_) gpuPanel_->setGeometry(0, 0, videoArea_.width(), videoArea_.height());
}

void ScreenLayout::SetScreenEx(int x, int y, int width_px, int height_px) {
    QRect r = windowRectPx();
    // Only positive coordinates and sizes above 1 take effect. SetScreenEx(0, 0, 800, 1) changes
    // the width alone, and moveLeft keeps the width.
    if (x > 0) r.moveLeft(x);
    if (y > 0) r.moveTop(y);
    if (width_px > 1) r.setWidth(width_px);
    if (height_px > 1) r.setHeight(height_px);
    setWindowRectPx(r);
}

GeometryPlan ScreenLayout::ApplyCustomGeometry(const QString& ScrST) {
    CustomScreenSizeString = ScrST;
    const GeometryPlan plan =
        PlanCustomGeometry(ScrST, window_.size(), [this](int n) { return GetScreenPositions(n); });
    switch (plan.change) {
        case GeometryChange::Hole:
            PunchaHole(plan.rect.x(), plan.rect.y(), plan.rect.width(), plan.rect.height());
            break;
        case GeometryChange::Window: setWindowRectPx(plan.rect); break;
        case GeometryChange::VideoArea:
            videoFills_ = false;
            videoArea_.setGeometry(plan.rect);
            break;
        case GeometryChange::None: break;
    }
    // Only the rotation extra is stored here; the other extras are left to the caller.
    if (plan.extra == GeometryExtra::Rotate) curRotation = plan.rotation_deg;
    return plan;
}

void ScreenLayout::ResetToSetupPosition() {
    window_.clearMask();  // putting the window back also gives up a hole cut earlier
    videoFills_ = true;
    setWindowRectPx(SetupPosition.toQRect());
}

void ScreenLayout::PunchaHole(int px, int py, int pwidth, int pheight) {
    // The mask is rebuilt from the whole window each time, so a new hole replaces an earlier one.
    // A size of zero or less gives a mask with no hole.
    QRegion region(0, 0, window_.width(), window_.height());
    if (pwidth > 0 && pheight > 0) region -= QRegion(px, py, pwidth, pheight);
    window_.setMask(region);
}

bool ScreenLayout::FitToWorkspace(int wWidth, int wHeight) {
    const int height_px = window_.height();
    if (wWidth <= 0 || wHeight <= 0 || height_px <= 0) return false;
    const double windowRatio = static_cast<double>(window_.width()) / height_px;
    const double workspaceRatio = static_cast<double>(wWidth) / wHeight;
    // Ratios within 0.01 count as equal: 1920x1080 and 1280x720 both give 1.7778 and cause no
    // change.
    if (std::fabs(windowRatio - workspaceRatio) <= 0.01) return false;
    // width / (wWidth / wHeight), computed so that exact halves stay exact.
    const int64_t newHeight = common::RoundHalfEven(static_cast<double>(window_.width()) * wHeight / wWidth);
    QRect r = windowRectPx();
    r.setHeight(ClampSizePx(newHeight));
    setWindowRectPx(r);
    // setWindowRectPx refits only when videoFills_ was already set. Setting it and fitting again
    // also brings back a video area that a custom geometry had shrunk.
    videoFills_ = true;
    fitVideoArea();
    return true;
}

}  // namespace zindo::screens
