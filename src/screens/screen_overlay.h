// ScreenOverlay: the screen window's label overlay - the overlay model (TtextForm), and how its
// frame reaches the desktop: its own translucent window "ZNDOVERLAY" + n over the screen where a
// compositing manager runs, otherwise drawn by the screen (hooking) into its video picture - in
// the screen's paint or handed to the screen's GPU panel as its overlay picture - or over the
// window while no video shows; and whether the item playing hid it. Label changes only mark the
// frame: the overlay's paint tick (or the screen's paint) composes it, once per burst. Window
// (GUI) thread only. Owns the overlay model and the overlay window.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "overlay/text_form.h"

class QPainter;

namespace zindo::common {
class Clock;
}
namespace zindo::video {
class TCustomVideoPanel;
}

namespace zindo::screens {

class OverlayWindow;

class ScreenOverlay {
public:
    // repaintScreen asks the screen window for a paint (hooking mode).
    // labelDefaults: the driver's defaults for new labels (they must outlive the overlay).
    ScreenOverlay(common::Clock& clock, const overlay::LabelDefaults& labelDefaults, std::function<void()> repaintScreen);
    ~ScreenOverlay();
    ScreenOverlay(const ScreenOverlay&) = delete;
    ScreenOverlay& operator=(const ScreenOverlay&) = delete;

    bool exists() const { return form_ != nullptr; }
    overlay::TtextForm* form() const { return form_.get(); }
    bool hooking() const { return form_ && form_->hooking; }
    OverlayWindow* window() const { return window_.get(); }

    // Creates the overlay once, framed to the screen rectangle screen_px. ownWindow: a
    // compositing manager runs, so the overlay gets its own window captioned `caption`;
    // otherwise the screen draws the frame.
    void create(const QString& mediaFolder, const QString& caption, const QRect& screen_px, bool screenVisible,
                bool ownWindow);
    // The screen moved or changed size: the window follows, a new size re-frames the overlay.
    void screenGeometryChanged(const QRect& screen_px);
    void screenVisibilityChanged(bool visible);
    // Brings the overlay window above the screen (nothing in hooking mode) ...
    void raise();
    // ... or sends it to the back of the stacking order.
    void lower();
    // Shown or hidden by a command (hidden until shown again or the screen shows again).
    void setShown(bool shown);
    bool shownByCommand() const { return !hiddenByCommand_; }
    // The overlay window stays above all others (its default) or stacks normally.
    void setStayOnTop(bool on);
    // Pixels of the key colour (COLORREF 0x00BBGGRR) become see-through; nullopt: off.
    void setKeyColour(std::optional<uint32_t> colour);
    // Hooking on: the screen draws the overlay. Off: the overlay's own window, which needs a
    // compositing manager (compositor false: hooking stays on).
    void setHooking(bool on, bool compositor);
    // After a label command or a change of how labels are drawn: the frame is marked, and the
    // next paint tick composes it once, however many changes came before.
    void refresh();

    // Hooking mode, at the screen's paint: composes when needed and draws the frame stretched
    // into target_px with the opacity opacity (0..255, more is opaque) - the video area with the
    // video's fade while a video shows, the whole window otherwise (software drawing) ...
    void paintOver(QPainter& painter, const QRect& target_px, int opacity = 255);
    // ... or hands it to the GPU panel as its overlay picture (straight alpha, as the panel
    // blends).
    void handToPanel(video::TCustomVideoPanel& panel);
    // Whether the screen's paint shows the overlay now (hooking, not hidden).
    bool drawnByScreen() const;

    // The overlay is hidden because the current item's file asked for it ("@" in its path);
    // the screen window sets and clears it as items start and end.
    bool HideOverlayDuringPlay = false;

private:
    void composeIfNeeded();
    // The composed frame with straight alpha (as the panel takes it), converted once per
    // composition.
    const QImage& straightFrame();
    void frameChanged();
    QRegion inWindow(const QRegion& frameRegion) const;
    // The frame as shown: with the key colour cut away when one is set.
    const QImage& shownFrame();
    const QImage& keyed(const QImage& frame);
    bool visibleNow() const;
    void showChanged(bool visible);

    common::Clock& clock_;
    const overlay::LabelDefaults& labelDefaults_;
    std::function<void()> repaintScreen_;
    std::unique_ptr<overlay::TtextForm> form_;
    std::unique_ptr<OverlayWindow> window_;
    QString caption_;
    QRect screen_px_;
    bool screenVisible_ = false;
    bool hiddenByCommand_ = false;
    bool stayOnTop_ = true;
    std::optional<uint32_t> keyColour_;
    QImage keyedFrame_;
    bool composing_ = false;
    uint64_t frameGeneration_ = 0;  // counts compositions, to convert for the panel once each
    uint64_t panelGeneration_ = 0;
    uint64_t straightGeneration_ = 0;
    QImage straightFrame_;  // the frame with straight alpha for the GPU panel
};

}  // namespace zindo::screens
