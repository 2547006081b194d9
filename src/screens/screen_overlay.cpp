// ScreenOverlay: creating the label overlay for a screen and getting its frame shown.
#include "screens/screen_overlay.h"

#include <QPainter>

#include <algorithm>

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
    caption_ = caption;
    screen_px_ = screen_px;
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
    screen_px_ = screen_px;
    if (window_) window_->cover(screen_px);
    if (screen_px.width() == form_->formwidth && screen_px.height() == form_->formheight) return;
    form_->setWindowSize(screen_px.width(), screen_px.height());
    form_->cFrameInit(screen_px.width(), screen_px.height(), false);
    // Labels keep their sizes and take their places on the new frame.
    for (const auto& label : form_->LabList) form_->UpdatePos(*label, false);
    refresh();
}

// Showing the screen shows its overlay again, also one a command hid.
void ScreenOverlay::screenVisibilityChanged(bool visible) {
    screenVisible_ = visible;
    if (visible) hiddenByCommand_ = false;
    if (window_) window_->setVisible(visibleNow());
}

bool ScreenOverlay::visibleNow() const {
    return form_ && screenVisible_ && !form_->isPlayHide && !hiddenByCommand_;
}

void ScreenOverlay::raise() {
    if (window_ && window_->isVisible()) window_->raise();
}

void ScreenOverlay::lower() {
    if (window_ && window_->isVisible()) window_->lower();
}

void ScreenOverlay::setShown(bool shown) {
    if (!form_) return;
    hiddenByCommand_ = !shown;
    if (window_)
        window_->setVisible(visibleNow());
    else if (repaintScreen_)
        repaintScreen_();
}

void ScreenOverlay::setStayOnTop(bool on) {
    stayOnTop_ = on;
    if (window_) window_->setStayOnTop(on);
}

void ScreenOverlay::setKeyColour(std::optional<uint32_t> colour) {
    if (!form_) return;
    keyColour_ = colour;
    if (colour) form_->TransparentColorValue = *colour;
    keyedFrame_ = QImage();
    form_->MarkFrameDirty();
    refresh();
    if (window_) window_->setFrame(&shownFrame());
}

void ScreenOverlay::setHooking(bool on, bool compositor) {
    if (!form_ || form_->hooking == on || (!on && !compositor)) return;
    form_->hooking = on;
    if (on) {
        window_.reset();
    } else {
        window_ = std::make_unique<OverlayWindow>(caption_);
        window_->cover(screen_px_);
        window_->setStayOnTop(stayOnTop_);
        window_->setFrame(&shownFrame());
        window_->setVisible(visibleNow());
    }
    form_->MarkFrameDirty();
    refresh();
    if (repaintScreen_) repaintScreen_();
}

const QImage& ScreenOverlay::shownFrame() { return keyed(form_->shownFrame()); }

// The key colour's opaque pixels become transparent in a copy; the frame itself stays as the
// overlay composed it.
const QImage& ScreenOverlay::keyed(const QImage& frame) {
    if (!keyColour_ || frame.isNull()) return frame;
    const uint32_t c = *keyColour_;
    const QRgb key = qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
    keyedFrame_ = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < keyedFrame_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyedFrame_.scanLine(y));
        for (int x = 0; x < keyedFrame_.width(); ++x)
            if (line[x] == key) line[x] = 0;
    }
    return keyedFrame_;
}

// Composing waits for the paint tick: a burst of label commands within one tick composes once.
void ScreenOverlay::refresh() {
    if (form_) form_->MarkFrameDirty();
}

void ScreenOverlay::frameChanged() {
    if (composing_) return;  // composed at the screen's paint: nothing more to ask for
    if (form_->hooking) {
        if (repaintScreen_) repaintScreen_();
        return;
    }
    ++frameGeneration_;
    if (!window_) return;
    window_->showOnly(inWindow(form_->usedRegion()));
    window_->setFrame(&shownFrame(), inWindow(form_->changedRegion()));
}

// A region of the frame in window pixels: itself, or, where the window stretches the frame, its
// bounds stretched and widened by the filter's reach.
QRegion ScreenOverlay::inWindow(const QRegion& frameRegion) const {
    const QSize frame = form_->cFrame.size(), window = window_->size();
    if (frame == window || frameRegion.isEmpty()) return frameRegion;
    if (frame.isEmpty()) return QRect(QPoint(0, 0), window);
    const QRect b = frameRegion.boundingRect();
    const double sx = double(window.width()) / frame.width(), sy = double(window.height()) / frame.height();
    return QRectF(b.x() * sx, b.y() * sy, b.width() * sx, b.height() * sy).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void ScreenOverlay::showChanged(bool /*visible*/) {
    if (window_)
        window_->setVisible(visibleNow());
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

bool ScreenOverlay::drawnByScreen() const { return hooking() && !form_->isPlayHide && !hiddenByCommand_; }

void ScreenOverlay::paintOver(QPainter& painter, const QRect& target_px, int opacity) {
    if (!drawnByScreen() || opacity <= 0 || target_px.isEmpty()) return;
    composeIfNeeded();
    const QImage& frame = keyed(form_->cFrame);
    if (frame.isNull()) return;
    // Only the parts the labels cover: the rest of the frame is transparent.
    const QRegion& usedRegion = form_->usedRegion();
    if (usedRegion.isEmpty()) return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(std::min(opacity, 255) / 255.0);
    painter.setClipRect(target_px, Qt::IntersectClip);
    if (frame.size() == target_px.size()) {
        for (const QRect& used : usedRegion) painter.drawImage(target_px.topLeft() + used.topLeft(), frame, used);
    } else {
        // Scaled, one piece (pieces scaled apart could meet with a seam), and filtered as the
        // GPU panel filters its overlay layer.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect used = usedRegion.boundingRect();
        const double sx = double(target_px.width()) / frame.width(), sy = double(target_px.height()) / frame.height();
        const QRectF to(target_px.x() + used.x() * sx, target_px.y() + used.y() * sy, used.width() * sx, used.height() * sy);
        painter.drawImage(to, frame, QRectF(used));
    }
    painter.restore();
}

const QImage& ScreenOverlay::straightFrame() {
    const QImage& frame = keyed(form_->cFrame);
    if (frame.isNull()) {
        straightFrame_ = QImage();
    } else if (straightFrame_.isNull() || straightGeneration_ != frameGeneration_ || keyColour_) {
        straightFrame_ = frame.convertToFormat(QImage::Format_ARGB32);
        straightGeneration_ = frameGeneration_;
    }
    return straightFrame_;
}

void ScreenOverlay::handToPanel(video::TCustomVideoPanel& panel) {
    if (!hooking()) return;
    if (form_->isPlayHide || hiddenByCommand_) {
        if (panel.HasOverlayImage()) panel.SetHasOverlayImage(false);
        return;
    }
    composeIfNeeded();
    if (panelGeneration_ == frameGeneration_ && panel.HasOverlayImage()) return;
    // The panel blends with straight alpha (source alpha, one minus source alpha).
    const QImage& frame = straightFrame();
    if (frame.isNull()) return;
    panel.SetOverlayImage(frame.width(), frame.height(), frame.constBits());
    panelGeneration_ = frameGeneration_;
}

}  // namespace zindo::screens
