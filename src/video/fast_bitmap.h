// TFastBitmap: the 32-bit frame picture a screen in software drawing keeps for the current video
// frame (and a child screen's frame), drawn into the window with optional constant opacity.
// Owns its pixel memory (rows top to bottom, no padding at 32 bits), or shares a 32-bit picture
// made elsewhere, which it keeps alive through a reference. User-interface thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <stdexcept>

class QPainter;
class QPaintDevice;
class QIODevice;

namespace zindo::video {

// Stretch modes a bitmap can be drawn with (the numbers the settings use).
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;  // nearest pixel
constexpr int HALFTONE = 4;      // smoothed

class EFastBitmapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFastBitmap {
public:
    // x by y pixels at pBits bits per pixel (32 or 24). With any of them zero the bitmap has no
    // pixels. Raises EFastBitmapError for negative or unsupported sizes and when the memory
    // cannot be had ("Error getting bits of DIB section").
    TFastBitmap(int x, int y, uint16_t pBits);
    // A 32-bit bitmap on x by y pixels made elsewhere (rows of x * 4 bytes); release(info) runs
    // when the bitmap no longer uses them. Null (no pixels) when bits is null.
    static std::unique_ptr<TFastBitmap> Sharing(uint8_t* bits, int x, int y, void (*release)(void*), void* info);
    TFastBitmap(const TFastBitmap&) = delete;
    TFastBitmap& operator=(const TFastBitmap&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Store the number only; the pixel memory keeps its size.
    void SetWidth(int width_px) { FWidth = width_px; }
    void SetHeight(int height_px) { FHeight = height_px; }
    bool Empty() const { return false; }  // never empty, even without pixels
    // Streams carry nothing for this picture kind.
    void LoadFromStream(QIODevice*) {}
    void SaveToStream(QIODevice*) const {}
    uint8_t BytesPerPixel() const { return FBytesPerPixel; }

    bool HasPixels() const { return FBits != nullptr; }
    bool Shares() const { return FShares; }  // the pixels were made elsewhere (Sharing)
    uint8_t* bits() const { return FBits; }
    // The pixel memory as an image sharing the bits (null image when there are none).
    const QImage& Image() const { return FImage; }
    int BytesPerLine() const { return FImage.isNull() ? 0 : static_cast<int>(FImage.bytesPerLine()); }

    int SMode() const { return FSMode; }
    void SetSMode(int mode) { FSMode = mode; }
    bool NoStrecth() const { return FnoStretch; }
    void SetNoStrecth(bool value) { FnoStretch = value; }
    const uint8_t* VLCFrame() const { return fVLCFrame; }
    // An outside buffer of the same size and layout, drawn by the DrawVLCFrame pair.
    void SetVLCFrame(const uint8_t* frame) { fVLCFrame = frame; }
    bool DrawTransparent = false;

    // Address of row Row counted from the last row in memory; nullptr outside 0..height-1.
    uint8_t* GetScanLine(int Row) const;

    // The drawing family: the whole picture less ClipX columns on the right and ClipY rows at
    // the bottom, stretched onto dRect; cAlpha 255 or more copies, below it blends with constant
    // opacity cAlpha and the pixels' own alpha.
    void Draw(QPainter& canvas, const QRect& rect) const;
    void DrawTOFrame(QPainter& canvas, const QRect& dRect, int ClipX, int ClipY, int cAlpha) const;
    void DrawBitsFrameDC(QPaintDevice* target, const QRect& dRect, int ClipX, int ClipY, int cAlpha) const;
    void DrawVLCFrame(QPainter& canvas, const QRect& dRect, int ClipX, int ClipY, int cAlpha);
    void DrawVLCFrameDC(QPaintDevice* target, const QRect& dRect, int ClipX, int ClipY, int cAlpha);

private:
    enum class Source { Bits, Vlc };
    void DrawCommon(QPainter& canvas, const QRect& dRect, int ClipX, int ClipY, int cAlpha, Source opaqueSource,
                    int stretchMode) const;
    void CopyVlcIntoBits();

    int FWidth = 0;
    int FHeight = 0;
    int FPixelWidth = 0;   // size of the pixel memory
    int FPixelHeight = 0;
    uint8_t FBytesPerPixel = 0;
    QImage FImage;         // owns the pixel memory
    uint8_t* FBits = nullptr;
    int FSMode = COLORONCOLOR;
    bool FnoStretch = false;
    const uint8_t* fVLCFrame = nullptr;
    bool FShares = false;
};

}  // namespace zindo::video
