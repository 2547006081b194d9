// TVLCForm: the custom command language's entry point and what its functions ask of the
// window beyond its other parts (stacking, key colour, opacity, the overlay's display).
#include <QPalette>
#include <algorithm>
#include <exception>

#include "platform/compositor.h"
#include "platform/other_windows.h"
#include "protocol/command.h"
#include "screens/custom_commands.h"
#include "screens/screen_window.h"

namespace zindo::screens {

void TVLCForm::CustomJSONMsg(const protocol::CustomCommand& command) {
    if (closing_) return;
    try {
        RunCustomCommand(*this, command);
    } catch (const std::exception& e) {
        // A command that fails part way leaves the screen as it got; the driver goes on.
        protocol::TraceDropped("TVLCForm.CustomJSONMsg", e.what(), command.wholeText());
    } catch (...) {
        protocol::TraceDropped("TVLCForm.CustomJSONMsg", "failed", command.wholeText());
    }
}

void TVLCForm::CustomJSONMsg(const QString& text) {
    if (closing_) return;
    if (const std::optional<protocol::CustomCommand> command = ReadCustomCommand(text)) {
        CustomJSONMsg(*command);
    } else {
        protocol::TraceDropped("TVLCForm.CustomJSONMsg", "no function of the custom commands", text);
    }
}

bool TVLCForm::PlayerPlaying() const { return playback_.Playing(); }

// Lowered without activation: the window manager keeps the focus where it is.
void TVLCForm::sendToBack() { lower(); }

void TVLCForm::showWithOverlay() {
    show();
    overlay_.setShown(true);
}

void TVLCForm::hideWithOverlay() {
    overlay_.setShown(false);
    hide();
}

void TVLCForm::setKeyColour(bool on, std::optional<int> colour) {
    if (colour) {
        picture_.TransparentColorValue = *colour & 0xFFFFFF;
        QPalette pal = palette();
        pal.setColor(QPalette::Window, picture_.keyColour());
        setPalette(pal);
    }
    // A keyed window draws in software: a GPU panel made before is given up.
    if (on) switchToSoftwareDrawing();
    setTransparent(on);
    picture_.keyedShapeStale = true;
    update();
}

void TVLCForm::setOpacityBlend(bool on, std::optional<int> value) {
    opacityOn_ = on;
    if (value) opacityValue_ = std::clamp(*value, 0, 255);
    // A running fade-out sets the opacity itself and restores this one at its end.
    if (!fader_.fadeOutRunning()) setWindowOpacity(restingOpacity());
}

void TVLCForm::hideOverlayForCurrentItem() {
    if (!overlay_.exists()) return;
    overlay_.HideOverlayDuringPlay = true;
    hideOverlayForItem(true);
}

void TVLCForm::repaintWithOverlay() {
    update();
    if (overlay_.exists()) {
        overlay_.form()->MarkFrameDirty();
        overlay_.refresh();
    }
}

void TVLCForm::setOverlayHooking(bool on) {
    overlay_.setHooking(on, platform::CompositorRunning());
    update();
}

platform::OtherWindows& TVLCForm::DesktopWindows() { return ctx_.desktop.windows(); }

}  // namespace zindo::screens
