// Property keys for a label's font, position, size, shadow and look, in the order they apply.
// Percent values are of the overlay frame: F its width, H its height.
#include <QFontMetricsF>
#include <algorithm>
#include <array>

#include "overlay/game_fonts.h"
#include "overlay/label_keys.h"
#include "overlay/text_form.h"

namespace zindo::overlay {

namespace {

// 2^20 = 1,048,576 px bounds shadow offsets in either direction.
constexpr int kMaxShadowOffset_px = 1 << 20;

int OffsetPx(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kMaxShadowOffset_px, kMaxShadowOffset_px)); }

// The cell height of the label's face at a size in points (96 dots per inch).
int CellHeightForPoints(const LabelFont& f, int points) {
    // 96 / 72 turns points into an em in pixels, so 12 points gives 16 px.
    const int em_px = std::clamp(RoundInt(points * 96.0 / 72.0), 1, kMaxLabelFontHeight_px);
    QFont font = MakeLabelFont(f.Name, em_px, f.Style, false);
    // MakeLabelFont treats its height as a cell height and scales it. Setting the pixel size again
    // makes em_px the em itself before measuring.
    font.setPixelSize(em_px);
    const QFontMetricsF metrics(font);
    // The cell is ascent plus descent. For a face whose cell is 1.2 em, 12 points gives 19 px
    // (19.2 rounded).
    return std::clamp(RoundInt(metrics.ascent() + metrics.descent()), 1, kMaxLabelFontHeight_px);
}

// Only 1 sets the bit; any other value clears it. Style 5 with italic 1 becomes 7, and bold 0 then
// gives 6.
void SetStyleBit(TFontObject& l, int bit, int64_t on) { l.cFont.Style = on == 1 ? (l.cFont.Style | bit) : (l.cFont.Style & ~bit); }

// Font size and height.
void Size(LabelUpdate& u, const LabelKeyArg& a) {
    TFontObject& l = u.label;
    // The value, at least 1, goes through the overlay's FontPixels, and that result is taken as
    // points for the cell height. drawHeight follows the new height.
    l.cFont.Size = u.form.FontPixels(std::max(a.dec, 1.0));
    l.cFont.Height = CellHeightForPoints(l.cFont, l.cFont.Size);
    l.drawHeight = l.cFont.Height;
}
void FontHeight(LabelUpdate& u, const LabelKeyArg& a) {
    // Sets the cell height directly (at least 2) and leaves Size as it was.
    u.label.cFont.Height = u.form.FontPixels(std::max(a.dec, 2.0));
    u.label.drawHeight = u.label.cFont.Height;
}
void XPos(LabelUpdate& u, const LabelKeyArg& a) { u.label.Xpos = a.dec; }
void YPos(LabelUpdate& u, const LabelKeyArg& a) { u.label.YPos = a.dec; }
void FontName(LabelUpdate& u, const LabelKeyArg& a) { u.label.cFont.Name = a.text; }
void Colour(LabelUpdate& u, const LabelKeyArg& a) { u.label.cFont.Color = static_cast<uint32_t>(a.i); }
void XAlign(LabelUpdate& u, const LabelKeyArg& a) { u.label.xAlign = ClampInt(a.i); }
void YAlign(LabelUpdate& u, const LabelKeyArg& a) { u.label.YAlign = ClampInt(a.i); }
void PageNum(LabelUpdate& u, const LabelKeyArg& a) { u.label.cPageNum = ClampInt(a.i); }
void Quality(LabelUpdate& u, const LabelKeyArg& a) { u.label.cFont.Quality = ClampInt(a.i); }

// The angle comes in tenths of a degree, anticlockwise; it is kept clockwise in 0..359.
void Rotate(LabelUpdate& u, const LabelKeyArg& a) {
    TFontObject& l = u.label;
    // Tenths become degrees, turned clockwise. The double modulo keeps negatives in range: 900
    // gives 270, -450 gives 45 and 4500 gives 270.
    const int64_t turned = 360 - RoundInt(static_cast<double>(ClampInt(a.i)) / 10.0);
    l.curRotate = static_cast<int>(((turned % 360) + 360) % 360);
    // With no rotation (for example 0 or 3600), the drawn size returns to the set size and the
    // rotation margins are cleared.
    if (l.curRotate == 0) {
        l.drawWidth = l.defWidth;
        l.drawHeight = l.defHeight;
        l.marginRotX = 0;
        l.marginRotY = 0;
    }
}
void Alpha(LabelUpdate& u, const LabelKeyArg& a) {
    // Values outside 0..255 are ignored, not clamped, so 300 leaves the alpha as it was.
    if (a.i >= 0 && a.i <= 255) u.label.curAlpha = static_cast<uint8_t>(a.i);
}

