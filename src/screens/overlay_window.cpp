// OverlayWindow: a translucent, focus-less window that paints the overlay frame.
#include "screens/overlay_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace zindo::screens {

OverlayWindow::OverlayWindow(const QString& caption)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint) {
    setWindowTitle(caption);
    setObjectName(caption);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void OverlayWindow::setFrame(const QImage* frame) {
    frame_ = frame;
    update();
}

// Only the changed parts go to the X server, and the compositing manager redraws only those.
void OverlayWindow::setFrame(const QImage* frame, const QRegion& changed_px) {
    frame_ = frame;
    if (!changed_px.isEmpty()) update(changed_px);
}

void OverlayWindow::showOnly(const QRegion& area_px) {
    constexpr int c = kShapeCell_px;
    const auto down = [](int v) { return v >= 0 ? v / c * c : -((-v + c - 1) / c * c); };
    QRegion cells;
    for (const QRect& r : area_px) {
        const int x0 = down(r.left()), y0 = down(r.top());
        cells += QRect(x0, y0, down(r.right()) + c - x0, down(r.bottom()) + c - y0);
    }
    cells &= rect();
    if (cells.isEmpty()) cells = QRect(0, 0, 1, 1);  // an empty mask would mean no shape at all
    if (cells == shape_) return;
    // Parts newly inside the shape were not painted while outside it: they are painted now.
    const QRegion added = shape_.isEmpty() ? QRegion() : cells - shape_;
    shape_ = cells;
    setMask(cells);
    if (!added.isEmpty()) update(added);
}

void OverlayWindow::cover(const QRect& screenRect_px) {
    if (geometry() != screenRect_px) setGeometry(screenRect_px);
}

void OverlayWindow::setStayOnTop(bool on) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    // A native window only changes its window manager state: no new window.
    overrideWindowFlags(windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
    if (windowHandle()) windowHandle()->setFlags(windowFlags());
}

// Paints the asked-for region only (Qt clips to it and sends only it to the X server): copied
// from a frame of the window's size, stretched from any other.
void OverlayWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (frame_ && frame_->size() == size()) {
        for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), *frame_, r);
        return;
    }
    painter.fillRect(rect(), Qt::transparent);
    if (!frame_ || frame_->isNull()) return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(rect(), *frame_);
}

}  // namespace zindo::screens
