// Property keys for a label's font, position, size, shadow and look, in the order they apply.
// Percent values are of the overlay frame: F its width, H its height.
#include <QFontMetricsF>
#include <algorithm>
#include <array>

#include "overlay/game_fonts.h"
#include "overlay/label_keys.h"
#include "overlay/text_form.h"

namespace zindo {

namespace {

constexpr int kMaxShadowOffset_px = 1 << 20;

int OffsetPx(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kMaxShadowOffset_px, kMaxShadowOffset_px)); }

// The cell height of the label's face at a size in points (96 dots per inch).
int CellHeightForPoints(const TLabelFont& f, int points) {
    const int em_px = std::clamp(RoundInt(points * 96.0 / 72.0), 1, kMaxLabelFontHeight_px);
    QFont font = MakeLabelFont(f.Name, em_px, f.Style, false);
    font.setPixelSize(em_px);
    const QFontMetricsF metrics(font);
    return std::clamp(RoundInt(metrics.ascent() + metrics.descent()), 1, kMaxLabelFontHeight_px);
}

void SetStyleBit(TFontObject& l, int bit, int64_t on) { l.cFont.Style = on == 1 ? (l.cFont.Style | bit) : (l.cFont.Style & ~bit); }

// Font size and height.
void Size(TLabelUpdate& u, const TKeyArg& a) {
    TFontObject& l = u.label;
    l.cFont.Size = u.form.FontPixels(std::max(a.dec, 1.0));
    l.cFont.Height = CellHeightForPoints(l.cFont, l.cFont.Size);
    l.drawHeight = l.cFont.Height;
}
void FontHeight(TLabelUpdate& u, const TKeyArg& a) {
    u.label.cFont.Height = u.form.FontPixels(std::max(a.dec, 2.0));
    u.label.drawHeight = u.label.cFont.Height;
}
void XPos(TLabelUpdate& u, const TKeyArg& a) { u.label.Xpos = a.dec; }
void YPos(TLabelUpdate& u, const TKeyArg& a) { u.label.YPos = a.dec; }
void FontName(TLabelUpdate& u, const TKeyArg& a) { u.label.cFont.Name = a.text; }
void Colour(TLabelUpdate& u, const TKeyArg& a) { u.label.cFont.Color = static_cast<uint32_t>(a.i); }
void XAlign(TLabelUpdate& u, const TKeyArg& a) { u.label.xAlign = ClampInt(a.i); }
void YAlign(TLabelUpdate& u, const TKeyArg& a) { u.label.YAlign = ClampInt(a.i); }
void PageNum(TLabelUpdate& u, const TKeyArg& a) { u.label.cPageNum = ClampInt(a.i); }
void Quality(TLabelUpdate& u, const TKeyArg& a) { u.label.cFont.Quality = ClampInt(a.i); }

// The angle comes in tenths of a degree, anticlockwise; it is kept clockwise in 0..359.
void Rotate(TLabelUpdate& u, const TKeyArg& a) {
    TFontObject& l = u.label;
    const int64_t turned = 360 - RoundInt(static_cast<double>(ClampInt(a.i)) / 10.0);
    l.curRotate = static_cast<int>(((turned % 360) + 360) % 360);
    if (l.curRotate == 0) {
        l.drawWidth = l.defWidth;
        l.drawHeight = l.defHeight;
        l.marginRotX = 0;
        l.marginRotY = 0;
    }
}
void Alpha(TLabelUpdate& u, const TKeyArg& a) {
    if (a.i >= 0 && a.i <= 255) u.label.curAlpha = static_cast<uint8_t>(a.i);
}

// Picture size in percent of the frame.
void Width(TLabelUpdate& u, const TKeyArg& a) {
    u.label.defWidth = u.label.drawWidth = RoundInt(std::max(a.dec, 4.0) / 100.0 * u.form.formwidth);
}
void Height(TLabelUpdate& u, const TKeyArg& a) {
    TFontObject& l = u.label;
    l.defHeight = l.drawHeight = RoundInt(std::max(a.dec, 4.0) / 100.0 * u.form.formheight);
    if (l.initRescale && l.curImage->Width() > l.drawWidth && l.curImage->Height() > l.drawHeight)
        l.curImage->setsize(l.drawWidth, l.drawHeight);
    l.initRescale = false;
}

// Text shrinks to fit these (see UpdatePos).
void AutoWidth(TLabelUpdate& u, const TKeyArg& a) {
    u.label.autoSizeW = RoundInt(std::max(a.dec, 10.0) / 100.0 * u.form.formwidth);
    u.label.cZoomFactor = 0;
}
void AutoHeight(TLabelUpdate& u, const TKeyArg& a) {
    u.label.autoSizeH = RoundInt(std::max(a.dec, 10.0) / 100.0 * u.form.formheight);
    u.label.cZoomFactor = 0;
}
void Zoom(TLabelUpdate& u, const TKeyArg& a) {
    TFontObject& l = u.label;
    if (l.isImage) {
        l.drawWidth = RoundInt(a.dec / 100.0 * l.defWidth);
        l.drawHeight = RoundInt(a.dec / 100.0 * l.defHeight);
    } else {
        l.cZoomFactor = RoundInt(a.dec / 100.0 * l.cFont.Height) - l.cFont.Height;
    }
}
void TextSmoothing(TLabelUpdate& u, const TKeyArg& a) { u.label.curAA = ClampInt(a.i); }

