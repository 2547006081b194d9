// OverlayWindow: a translucent, focus-less window that paints the overlay frame.
#include "screens/overlay_window.h"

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

void OverlayWindow::setFrame(const QImage& premultipliedFrame) {
    frame_ = premultipliedFrame;
    update();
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

void OverlayWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (frame_.isNull()) return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (frame_.size() == size())
        painter.drawImage(0, 0, frame_);
    else
        painter.drawImage(rect(), frame_);
}

}  // namespace zindo::screens
