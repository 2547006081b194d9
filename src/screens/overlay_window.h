// OverlayWindow: the label overlay's own top-level window "ZNDOVERLAY" + n for desktops with a
// compositing manager: borderless, above its screen, never takes the focus or the mouse, and
// translucent per pixel; it shows the overlay frame it is given, stretched to its size.
// Window (GUI) thread only. Owns nothing but its widget state; the frame is shared (implicitly
// shared QImage).
#pragma once

#include <QImage>
#include <QWidget>

namespace zindo::screens {

class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    explicit OverlayWindow(const QString& caption);

    void setFrame(const QImage& premultipliedFrame);
    // Covers exactly the screen rectangle given (device pixels of the desktop).
    void cover(const QRect& screenRect_px);
    // Above all other windows (the default) or stacked normally.
    void setStayOnTop(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

}  // namespace zindo::screens
