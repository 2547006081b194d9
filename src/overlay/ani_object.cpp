/*
 * Animates one overlay label through a private copy. AniStart saves the source's visibility,
 * alpha, color and antialiasing, hides it, copies its drawing fields into the copy, reads the
 * animation from JSON keys, and lets StartType set up the chosen type. Each AniDraw call advances
 * the animation clock and, depending on aniType, moves, resizes, pulses or blinks the copy, or
 * changes alpha, rotation or filter on the source itself. AniEnd puts the saved fields back and
 * marks the form's frame dirty.
 */
#include "overlay/ani_object.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/json.h"
#include "common/rounding.h"
#include "overlay/game_fonts.h"
#include "overlay/label_render.h"
#include "overlay/text_form.h"
#include "overlay/tween.h"

namespace zindo::overlay {

namespace {

// Values are kept within half the int range, so the sum or difference of two clamped values still
// fits in an int.
constexpr int64_t kIntLimit = std::numeric_limits<int>::max() / 2;

int ClampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kIntLimit, kIntLimit)); }
// The double is clamped before rounding, so an infinite or huge value ends at ±kIntLimit instead
// of going out of the int range.
int RoundInt(double v) { return ClampInt(common::RoundHalfEven(std::clamp<double>(v, -kIntLimit, kIntLimit))); }
// A value taken "as a byte": its low eight bits.
uint8_t AsByte(int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFF); }

int64_t Key(const common::JsonValue& json, const char* key, int64_t missing = 0) {
    return json.getInt64(QLatin1String(key)).value_or(missing);
}
// An integer key whose 0 (or absence) means the default.
int64_t KeyOr(const common::JsonValue& json, const char* key, int64_t dflt) {
    const int64_t v = Key(json, key);
    return v != 0 ? v : dflt;
}

}  // namespace

