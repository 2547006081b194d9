// Custom commands for the label overlay: its display (shown, stacking, key colour, master
// alpha, hooking), its pages and paint clock, its frame size and the defaults of labels made
// later. Commands marked for the overlay do nothing on a screen without one.
#include <algorithm>

#include "screens/custom_functions.h"
#include "screens/screen_picture.h"
#include "screens/screen_window.h"

namespace zindo::screens::custom {

namespace {

// The largest overlay frame a command may ask for: a side of a picture at most, and no more
// pixels than an 8K screen has.
constexpr int kMaxFrameSide_px = kMaxPictureSide_px;
constexpr int64_t kMaxFramePixels = int64_t{7680} * 4320;
constexpr double kMaxYScale = 10.0;

// The overlay's model, or nullptr without an overlay.
overlay::TtextForm* OverlayOf(TVLCForm& s) { return s.curTextForm(); }

// After a change of how labels are drawn: compose and show again.
void Recompose(TVLCForm& s) {
    s.curTextForm()->MarkFrameDirty();
    s.Overlay().refresh();
}

}  // namespace

void OverlayShown(TVLCForm& s, const CustomArgs& a) {
    if (OverlayOf(s)) s.Overlay().setShown(a.integer("OT") == 1);
}

void OverlayKeyColour(TVLCForm& s, const CustomArgs& a) {
    overlay::TtextForm* form = OverlayOf(s);
    if (!form) return;
    if (a.has("TC")) form->TransparentColorValue = a.colour("TC");
    s.Overlay().setKeyColour(a.integer("TM") == 1 ? std::optional<uint32_t>(form->TransparentColorValue) : std::nullopt);
}

void OverlayAlpha(TVLCForm& s, const CustomArgs& a) {
    overlay::TtextForm* form = OverlayOf(s);
    if (!form) return;
    form->myAlphaBlendMode = a.integer("AM") == 1;
    if (a.has("AV")) form->myAlphaBlend = static_cast<uint8_t>(std::clamp(a.integer("AV"), 0, 255));
    Recompose(s);
}

void OverlayOnTop(TVLCForm& s, const CustomArgs& a) {
    if (OverlayOf(s)) s.Overlay().setStayOnTop(a.integer("FS") == 1);
}

void OverlayPage(TVLCForm& s, const CustomArgs& a) {
    if (OverlayOf(s)) s.SetPageNum(a.integer("PN"), a.integer("HS"), a.text("EX"));
}

void FontQuality(TVLCForm& s, const CustomArgs& a) {
    if (overlay::TtextForm* form = OverlayOf(s)) form->FontQualityDefault = a.integer("FQ");
}

void OverlayHideForItem(TVLCForm& s, const CustomArgs&) {
    if (OverlayOf(s)) s.hideOverlayForCurrentItem();
}

void LabelShadow(context::DriverContext& ctx, const CustomArgs& a) {
    overlay::LabelDefaults& defaults = ctx.labelDefaults;
    defaults.shadowOn = a.integer("SD") == 1;
    defaults.shadowColor = a.colour("SC");
}

void OverlayHideFrame(TVLCForm& s, const CustomArgs& a) {
    overlay::TtextForm* form = OverlayOf(s);
    if (!form) return;
    form->hideFrame = a.integer("SF") != 1;
    Recompose(s);
}

void PaintInterval(TVLCForm& s, const CustomArgs& a) {
    if (overlay::TtextForm* form = OverlayOf(s)) form->SetPaintInterval(a.integer("PI"));
}

void SlowPc(TVLCForm& s, const CustomArgs& a) {
    if (overlay::TtextForm* form = OverlayOf(s)) form->slowPc = a.integer("SP") == 1;
}

void PadText(TVLCForm& s, const CustomArgs& a) {
    if (overlay::TtextForm* form = OverlayOf(s)) form->padTextAlways = a.integer("PA") == 1;
}

void PreciseTimer(TVLCForm& s, const CustomArgs& a) {
    overlay::TtextForm* form = OverlayOf(s);
    const int ks = a.integer("KS");
    if (form && ks > 10) form->useKSTimer(ks);
}

void LabelQuality(context::DriverContext& ctx, const CustomArgs& a) {
    const int sc = a.integer("SC");
    if (sc >= 0) ctx.labelDefaults.quality = sc;
}

void OverlayFrameSize(TVLCForm& s, const CustomArgs& a) {
    overlay::TtextForm* form = OverlayOf(s);
    const int xw = a.integer("XW");
    const int yh = a.integer("YH");
    if (!form || xw <= 10) return;
    // A frame beyond the limit would only exhaust memory: the command is refused.
    if (xw > kMaxFrameSide_px || yh > kMaxFrameSide_px || int64_t{xw} * std::max(yh, 10) > kMaxFramePixels) return;
    form->cFrameInit(xw, yh, a.integer("FR") == 1);
    for (const auto& label : form->LabList) form->UpdatePos(*label, false);
    s.Overlay().refresh();
}

void OverlayHooking(TVLCForm& s, const CustomArgs& a) {
    const int oh = a.integer("OH");
    if (OverlayOf(s) && oh >= 0) s.setOverlayHooking(oh == 1);
}

void LabelYScale(TVLCForm& s, const CustomArgs& a) {
    overlay::TtextForm* form = OverlayOf(s);
    const double ys = a.number("YS");
    if (!form || ys <= 0.1) return;
    form->yScale = std::min(ys, kMaxYScale);
    Recompose(s);
}

}  // namespace zindo::screens::custom
