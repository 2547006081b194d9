// Custom commands for the window: visibility, stacking, focus flags, key colour, opacity, and
// the windows of other programs placed by title.
#include <QRect>

#include "platform/other_windows.h"
#include "screens/custom_functions.h"
#include "screens/screen_window.h"

namespace zindo::screens::custom {

namespace {

// The largest title looked for: a longer one names no window anyway.
constexpr int kMaxTitleLength = 1024;

// Flags of the placement (as the Windows SetWindowPos flags are numbered) that have a
// counterpart here; the others (no redraw, frame changed, no copy bits, owner order, no
// "changing" notice, deferred erase, asynchronous) do nothing. Activation never happens: a
// placed window never takes the keyboard focus from the table.
constexpr int kNoSize = 0x0001;
constexpr int kNoMove = 0x0002;
constexpr int kNoZOrder = 0x0004;
constexpr int kShowWindow = 0x0040;
constexpr int kHideWindow = 0x0080;

}  // namespace

void ShowWindow(TVLCForm& s, const CustomArgs&) { s.showWithOverlay(); }

void SetFocusFlags(TVLCForm& s, const CustomArgs& a) {
    s.Stacking().ForceFocus = a.integer("FF") == 1;
    if (a.has("FO")) s.Stacking().ForceFocusOverlay = a.integer("FO") != 0;
}

void StayOnTop(TVLCForm& s, const CustomArgs& a) { s.setStayOnTop(a.integer("FS") == 1); }

// A window that stays on top would only go to the bottom of the always-on-top layer, still in
// front of the table: it gives that up first.
void SendToBack(TVLCForm& s, const CustomArgs&) {
    s.setStayOnTop(false);
    s.sendToBack();
}

void BringToFront(TVLCForm& s, const CustomArgs&) {
    s.bringToFront();
    s.Overlay().raise();
}

void HideForm1(context::DriverContext& ctx, const CustomArgs&) {
    platform::OtherWindows& desktop = ctx.desktop.windows();
    const uint32_t form1 = desktop.findWindowByTitle(QStringLiteral("Form1"));
    if (!form1) return;
    desktop.restack(form1, platform::StackPlace::Bottom);
    desktop.setShown(form1, false);
    desktop.moveResize(form1, QRect(10, 10, 10, 10));
}

void PlaceOtherWindow(TVLCForm& s, const CustomArgs& a) {
    const QString title = a.text("WT");
    if (title.isEmpty() || title.size() > kMaxTitleLength) return;
    platform::OtherWindows& desktop = s.DesktopWindows();
    const uint32_t window = desktop.findWindowByTitle(title);
    if (!window) return;
    const int flags = a.integer("WP");
    const QRect screen_px = s.desktopRectPx();
    if (!(flags & kNoMove) || !(flags & kNoSize)) {
        const QRect current = desktop.windowRect(window);
        QRect r = screen_px;
        if (flags & kNoMove) r.moveTopLeft(current.topLeft());
        if (flags & kNoSize) r.setSize(current.size());
        desktop.moveResize(window, r);
    }
    if (!(flags & kNoZOrder)) {
        if (const auto place = platform::StackPlaceOfInsertAfter(a.integer("WZ"))) desktop.restack(window, *place);
    }
    if (flags & kShowWindow) desktop.setShown(window, true);
    if (flags & kHideWindow) desktop.setShown(window, false);
}

void NormalScreen(TVLCForm& s, const CustomArgs&) {
    s.setScreenState(0);
    s.Stacking().ForceFocus = false;
    s.setStayOnTop(false);
}

void KeyColour(TVLCForm& s, const CustomArgs& a) {
    s.setKeyColour(a.integer("TM") == 1, a.has("TC") ? std::optional<int>(static_cast<int>(a.colour("TC"))) : std::nullopt);
}

void Opacity(TVLCForm& s, const CustomArgs& a) {
    s.setOpacityBlend(a.integer("AM") == 1, a.has("AV") ? std::optional<int>(a.integer("AV")) : std::nullopt);
}

void Repaint(TVLCForm& s, const CustomArgs&) { s.repaintWithOverlay(); }

void HideWindow(TVLCForm& s, const CustomArgs&) { s.hideWithOverlay(); }

// The screen goes behind the other windows and stays there: every later item start pushes it
// to the bottom again.
void BringToBackZnd(TVLCForm& s, const CustomArgs&) {
    ScreenStacking& stacking = s.Stacking();
    stacking.ForceFocus = false;
    s.setStayOnTop(false);
    s.sendToBack();
    s.setScreenState(0);
    stacking.ForceFocusOverlay = false;
    stacking.ForceZBack = true;
    if (s.HasTextOverlay()) {
        s.Overlay().setStayOnTop(false);
        s.Overlay().lower();
    }
}

void AlphaImageMode(TVLCForm& s, const CustomArgs&) { s.setFormZnDAlpha(); }

void Nothing(TVLCForm&, const CustomArgs&) {}

}  // namespace zindo::screens::custom