// Picture size in percent of the frame.
void Width(LabelUpdate& u, const LabelKeyArg& a) {
    // At least 4%: width 25 on an 800 px frame gives 200 px, stored as both the set and the drawn
    // width.
    u.label.defWidth = u.label.drawWidth = RoundInt(std::max(a.dec, 4.0) / 100.0 * u.form.formwidth);
}
void Height(LabelUpdate& u, const LabelKeyArg& a) {
    TFontObject& l = u.label;
    l.defHeight = l.drawHeight = RoundInt(std::max(a.dec, 4.0) / 100.0 * u.form.formheight);
    // Only on the first height key, the picture shrinks to the new box when it is larger in both
    // dimensions. Width comes earlier in the table, so its drawWidth is already set.
    if (l.initRescale && l.curImage->Width() > l.drawWidth && l.curImage->Height() > l.drawHeight)
        l.curImage->setsize(l.drawWidth, l.drawHeight);
    l.initRescale = false;
}

// Text shrinks to fit these (see UpdatePos).
void AutoWidth(LabelUpdate& u, const LabelKeyArg& a) {
    // At least 10%: 50 on a 1024 px frame gives 512. The reset zoom factor can still be set by a
    // zoom key in the same text, since zoom comes later.
    u.label.autoSizeW = RoundInt(std::max(a.dec, 10.0) / 100.0 * u.form.formwidth);
    u.label.cZoomFactor = 0;
}
void AutoHeight(LabelUpdate& u, const LabelKeyArg& a) {
    u.label.autoSizeH = RoundInt(std::max(a.dec, 10.0) / 100.0 * u.form.formheight);
    u.label.cZoomFactor = 0;
}
void Zoom(LabelUpdate& u, const LabelKeyArg& a) {
    TFontObject& l = u.label;
    if (l.isImage) {
        // For pictures, the size is a percent of the set size, so 150 on 200 x 100 gives 300 x
        // 150.
        l.drawWidth = RoundInt(a.dec / 100.0 * l.defWidth);
        l.drawHeight = RoundInt(a.dec / 100.0 * l.defHeight);
    } else {
        // For text, it is the extra pixels over the cell height, so 150 on a 20 px cell gives 10.
        l.cZoomFactor = RoundInt(a.dec / 100.0 * l.cFont.Height) - l.cFont.Height;
    }
}
void TextSmoothing(LabelUpdate& u, const LabelKeyArg& a) { u.label.curAA = ClampInt(a.i); }

// Shadow offsets in percent of the drawn height, or in pixels.
void XOffset(LabelUpdate& u, const LabelKeyArg& a) { u.label.Shadow_xOffset = OffsetPx(RoundInt(a.dec / 100.0 * u.label.drawHeight)); }
// This is a percent of drawHeight as the size keys earlier in the table left it: 10 on a 30 px
// label gives 3 px.
void YOffset(LabelUpdate& u, const LabelKeyArg& a) { u.label.Shadow_yOffset = OffsetPx(RoundInt(a.dec / 100.0 * u.label.drawHeight)); }
void XOffPix(LabelUpdate& u, const LabelKeyArg& a) { u.label.Shadow_xOffset = OffsetPx(a.i); }
void YOffPix(LabelUpdate& u, const LabelKeyArg& a) { u.label.Shadow_yOffset = OffsetPx(a.i); }
void V2(LabelUpdate& u, const LabelKeyArg&) { u.label.v2 = true; }
void Bold(LabelUpdate& u, const LabelKeyArg& a) { SetStyleBit(u.label, kFontBold, a.i); }
void Italic(LabelUpdate& u, const LabelKeyArg& a) { SetStyleBit(u.label, kFontItalic, a.i); }
void Underline(LabelUpdate& u, const LabelKeyArg& a) { SetStyleBit(u.label, kFontUnderline, a.i); }
// It comes after bold, italic and underline, so it clears them even when they are set in the same
// text.
void Normal(LabelUpdate& u, const LabelKeyArg&) { u.label.cFont.Style = 0; }
void ShadowColour(LabelUpdate& u, const LabelKeyArg& a) { u.label.shadowcolor = static_cast<uint32_t>(a.i); }
void ShadowType(LabelUpdate& u, const LabelKeyArg& a) { u.label.ShadowType = ClampInt(a.i); }

