// OverlayWindow: the label overlay's own top-level window "ZNDOVERLAY" + n for desktops with a
// compositing manager: borderless, above its screen, never takes the focus or the mouse, and
// translucent per pixel; it shows the overlay frame it is given, stretched to its size.
// Window (GUI) thread only. Owns nothing but its widget state; the frame it shows is the
// overlay's.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

namespace zindo::screens {

class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    explicit OverlayWindow(const QString& caption);

    // The frame to show (premultiplied), or nullptr: the whole window is painted again ...
    void setFrame(const QImage* frame);
    // ... or only changed_px (window pixels), where the frame differs from what was shown.
    // The frame is not copied (a copy would make every composition copy the whole frame): it
    // must outlive the window or be replaced before it goes.
    void setFrame(const QImage* frame, const QRegion& changed_px);
    // Shapes the window to the grid cells (kShapeCell_px) that area_px touches: the compositing
    // manager then draws the window only there, also on every frame of the video below it.
    // Whole cells keep the shape steady while texts change their widths.
    void showOnly(const QRegion& area_px);
    static constexpr int kShapeCell_px = 32;
    // Covers exactly the screen rectangle given (device pixels of the desktop).
    void cover(const QRect& screenRect_px);
    // Above all other windows (the default) or stacked normally.
    void setStayOnTop(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* frame_ = nullptr;
    QRegion shape_;  // the cells the window is shaped to; empty: not shaped yet
};

}  // namespace zindo::screens