// Shadow offsets in percent of the drawn height, or in pixels.
void XOffset(TLabelUpdate& u, const TKeyArg& a) { u.label.Shadow_xOffset = OffsetPx(RoundInt(a.dec / 100.0 * u.label.drawHeight)); }
void YOffset(TLabelUpdate& u, const TKeyArg& a) { u.label.Shadow_yOffset = OffsetPx(RoundInt(a.dec / 100.0 * u.label.drawHeight)); }
void XOffPix(TLabelUpdate& u, const TKeyArg& a) { u.label.Shadow_xOffset = OffsetPx(a.i); }
void YOffPix(TLabelUpdate& u, const TKeyArg& a) { u.label.Shadow_yOffset = OffsetPx(a.i); }
void V2(TLabelUpdate& u, const TKeyArg&) { u.label.v2 = true; }
void Bold(TLabelUpdate& u, const TKeyArg& a) { SetStyleBit(u.label, kFontBold, a.i); }
void Italic(TLabelUpdate& u, const TKeyArg& a) { SetStyleBit(u.label, kFontItalic, a.i); }
void Underline(TLabelUpdate& u, const TKeyArg& a) { SetStyleBit(u.label, kFontUnderline, a.i); }
void Normal(TLabelUpdate& u, const TKeyArg&) { u.label.cFont.Style = 0; }
void ShadowColour(TLabelUpdate& u, const TKeyArg& a) { u.label.shadowcolor = static_cast<uint32_t>(a.i); }
void ShadowType(TLabelUpdate& u, const TKeyArg& a) { u.label.ShadowType = ClampInt(a.i); }

// The statistics bar belongs to the whole overlay.
void ShowStats(TLabelUpdate& u, const TKeyArg& a) {
    TtextForm& f = u.form;
    f.cMsgCount = f.cLast3 = f.cMsgMax = f.cMsgRedraws = f.cCache = 0;
    f.showStats = a.i == 1;
}
void ShadowState(TLabelUpdate& u, const TKeyArg& a) { u.label.ShadowType = a.i == 0 ? 0 : 1; }
// 1 is the outline; another value replaces the type unless a drop shadow is on.
void Outline(TLabelUpdate& u, const TKeyArg& a) {
    if (a.i == 1)
        u.label.ShadowType = 2;
    else if (u.label.ShadowType != 1)
        u.label.ShadowType = ClampInt(a.i);
}
void GradientColour(TLabelUpdate& u, const TKeyArg& a) { u.label.GradientCol = static_cast<uint32_t>(a.i); }
void GradientState(TLabelUpdate& u, const TKeyArg& a) { u.label.gradientMode = ClampInt(a.i); }
void GreyScale(TLabelUpdate& u, const TKeyArg& a) { u.label.isGrayScale = a.i == 1; }
void Filter(TLabelUpdate& u, const TKeyArg& a) {
    u.label.isFilterMode = a.i > 0;
    u.label.filtermode = ClampInt(a.i);
}
void DoDefault(TLabelUpdate& u, const TKeyArg& a) { u.label.dodefault = a.i == 1; }

using K = TKeyKind;
using S = TKeyScope;
constexpr std::array kRules{
    TKeyRule{"size", K::Dec, S::Any, Size},
    TKeyRule{"fonth", K::Dec, S::Any, FontHeight},
    TKeyRule{"xpos", K::Dec, S::Any, XPos},
    TKeyRule{"ypos", K::Dec, S::Any, YPos},
    TKeyRule{"fname", K::Text, S::Any, FontName},
    TKeyRule{"color", K::Int, S::Any, Colour},
    TKeyRule{"xalign", K::Int, S::Any, XAlign},
    TKeyRule{"yalign", K::Int, S::Any, YAlign},
    TKeyRule{"pagenum", K::Int, S::Any, PageNum},
    TKeyRule{"quality", K::Int, S::Any, Quality},
    TKeyRule{"rotate", K::Int, S::Any, Rotate},
    TKeyRule{"alpha", K::Int, S::Any, Alpha},
    TKeyRule{"width", K::Dec, S::Picture, Width},
    TKeyRule{"height", K::Dec, S::Picture, Height},
    TKeyRule{"autow", K::Dec, S::Any, AutoWidth},
    TKeyRule{"autoh", K::Dec, S::Any, AutoHeight},
    TKeyRule{"zoom", K::Dec, S::Any, Zoom},
    TKeyRule{"qual", K::Int, S::Any, TextSmoothing},
    TKeyRule{"xoffset", K::Dec, S::Any, XOffset},
    TKeyRule{"yoffset", K::Dec, S::Any, YOffset},
    TKeyRule{"xoffpix", K::Int, S::Any, XOffPix},
    TKeyRule{"yoffpix", K::Int, S::Any, YOffPix},
    TKeyRule{"v2", K::Flag, S::Any, V2},
    TKeyRule{"bold", K::Int, S::Any, Bold},
    TKeyRule{"italic", K::Int, S::Any, Italic},
    TKeyRule{"underline", K::Int, S::Any, Underline},
    TKeyRule{"normal", K::Flag, S::Any, Normal},
    TKeyRule{"shadowcolor", K::Int, S::Any, ShadowColour},
    TKeyRule{"shadowtype", K::Int, S::Any, ShadowType},
    TKeyRule{"showstats", K::Int, S::Any, ShowStats},
    TKeyRule{"shadowstate", K::Int, S::Any, ShadowState},
    TKeyRule{"outline", K::Int, S::Any, Outline},
    TKeyRule{"shadowq", K::Int, S::Any, ShadowType},
    TKeyRule{"gradcolor", K::Int, S::Any, GradientColour},
    TKeyRule{"gradstate", K::Int, S::Any, GradientState},
    TKeyRule{"grayscale", K::Int, S::Any, GreyScale},
    TKeyRule{"filter", K::Int, S::Any, Filter},
    TKeyRule{"dodefault", K::Int, S::Any, DoDefault},
};

}  // namespace

std::span<const TKeyRule> TextKeyRules() { return kRules; }

}  // namespace zindo