// Format 1 groups thousands with commas and pads with spaces; any other format gives the bare
// decimal number.
QString FormatCountedNumber(int64_t value, int format) {
    if (format != 1) return QString::number(value);
    // Negating as uint64_t gives the magnitude even for the most negative int64_t value.
    QString digits = QString::number(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    // Commas are inserted from the right every three digits: "1234567" becomes "1234,567", then
    // "1,234,567", and the result is " 1,234,567 ".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    if (value < 0) digits.prepend(QLatin1Char('-'));
    // At least two characters wide, padded on the left: a one-digit count keeps its place.
    return QLatin1Char(' ') + digits.rightJustified(2, QLatin1Char(' ')) + QLatin1Char(' ');
}

TAniObject::TAniObject(TtextForm& form) : form_(form) {}

TAniObject::~TAniObject() = default;

// Copies the drawing fields but not Xpos, YPos or fVisible, which AniStart sets itself; setting
// changed makes the copy render afresh.
void TAniObject::CopyFromSource(TFontObject& src) {
    TFontObject& c = *aniLabel;
    c.cFont = src.cFont;
    c.cName = src.cName;
    c.curAlpha = src.curAlpha;
    c.drawX = src.drawX, c.DrawY = src.DrawY, c.drawWidth = src.drawWidth, c.drawHeight = src.drawHeight;
    c.defWidth = src.defWidth, c.defHeight = src.defHeight;
    c.cAlignment = src.cAlignment;
    c.cText = src.cText;
    c.cPageNum = src.cPageNum;
    c.curRotate = src.curRotate, c.marginRotX = src.marginRotX, c.marginRotY = src.marginRotY;
    c.GradientCol = src.GradientCol, c.gradientMode = src.gradientMode;
    c.isGrayScale = src.isGrayScale;
    c.filtermode = src.filtermode, c.isFilterMode = src.isFilterMode;
    c.cZoomFactor = src.cZoomFactor;
    c.HideGifOnStop = src.HideGifOnStop;
    c.ShadowType = src.ShadowType, c.shadowcolor = src.shadowcolor;
    c.Shadow_xOffset = src.Shadow_xOffset, c.Shadow_yOffset = src.Shadow_yOffset;
    c.xAlign = src.xAlign, c.YAlign = src.YAlign;
    c.v2 = src.v2;
    c.lformwidth = src.lformwidth, c.lformheight = src.lformheight;
    c.curAA = src.curAA;
    c.changed = true;
    if (src.isImage && src.curImage) {
        // The copy shows the source's picture without owning it.
        c.curImage = src.curImage;
        c.imageFree = false;
        c.isImage = true;
        c.imgFileName = src.imgFileName;
    } else {
        c.isImage = false;
    }
}

void TAniObject::AniStart(TFontObject& cObj, const common::JsonValue& json) {
    // The copy is created once and reused by later starts.
    if (!aniLabel) aniLabel = std::make_unique<TFontObject>(&form_);
    TFontObject& copy = *aniLabel;
    // The saved fields are taken before the source is hidden or recolored, so AniEnd can put them
    // back.
    backVis = cObj.fVisible;
    AlphaBack = cObj.curAlpha;
    OrigColor = cObj.cFont.Color;
    backAA = cObj.curAA;
    cObj.fVisible = false;  // not SetVisible: a picture keeps animating for the copy
    CopyFromSource(cObj);
    aniStepCounter = 0;
    // Width over height, or 1.0 for a zero height; ApplyHeight keeps images in this ratio, e.g.
    // 200×100 gives 2.0, so a height of 50 means a width of 100.
    aniAspect = copy.drawHeight != 0 ? static_cast<double>(copy.drawWidth) / copy.drawHeight : 1.0;
    copy.fVisible = false;
    LabelBack = &cObj;
    copy.AniCount += 1;
    copy.Xpos = cObj.Xpos;
    copy.YPos = cObj.YPos;
    aniPage = cObj.cPageNum;

    // Types outside the switch cases are accepted and do nothing.
    aniType = static_cast<int>(std::clamp<int64_t>(Key(json, "at"), -1, 1000));
    aLength = Key(json, "len");
    colorBack = static_cast<int>(Key(json, "bc"));
    AlphaAutoFade = Key(json, "af");
    // The new color goes to both copy and source; OrigColor, saved above, gives the source its
    // color back at the end.
    if (json.has(QStringLiteral("fc"))) {
        colorFore = static_cast<uint32_t>(Key(json, "fc"));
        copy.cFont.Color = colorFore;
        cObj.cFont.Color = colorFore;
        cObj.changed = true;
    }
    if (json.has(QStringLiteral("xp"))) {
        copy.Xpos = static_cast<double>(ClampInt(Key(json, "xp")));
        copy.drawX = ClampInt(Key(json, "xp"));
    }
    if (json.has(QStringLiteral("yp"))) {
        copy.YPos = static_cast<double>(ClampInt(Key(json, "yp")));
        copy.DrawY = ClampInt(Key(json, "yp"));
    }
    // The easing length falls back to the animation length when it is 0 or absent.
    aniMoveLength = KeyOr(json, "mlen", aLength);
    StartType(json);
    aniTimeMS = 0;
    aniTimeCount = 0;
}

void TAniObject::StartType(const common::JsonValue& json) {
    TFontObject& copy = *aniLabel;
    TFontObject& src = *LabelBack;
    switch (aniType) {
    case 1: afreq = Key(json, "fq"); break;
    case 2: StartMove(json); break;
    case 3: StartGrow(json); break;
    case 4: StartPulse(json); break;
    case 5:
    case 6:
    case 7:
        // These types work on the source in place: the source is shown again and the copy stays
        // hidden.
        src.fVisible = true;
        copy.fVisible = false;
        xPosStart = ClampInt(Key(json, "astart"));
        xPosEnd = ClampInt(Key(json, "aend"));
        if (aniType == 6) {
            aniZoomSpeed = ClampInt(KeyOr(json, "pspeed", 1));
            tweenType = ClampInt(Key(json, "tt"));
            aniZoomFactor = xPosStart;
        } else if (aniType == 7) {
            // The form's whole-frame alpha starts at the start value's low byte; AniEnd clears
            // blend mode only when the end value is 255.
            form_.myAlphaBlend = AsByte(xPosStart);
            form_.myAlphaBlendMode = true;
        }
        break;
    case 8:
        src.fVisible = true;
        copy.fVisible = false;
        xPosStart = ClampInt(Key(json, "rstart"));
        xPosEnd = ClampInt(Key(json, "rend"));
        aniZoomSpeed = ClampInt(KeyOr(json, "rspeed", 1));
        tweenType = ClampInt(Key(json, "tt"));
        src.curAA = ClampInt(Key(json, "aa", 1));
        aniZoomFactor = copy.curRotate;
        break;
    case 9:
        afreq = Key(json, "fq");
        src.filtermode = ClampInt(Key(json, "fm"));
        copy.fVisible = false;
        src.fVisible = true;
        src.changed = true;
        break;
    case 10:
        copy.fVisible = false;
        afreq = Key(json, "dl");
        break;
    default: break;  // unknown types change nothing and never end by themselves
    }
}

// Resolves the start and end of each axis: -1 lies beyond the left or top edge by both widths (or
// heights), 0 keeps the current place, 1 lies past the right or bottom edge, 2 (end only) is the
// copy's Xpos or YPos, and any other value is a percent of the overlay.
void TAniObject::StartMove(const common::JsonValue& json) {
    TFontObject& copy = *aniLabel;
    const TFontObject& src = *LabelBack;
    const int W = form_.formwidth, H = form_.formheight;
    auto place = [](int64_t v, int current, int own, int other, int extent, bool isEnd, double given) {
        if (v == -1) return ClampInt(-int64_t(other) - own);
        if (v == 0) return current;
        if (v == 1) return ClampInt(int64_t(extent) + other);
        if (v == 2 && isEnd) return RoundInt(given);
        // Percent of the overlay, the product taken in integers.
        const int64_t product = std::clamp<int64_t>(v, -kIntLimit, kIntLimit) * extent;
        // Example: 50 on a 1920-wide overlay gives 96000 / 100 = 960.
        return RoundInt(static_cast<double>(product) / 100.0);
    };
    xPosStart = place(Key(json, "xps"), copy.drawX, copy.drawWidth, src.drawWidth, W, false, 0);
    yPosStart = place(Key(json, "yps"), copy.DrawY, copy.drawHeight, src.drawHeight, H, false, 0);
    xPosEnd = place(Key(json, "xpe"), copy.drawX, copy.drawWidth, src.drawWidth, W, true, copy.Xpos);
    yPosEnd = place(Key(json, "ype"), copy.DrawY, copy.drawHeight, src.drawHeight, H, true, copy.YPos);
    tweenType = ClampInt(Key(json, "tt"));
    copy.drawX = xPosStart;
    copy.DrawY = yPosStart;
}

void TAniObject::StartGrow(const common::JsonValue& json) {
    TFontObject& copy = *aniLabel;
    const TFontObject& src = *LabelBack;
    tweenType = ClampInt(Key(json, "tt"));
    copy.curAA = ClampInt(Key(json, "aa", 1));
    // When "ns" is present the heights are percents of the source's drawn height, otherwise of the
    // overlay height: hstart 10 on a 1080-high overlay gives 108.
    const double base = json.has(QStringLiteral("ns")) ? src.drawHeight : form_.formheight;
    xPosStart = RoundInt(static_cast<double>(Key(json, "hstart")) / 100.0 * base);
    xPosEnd = RoundInt(base * static_cast<double>(Key(json, "hend")) / 100.0);
    copy.cFont.Height = std::clamp(xPosStart, 1, kMaxLabelFontHeight_px);
}

// Pulses the copy's height between hstart and hend percent of the source height; the default step
// is 3 % of that height, e.g. 3 for a height of 100.
void TAniObject::StartPulse(const common::JsonValue& json) {
    TFontObject& copy = *aniLabel;
    const int h = LabelBack->drawHeight;
    xPosStart = RoundInt(h * static_cast<double>(Key(json, "hstart")) / 100.0);
    xPosEnd = RoundInt(h * static_cast<double>(Key(json, "hend")) / 100.0);
    aniZoomFactor = h;
    aniZoomSpeed = ClampInt(KeyOr(json, "pspeed", common::RoundHalfEven(h * 0.03)));
    tweenType = ClampInt(Key(json, "tt"));
    copy.curAA = ClampInt(Key(json, "aa", 1));
    // Counting is on only when "numend" is given; kNumberOff marks it as off.
    if (json.has(QStringLiteral("numend"))) {
        aniChangeNumStart = Key(json, "numstart");
        aniChangeNumEnd = Key(json, "numend");
        aniChangeNumFormat = ClampInt(Key(json, "numformat"));
    } else {
        aniChangeNumStart = kNumberOff;
    }
    // When the source height lies more than one step above the end height, the pulse starts one
    // below the end height instead.
    if (int64_t(xPosEnd) + aniZoomSpeed < h) {
        copy.cFont.Height = std::clamp(xPosEnd - 1, 1, kMaxLabelFontHeight_px);
        aniZoomFactor = xPosEnd - 1;
    }
}

// Progress is a percent of aniMoveLength: t 250 of 1000 gives 25; with a zero length, any t above
// 0 is infinite progress.
int TAniObject::Ease(double a, double b, int64_t t) const {
    double p;
    if (aniMoveLength != 0)
        p = static_cast<double>(t) / static_cast<double>(aniMoveLength) * 100.0;
    else
        p = t > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    const double v = TweenValue(a, b, p, tweenType);
    // Past the curve's domain (no length, or a circ curve beyond 100 %): the end value.
    return std::isfinite(v) ? RoundInt(v) : RoundInt(b);
}

// Each call advances the animation by aniDrawFreq, not by measured time.
void TAniObject::AniDraw() {
    if (ended() || !aniLabel) return;
    aniTimeMS += aniDrawFreq;
    const int64_t t = aniTimeMS;
    TFontObject& copy = *aniLabel;
    bool known = true;
    switch (aniType) {
    case 2: DrawMove(t); break;
    case 3: DrawGrow(t); break;
    case 4: DrawPulse(t); break;
    case 5:
    case 7:
        if (LabelBack) LabelBack->cFont.Color = copy.cFont.Color;
        if (t <= aniMoveLength) {
            // AsByte keeps the low eight bits, so an eased 300 becomes 44.
            const uint8_t value = AsByte(Ease(xPosStart, xPosEnd, t));
            if (aniType == 5 && LabelBack) LabelBack->curAlpha = value;
            if (aniType == 7) form_.myAlphaBlend = value;
        }
        break;
    case 6:
        if (LabelBack) {
            LabelBack->cFont.Color = copy.cFont.Color;
            Bounce();
            LabelBack->curAlpha = AsByte(aniZoomFactor);
        }
        break;
    case 8: DrawRotation(t); break;
    default: known = DrawToggleTypes(t); break;
    }
    if (!known) return;
    // Rotation is ended by DrawRotation instead, once its angle is back near the start.
    if (aniType != 8 && t > aLength) AniEnd();
    // When AlphaAutoFade exceeds 50, the copy fades out over the last AlphaAutoFade of its length:
    // aLength 5000, AlphaAutoFade 1000 and t 4500 give 500 / 1000 × 255 = 127.5 before rounding.
    if (!ended() && AlphaAutoFade > 50 && aLength - t < AlphaAutoFade) {
        const int64_t a = common::RoundHalfEven(static_cast<double>(aLength - t) / static_cast<double>(AlphaAutoFade) * 255.0);
        copy.curAlpha = static_cast<uint8_t>(std::clamp<int64_t>(a, 0, 255));
    }
}

// Blink (1), filter blink (9), delayed show (10); false for unknown types.
bool TAniObject::DrawToggleTypes(int64_t) {
    TFontObject& copy = *aniLabel;
    if (aniType != 1 && aniType != 9 && aniType != 10) return false;
    aniTimeCount += aniDrawFreq;
    // Example: afreq 500 with aniDrawFreq 40 changes state on the 13th call, when the count
    // reaches 520.
    if (aniTimeCount <= afreq) return true;
    if (aniType == 1) {
        copy.fVisible = !copy.fVisible;
        aniTimeCount = 0;
    } else if (aniType == 9 && LabelBack) {
        TFontObject& src = *LabelBack;
        src.isFilterMode = !src.isFilterMode;
        aniTimeCount = 0;
        // Turning the filter on applies it to the source's cache; turning it off only marks the
        // source for a fresh render.
        if (src.isFilterMode)
            setCacheFilter(src, src.filtermode);
        else
            src.changed = true;
    } else if (aniType == 10) {
        copy.fVisible = true;
    }
    return true;
}

// Renders changed text into the copy's cache through customRenderText on a 1×1 scratch image;
// drawX and DrawY are put back afterwards, so rendering leaves the copy where the move put it.
void TAniObject::PrepareCopy() {
    TFontObject& copy = *aniLabel;
    if (!copy.changed || copy.isImage || copy.cText.isEmpty()) return;
    const int x = copy.drawX, y = copy.DrawY;
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    customRenderText(painter, form_, copy);
    copy.drawX = x;
    copy.DrawY = y;
}

void TAniObject::DrawMove(int64_t t) {
    TFontObject& copy = *aniLabel;
    copy.fVisible = true;
    if (t == aniDrawFreq) copy.changed = true;
    // The copy is rendered now: its cache is then blended where the move puts it.
    PrepareCopy();
    if (t <= aniMoveLength) {
        copy.drawX = Ease(xPosStart, xPosEnd, t);
        copy.DrawY = Ease(yPosStart, yPosEnd, t);
    }
}

// Height changes within the threshold are ignored; an image copy also takes its width from
// aniAspect, and the form recomputes the copy's position.
void TAniObject::ApplyHeight(int height, int threshold) {
    TFontObject& copy = *aniLabel;
    if (std::abs(int64_t(height) - copy.cFont.Height) <= threshold) return;
    copy.cFont.Height = std::clamp(height, 1, kMaxLabelFontHeight_px);
    if (copy.isImage) {
        copy.drawHeight = copy.cFont.Height;
        copy.drawWidth = RoundInt(copy.cFont.Height * aniAspect);
    }
    form_.UpdatePos(copy);
    copy.fVisible = true;
    copy.changed = true;
}

void TAniObject::DrawGrow(int64_t t) {
    if (t > aniMoveLength) return;
    aniZoomFactor = std::abs(Ease(xPosStart, xPosEnd, t));
    ApplyHeight(aniZoomFactor, 5);
}

void TAniObject::DrawPulse(int64_t t) {
    TFontObject& copy = *aniLabel;
    aniZoomFactor = ClampInt(int64_t(aniZoomFactor) + aniZoomSpeed);
    // Unlike Bounce, this does not clamp: with an end of 120 and a step of 3, reaching 121
    // reverses the step and the next call gives 118.
    if (aniZoomFactor > xPosEnd || aniZoomFactor < xPosStart) aniZoomSpeed = -aniZoomSpeed;
    if (aniChangeNumStart != kNumberOff) {
        double p = aniMoveLength != 0 ? static_cast<double>(t) / aniMoveLength * 100.0 : 100.0;
        const double v = TweenValue(static_cast<double>(aniChangeNumStart), static_cast<double>(aniChangeNumEnd), p, tweenType);
        // A non-finite or out-of-int64 result shows the end number instead.
        const int64_t n = std::isfinite(v) && std::abs(v) < 9e18 ? common::RoundHalfEven(v) : aniChangeNumEnd;
        const QString text = FormatCountedNumber(n, aniChangeNumFormat);
        // A new number is a new picture of the copy.
        if (text != copy.cText) {
            copy.cText = text;
            copy.changed = true;
        }
    }
    ApplyHeight(aniZoomFactor, 2);
}

// Steps, then clamps at the bounds and reverses: with start 0, end 255 and step 10, 250 becomes
// 260, which is clamped to 255 with a step of -10.
void TAniObject::Bounce() {
    aniZoomFactor = ClampInt(int64_t(aniZoomFactor) + aniZoomSpeed);
    if (aniZoomFactor > xPosEnd) {
        aniZoomSpeed = -aniZoomSpeed;
        aniZoomFactor = xPosEnd;
    } else if (aniZoomFactor < xPosStart) {
        aniZoomSpeed = -aniZoomSpeed;
        aniZoomFactor = xPosStart;
    }
}

// Without a source, the rotation simply ends once t passes aLength.
void TAniObject::DrawRotation(int64_t t) {
    if (!LabelBack) {
        if (t > aLength) AniEnd();
        return;
    }
    TFontObject& copy = *aniLabel;
    TFontObject& src = *LabelBack;
    src.cFont.Color = copy.cFont.Color;
    Bounce();
    if (aniZoomFactor == 0 || aniZoomFactor == 360) aniZoomFactor = 1;
    // Only a change of more than 2 degrees re-renders the source.
    if (std::abs(int64_t(aniZoomFactor) - src.curRotate) > 2) {
        src.curRotate = aniZoomFactor;
        src.changed = true;
    }
    // A swing that never comes back near its start angle snaps back after half as long again.
    if (static_cast<double>(t) > 1.5 * static_cast<double>(aLength) && src.curRotate != copy.curRotate) {
        src.curRotate = copy.curRotate;
        src.changed = true;
    }
    // It ends after aLength only once the angle is within 5 of the start angle.
    if (t > aLength && std::abs(int64_t(src.curRotate) - copy.curRotate) <= 5) AniEnd();
}

// Restores the saved fields on the source and takes its filter state from the copy; a rotation
// also hands back the copy's angle, margins and geometry.
void TAniObject::AniEnd() {
    if (ended()) return;
    TFontObject& copy = *aniLabel;
    if (LabelBack) {
        TFontObject& src = *LabelBack;
        src.fVisible = backVis;
        src.curAlpha = AlphaBack;
        src.cFont.Color = OrigColor;
        src.curAA = backAA;
        src.filtermode = copy.filtermode;
        src.isFilterMode = copy.isFilterMode;
        if (aniType == 8) {
            src.curRotate = copy.curRotate;
            src.marginRotX = copy.marginRotX, src.marginRotY = copy.marginRotY;
            src.drawX = copy.drawX, src.DrawY = copy.DrawY;
            src.drawWidth = copy.drawWidth, src.drawHeight = copy.drawHeight;
        }
        src.changed = true;
    }
    if (aniType == 7 && xPosEnd == 255) form_.myAlphaBlendMode = false;
    copy.AniCount -= 1;
    aniStatus = kEnded;
    form_.MarkFrameDirty();
}

// The pointer is cleared first, so AniEnd restores nothing on the source.
void TAniObject::ForgetSource() {
    LabelBack = nullptr;
    AniEnd();
}

}  // namespace zindo::overlay