// The statistics bar belongs to the whole overlay.
void ShowStats(LabelUpdate& u, const LabelKeyArg& a) {
    TtextForm& f = u.form;
    // Also resets the overlay's counters. Only 1 turns the bar on.
    f.cMsgCount = f.cLast3 = f.cMsgMax = f.cMsgRedraws = f.cCache = 0;
    f.showStats = a.i == 1;
}
// 0 turns the shadow off; any other value gives type 1.
void ShadowState(LabelUpdate& u, const LabelKeyArg& a) { u.label.ShadowType = a.i == 0 ? 0 : 1; }
// 1 is the outline; another value replaces the type unless a drop shadow is on.
void Outline(LabelUpdate& u, const LabelKeyArg& a) {
    // Example: with type 1, outline 3 leaves 1; with type 2, outline 0 gives 0.
    if (a.i == 1)
        u.label.ShadowType = 2;
    else if (u.label.ShadowType != 1)
        u.label.ShadowType = ClampInt(a.i);
}
void GradientColour(LabelUpdate& u, const LabelKeyArg& a) { u.label.GradientCol = static_cast<uint32_t>(a.i); }
void GradientState(LabelUpdate& u, const LabelKeyArg& a) { u.label.gradientMode = ClampInt(a.i); }
void GreyScale(LabelUpdate& u, const LabelKeyArg& a) { u.label.isGrayScale = a.i == 1; }
void Filter(LabelUpdate& u, const LabelKeyArg& a) {
    // Any positive value switches filtering on. filtermode keeps the value even when it is 0 or
    // negative.
    u.label.isFilterMode = a.i > 0;
    u.label.filtermode = ClampInt(a.i);
}
void DoDefault(LabelUpdate& u, const LabelKeyArg& a) { u.label.dodefault = a.i == 1; }

using K = LabelKeyKind;
using S = LabelKeyScope;
// Applied in table order, so later keys win. shadowq uses the same function as shadowtype and,
// coming after shadowstate and outline, overrides them.
constexpr std::array kRules{
    LabelKeyRule{"size", K::Dec, S::Any, Size},
    LabelKeyRule{"fonth", K::Dec, S::Any, FontHeight},
    LabelKeyRule{"xpos", K::Dec, S::Any, XPos},
    LabelKeyRule{"ypos", K::Dec, S::Any, YPos},
    LabelKeyRule{"fname", K::Text, S::Any, FontName},
    LabelKeyRule{"color", K::Int, S::Any, Colour},
    LabelKeyRule{"xalign", K::Int, S::Any, XAlign},
    LabelKeyRule{"yalign", K::Int, S::Any, YAlign},
    LabelKeyRule{"pagenum", K::Int, S::Any, PageNum},
    LabelKeyRule{"quality", K::Int, S::Any, Quality},
    LabelKeyRule{"rotate", K::Int, S::Any, Rotate},
    LabelKeyRule{"alpha", K::Int, S::Any, Alpha},
    LabelKeyRule{"width", K::Dec, S::Picture, Width},
    LabelKeyRule{"height", K::Dec, S::Picture, Height},
    LabelKeyRule{"autow", K::Dec, S::Any, AutoWidth},
    LabelKeyRule{"autoh", K::Dec, S::Any, AutoHeight},
    LabelKeyRule{"zoom", K::Dec, S::Any, Zoom},
    LabelKeyRule{"qual", K::Int, S::Any, TextSmoothing},
    LabelKeyRule{"xoffset", K::Dec, S::Any, XOffset},
    LabelKeyRule{"yoffset", K::Dec, S::Any, YOffset},
    LabelKeyRule{"xoffpix", K::Int, S::Any, XOffPix},
    LabelKeyRule{"yoffpix", K::Int, S::Any, YOffPix},
    LabelKeyRule{"v2", K::Flag, S::Any, V2},
    LabelKeyRule{"bold", K::Int, S::Any, Bold},
    LabelKeyRule{"italic", K::Int, S::Any, Italic},
    LabelKeyRule{"underline", K::Int, S::Any, Underline},
    LabelKeyRule{"normal", K::Flag, S::Any, Normal},
    LabelKeyRule{"shadowcolor", K::Int, S::Any, ShadowColour},
    LabelKeyRule{"shadowtype", K::Int, S::Any, ShadowType},
    LabelKeyRule{"showstats", K::Int, S::Any, ShowStats},
    LabelKeyRule{"shadowstate", K::Int, S::Any, ShadowState},
    LabelKeyRule{"outline", K::Int, S::Any, Outline},
    LabelKeyRule{"shadowq", K::Int, S::Any, ShadowType},
    LabelKeyRule{"gradcolor", K::Int, S::Any, GradientColour},
    LabelKeyRule{"gradstate", K::Int, S::Any, GradientState},
    LabelKeyRule{"grayscale", K::Int, S::Any, GreyScale},
    LabelKeyRule{"filter", K::Int, S::Any, Filter},
    LabelKeyRule{"dodefault", K::Int, S::Any, DoDefault},
};

}  // namespace

std::span<const LabelKeyRule> TextKeyRules() { return kRules; }

}  // namespace zindo::overlay
