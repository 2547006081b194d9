/*
 * Keeps a frame picture in a QImage and draws all of it, or its top-left part, stretched into a
 * painter. The constructor or Sharing fixes the pixel memory once. FWidth and FHeight can change
 * later without touching it, while drawing and GetScanLine use only FPixelWidth and FPixelHeight.
 * Every draw goes through DrawCommon: at full opacity it copies either FBits or the outside VLC
 * frame through a view that ignores alpha, and below full opacity it blends FImage, so the VLC
 * pair first copies the outside frame into FBits.
 */
#include "video/fast_bitmap.h"

#include <QPainter>
#include <cstring>
#include <limits>

namespace zindo::video {

namespace {

// Only 32 and 24 bits have a format; any other count yields Format_Invalid, which the constructor
// turns into an error.
QImage::Format FormatForBits(uint16_t bits) {
    switch (bits) {
        case 32: return QImage::Format_ARGB32;  // B, G, R, A bytes: 0xAARRGGBB pixels
        case 24: return QImage::Format_BGR888;
        default: return QImage::Format_Invalid;
    }
}

// The view of the pixels used for opaque copies: alpha is not looked at.
QImage::Format OpaqueFormatFor(QImage::Format f) {
    // Formats other than ARGB32, such as BGR888, have no alpha to ignore and are used as they are.
    return f == QImage::Format_ARGB32 ? QImage::Format_RGB32 : f;
}

}  // namespace

TFastBitmap::TFastBitmap(int x, int y, uint16_t pBits) {
    FWidth = x;
    FHeight = y;
    // This is set before the empty check, so the pixel-less bitmap that Sharing starts from still
    // reports 4 bytes per pixel.
    FBytesPerPixel = static_cast<uint8_t>(pBits / 8);
    // Zero sizes return before the bit count is checked, so (0, 480, 16) gives an empty bitmap.
    // (640, 480, 16) raises an unsupported-bit-count error, and (-1, 480, 32) raises an
    // invalid-size error.
    if (x == 0 || y == 0 || pBits == 0) return;
    const QImage::Format format = FormatForBits(pBits);
    if (format == QImage::Format_Invalid)
        throw EFastBitmapError("Unsupported bit count " + std::to_string(pBits));
    if (x < 0 || y < 0) throw EFastBitmapError("Invalid bitmap size");
    // The product is computed in 64 bits. Example: 32768 x 16384 x 4 = 2^31 bytes, one more than
    // the int32 maximum, so it is refused.
    if (static_cast<int64_t>(x) * y * FBytesPerPixel > std::numeric_limits<int32_t>::max())
        throw EFastBitmapError("Error getting bits of DIB section");
    FImage = QImage(x, y, format);
    if (FImage.isNull()) throw EFastBitmapError("Error getting bits of DIB section");
    // At 32 bits every pixel starts as transparent black.
    FImage.fill(0);
    FBits = FImage.bits();
    FPixelWidth = x;
    FPixelHeight = y;
    FSMode = COLORONCOLOR;
    FnoStretch = false;
    DrawTransparent = false;
}

std::unique_ptr<TFastBitmap> TFastBitmap::Sharing(uint8_t* bits, int x, int y, void (*release)(void*), void* info) {
    auto bmp = std::make_unique<TFastBitmap>(0, 0, 32);
    // Release still runs at once here, because no QImage will take the bits over; the returned
    // bitmap has no pixels.
    if (!bits || x <= 0 || y <= 0) {
        if (release) release(info);
        return bmp;
    }
    bmp->FWidth = bmp->FPixelWidth = x;
    bmp->FHeight = bmp->FPixelHeight = y;
    // The QImage does not copy the bits; Qt calls release(info) once the last QImage sharing them
    // is destroyed, including copies taken from Image().
    bmp->FImage = QImage(bits, x, y, x * 4, QImage::Format_ARGB32, release, info);
    bmp->FBits = bits;
    bmp->FShares = true;
    return bmp;
}

uint8_t* TFastBitmap::GetScanLine(int Row) const {
    if (!FBits || Row < 0 || Row >= FPixelHeight) return nullptr;
    // Row 0 is the last row in memory. At a height of 480, Row 0 starts 479 * bytesPerLine bytes
    // in and Row 479 starts at the beginning.
    return FBits + static_cast<size_t>(FPixelHeight - Row - 1) * FImage.bytesPerLine();
}

void TFastBitmap::DrawCommon(QPainter& canvas, const QRect& dRect, int ClipX, int ClipY, int cAlpha,
                             Source opaqueSource, int stretchMode) const {
    if (!FBits) return;
    // ClipX columns come off the right and ClipY rows off the bottom. Example: 640 x 480 with
    // ClipX 16 and ClipY 8 draws the top-left 624 x 472 part.
    const QRect srcRect(0, 0, FPixelWidth - ClipX, FPixelHeight - ClipY);
    if (srcRect.width() <= 0 || srcRect.height() <= 0 || dRect.isEmpty()) return;

    // save and restore keep this call's composition mode, opacity and smoothing out of the
    // caller's later drawing.
    canvas.save();
    // A negative mode keeps the painter's current smoothing; any other mode smooths only for
    // HALFTONE.
    if (stretchMode >= 0) canvas.setRenderHint(QPainter::SmoothPixmapTransform, stretchMode == HALFTONE);
    if (cAlpha >= 255) {
        // Straight copy of the colours.
        const uint8_t* src = opaqueSource == Source::Vlc ? fVLCFrame : FBits;
        if (src) {
            // The view reuses FImage's stride, so the VLC frame must have the same layout. The
            // RGB32 view makes Source composition write opaque pixels whatever the alpha bytes
            // hold.
            const QImage view(src, FPixelWidth, FPixelHeight, FImage.bytesPerLine(), OpaqueFormatFor(FImage.format()));
            canvas.setCompositionMode(QPainter::CompositionMode_Source);
            canvas.drawImage(dRect, view, srcRect);
        }
    } else {
        // Source-over with constant opacity and the pixels' own alpha.
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        canvas.setOpacity(cAlpha <= 0 ? 0.0 : cAlpha / 255.0);
        // Blending always reads FImage, never the outside frame.
        canvas.drawImage(dRect, FImage, srcRect);
    }
    canvas.restore();
}

void TFastBitmap::Draw(QPainter& canvas, const QRect& rect) const {
    DrawCommon(canvas, rect, 0, 0, 255, Source::Bits, FSMode);
}

void TFastBitmap::DrawTOFrame(QPainter& canvas, const QRect& dRect, int ClipX, int ClipY, int cAlpha) const {
    DrawCommon(canvas, dRect, ClipX, ClipY, cAlpha, Source::Bits, FnoStretch ? -1 : FSMode);
}

void TFastBitmap::DrawBitsFrameDC(QPaintDevice* target, const QRect& dRect, int ClipX, int ClipY, int cAlpha) const {
    if (!target) return;
    QPainter canvas(target);
    DrawTOFrame(canvas, dRect, ClipX, ClipY, cAlpha);
}

void TFastBitmap::CopyVlcIntoBits() {
    // This copies FImage's whole byte size, so the outside frame must hold at least that many
    // bytes.
    if (fVLCFrame && FBits) std::memcpy(FBits, fVLCFrame, static_cast<size_t>(FImage.sizeInBytes()));
}

void TFastBitmap::DrawVLCFrame(QPainter& canvas, const QRect& dRect, int ClipX, int ClipY, int cAlpha) {
    if (!fVLCFrame) return;
    // Below full opacity DrawCommon blends FBits, so the outside frame is copied there first; at
    // 255 it is read directly with no copy.
    if (cAlpha < 255) CopyVlcIntoBits();
    DrawCommon(canvas, dRect, ClipX, ClipY, cAlpha, Source::Vlc, FnoStretch ? -1 : FSMode);
}

void TFastBitmap::DrawVLCFrameDC(QPaintDevice* target, const QRect& dRect, int ClipX, int ClipY, int cAlpha) {
    if (!target || !fVLCFrame) return;
    if (cAlpha < 255) CopyVlcIntoBits();
    QPainter canvas(target);
    DrawCommon(canvas, dRect, ClipX, ClipY, cAlpha, Source::Vlc, FnoStretch ? WHITEONBLACK : FSMode);
}

}  // namespace zindo::video
