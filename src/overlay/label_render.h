// The label renderer: colour conversion, text drawn at 2^n supersampling and block-averaged into
// a mask, drop shadow / outline / thick outline / glow stamps, the vertical gradient, the six
// pixel filters, rotation about the centre, and drawing text and picture labels (with their
// caches) into an overlay frame. Pure functions except the Draw* ones, which update the label's
// caches and layout. GUI thread only (QPainter with fonts); text large enough to be drawn as
// outlines is drawn in a task of Qt's global thread pool while the calling thread waits.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "overlay/text_mask_cache.h"

class QPainter;
class QFont;

namespace zindo::overlay {

class TFontObject;
class TtextForm;

// COLORREF 0x00BBGGRR to opaque 0xFFRRGGBB.
constexpr uint32_t ColorRefToArgb(uint32_t colorref) {
    return 0xFF000000u | ((colorref & 0xFFu) << 16) | (colorref & 0xFF00u) | ((colorref >> 16) & 0xFFu);
}

// Rendered bitmaps are refused (nothing drawn, logged once per label) above this side or area.
constexpr int kMaxLabelBitmapSide_px = 8192;
constexpr int64_t kMaxLabelBitmapPixels = 64LL * 1000 * 1000;

// The extent of a label text (carriage returns break lines, tabs expand) in that font.
QSize MeasureLabelText(const QFont& font, const QString& text, int xAlign);

struct TextStyle {
    QString face;
    int height_px = 16;  // cell height
    int style = 0;       // bold 1, italic 2, underline 4
};

// Renders Text into a new premultiplied 32-bit bitmap with the shadow type's stamps (colours
// 0xAARRGGBB), smoothing level AALevel (-1..4; 2^n supersampling, 0 above 300 px), alignment
// fAlign (0 left, 1 centre, 2 right) and rotation FAngle degrees clockwise. With shadow types
// other than 0 and 1-without-angle the text lies at (2|x|, 2|y|). Null when the bitmap would be
// above the limits.
QImage zndRenderText(const QString& Text, const TextStyle& font, uint32_t Color, uint32_t ShadowCol, int xoffset,
                     int yoffset, int shadowType, int AALevel, int fAlign, int FAngle);
// The same, taking the text's mask (and its shadow coverage) from the cache when it holds them
// and keeping them there otherwise; the pixels are those of the uncached render.
QImage zndRenderText(const QString& Text, const TextStyle& font, uint32_t Color, uint32_t ShadowCol, int xoffset,
                     int yoffset, int shadowType, int AALevel, int fAlign, int FAngle, TextMaskCache* cache);

// Vertical gradient from row Floor((h - 1) * (mode - 1) / 100) down to the last row, from
// colour to gradient colour (COLORREF values); every drawn pixel keeps its alpha.
void ApplyTextGradient(QImage& bitmap, uint32_t color, uint32_t gradientColor, int mode);
// Filters 1-6: invert colours, invert all four channels, grey keeping alpha, grey from alpha,
// clear, blur (radius 5). Other numbers do nothing.
void ApplyPixelFilter(QImage& bitmap, int fm);
// Turned by degrees clockwise about the centre into a bitmap of the turned bounds (transparent
// around it).
QImage RotateLabelBitmap(const QImage& bitmap, int degrees);

// Filters the label's cache (a picture label gets one made from its picture first; a text
// label only has an existing cache filtered).
void setCacheFilter(TFontObject& label, int fm);

// The mask a text label renders at its next draw (it changed, or has no rendered bitmap yet),
// or nothing when it draws its kept bitmap or is no text label.
std::optional<TextMaskKey> PendingTextMask(const TFontObject& label);
// Renders the masks of these texts that the cache lacks and keeps them there, so that drawing
// their labels finds them: those drawn as outlines all in one task of Qt's global thread pool
// (while this thread waits), instead of one handing over per text, the others here. Same
// pixels as drawing each label by itself.
void PrepareTextMasks(const std::vector<TextMaskKey>& wanted, TextMaskCache& cache);

// Draws one label into the frame painter with the label's alpha after the master alpha,
// re-rendering its cache only when the label changed (its text's mask from the overlay's text
// mask cache when the text was drawn before in that font).
void customRenderText(QPainter& frame, TtextForm& form, TFontObject& label);
void DrawPictureLabel(QPainter& frame, TtextForm& form, TFontObject& label);

}  // namespace zindo::overlay
