// ScreenOverlay: creating the label overlay for a screen and getting its frame shown.
#include "screens/screen_overlay.h"

#include <QPainter>

#include "screens/overlay_window.h"
#include "video/video_panel.h"

namespace zindo::screens {

ScreenOverlay::ScreenOverlay(common::Clock& clock, const overlay::LabelDefaults& labelDefaults,
                             std::function<void()> repaintScreen)
    : clock_(clock), labelDefaults_(labelDefaults), repaintScreen_(std::move(repaintScreen)) {}

ScreenOverlay::~ScreenOverlay() = default;

void ScreenOverlay::create(const QString& mediaFolder, const QString& caption, const QRect& screen_px,
                           bool screenVisible, bool ownWindow) {
    if (form_) return;
    form_ = std::make_unique<overlay::TtextForm>(mediaFolder, clock_);
    form_->setLabelDefaults(&labelDefaults_);
    form_->hooking = !ownWindow;
    form_->setFrameListener([this] { frameChanged(); });
    form_->setShowListener([this](bool visible) { showChanged(visible); });
    screenVisible_ = screenVisible;
    if (ownWindow) {
        window_ = std::make_unique<OverlayWindow>(caption);
        window_->cover(screen_px);
        if (screenVisible_) window_->show();
    }
    form_->setWindowSize(screen_px.width(), screen_px.height());
    form_->cFrameInit(screen_px.width(), screen_px.height(), false);
}

void ScreenOverlay::screenGeometryChanged(const QRect& screen_px) {
    if (!form_) return;
    if (window_) window_->cover(screen_px);
    if (screen_px.width() == form_->formwidth && screen_px.height() == form_->formheight) return;
    form_->setWindowSize(screen_px.width(), screen_px.height());
    form_->cFrameInit(screen_px.width(), screen_px.height(), false);
    // Labels keep their sizes and take their places on the new frame.
    for (const auto& label : form_->LabList) form_->UpdatePos(*label, false);
    refresh();
}

void ScreenOverlay::screenVisibilityChanged(bool visible) {
    screenVisible_ = visible;
    if (window_) window_->setVisible(visible && !form_->isPlayHide);
}

void ScreenOverlay::raise() {
    if (window_ && window_->isVisible()) window_->raise();
}

void ScreenOverlay::refresh() {
    if (form_) form_->PaintNow();
}

void ScreenOverlay::frameChanged() {
    if (composing_) return;  // composed at the screen's paint: nothing more to ask for
    if (form_->hooking) {
        if (repaintScreen_) repaintScreen_();
        return;
    }
    ++frameGeneration_;
    if (window_) window_->setFrame(form_->shownFrame());
}

void ScreenOverlay::showChanged(bool visible) {
    if (window_)
        window_->setVisible(visible && screenVisible_);
    else if (repaintScreen_)
        repaintScreen_();
}

void ScreenOverlay::composeIfNeeded() {
    if (!form_->fFrameNeedsUpdate) return;
    composing_ = true;
    form_->childPaint();
    composing_ = false;
    ++frameGeneration_;
}

void ScreenOverlay::paintOver(QPainter& painter, const QRect& target_px) {
    if (!hooking() || form_->isPlayHide) return;
    composeIfNeeded();
    const QImage& frame = form_->cFrame;
    if (frame.isNull()) return;
    // Only the parts the labels cover: the rest of the frame is transparent.
    const QRegion& usedRegion = form_->usedRegion();
    if (usedRegion.isEmpty()) return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    if (frame.size() == target_px.size()) {
        for (const QRect& used : usedRegion) painter.drawImage(target_px.topLeft() + used.topLeft(), frame, used);
    } else {
        // Scaled, one piece: pieces scaled apart could meet with a seam.
        const QRect used = usedRegion.boundingRect();
        const double sx = double(target_px.width()) / frame.width(), sy = double(target_px.height()) / frame.height();
        const QRectF to(target_px.x() + used.x() * sx, target_px.y() + used.y() * sy, used.width() * sx, used.height() * sy);
        painter.drawImage(to, frame, QRectF(used));
    }
    painter.restore();
}

void ScreenOverlay::handToPanel(video::TCustomVideoPanel& panel) {
    if (!hooking()) return;
    if (form_->isPlayHide) {
        if (panel.HasOverlayImage()) panel.SetHasOverlayImage(false);
        return;
    }
    composeIfNeeded();
    const QImage& frame = form_->cFrame;
    if (frame.isNull()) return;
    if (panelGeneration_ == frameGeneration_ && panel.HasOverlayImage()) return;
    // The panel blends with straight alpha (source alpha, one minus source alpha).
    panelFrame_ = frame.convertToFormat(QImage::Format_ARGB32);
    panel.SetOverlayImage(panelFrame_.width(), panelFrame_.height(), panelFrame_.constBits());
    panelGeneration_ = frameGeneration_;
}

}  // namespace zindo::screens
