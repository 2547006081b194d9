// The stand-alone picture routines: copy-rotation of 32-bit frames, the blending blit between
// 32-bit buffers, bilinear resizing of PNG pictures and 24-bit bitmaps, rotation by any angle,
// scaling and loading of pictures. Pure functions on caller-owned memory; any thread.
#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

struct AVFrame;
struct SwsContext;

namespace zindo::video {

class EPictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Quarter-turn copies of a w x h picture of 32-bit pixels into dst (w x h pixels of room).
// 90: dst is h wide, src (x, y) goes to dst (h - 1 - y, x) - a quarter turn clockwise.
void RotateCopy90(const uint32_t* src, uint32_t* dst, int w, int h);
// 180: dst pixel i = src pixel w x h - 1 - i.
void RotateCopy180(const uint32_t* src, uint32_t* dst, int w, int h);
// 270: dst is h wide, src (x, y) goes to dst (y, w - 1 - x) - a quarter turn counter-clockwise.
void RotateCopy270(const uint32_t* src, uint32_t* dst, int w, int h);

// Draws src (srcW x srcH, B G R A bytes) scaled to w x h at (x, y) onto dst (dstW x dstH),
// clipped to dst. Source alpha 0 leaves the destination, 255 copies the pixel, anything between
// mixes each colour as (s * a + d * (255 - a)) >> 8 and makes the destination opaque.
void BlendImage32(const uint8_t* src, int srcW, int srcH, uint8_t* dst, int dstW, int dstH, int x, int y, int w,
                  int h);

// A PNG picture with the colour type and bit depth its file declared.
constexpr int COLOR_GRAYSCALE = 0;
constexpr int COLOR_RGB = 2;
constexpr int COLOR_PALETTE = 3;
constexpr int COLOR_GRAYSCALEALPHA = 4;
constexpr int COLOR_RGBALPHA = 6;

struct PngImage {
    int ColorType = COLOR_RGBALPHA;
    int BitDepth = 8;
    // COLOR_RGB: Format_RGB888; COLOR_RGBALPHA: Format_RGBA8888 (straight alpha); other colour
    // types keep whatever format the decoder gave.
    QImage Image;

    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
    // A blank 8-bit picture of an RGB or RGBA colour type.
    static PngImage CreateBlank(int colorType, int width_px, int height_px);
    // Reads a PNG file; false when it is not a readable PNG.
    static bool LoadFromFile(const QString& fileName, PngImage& out);
};

// Bilinear resize in place; raises EPictureError "Only COLOR_RGBALPHA and COLOR_RGB formats are
// supported" for other colour types. Nothing happens at the same size or a size below 1.
void ResizePng(PngImage& image, int newW, int newH);
// The same method on the bitmap switched to 24 bits per pixel (Format_BGR888).
void ResizeBitmap24(QImage& bitmap, int newW, int newH);
// Rotation by angle_deg (clockwise on screen) around the centre; with grow the bitmap takes the
// size of the turned picture, else it keeps its size; uncovered pixels take the background
// colour (a 0x00BBGGRR colour value).
void RotateBitmap(QImage& bitmap, double angle_deg, bool grow, uint32_t bgColor);

// Interpolation modes of ScaleBitmapWIC.
constexpr int WICBitmapInterpolationModeNearestNeighbor = 0;
constexpr int WICBitmapInterpolationModeLinear = 1;
constexpr int WICBitmapInterpolationModeCubic = 2;
constexpr int WICBitmapInterpolationModeFant = 3;
constexpr int WICBitmapInterpolationModeHighQualityCubic = 4;

// Scales the bitmap (treated as 32-bit with alpha) to width x height.
void ScaleBitmapWIC(QImage& bitmap, int width_px, int height_px, int interpolationMode);
// Loads a picture file (Qt's readers, FFmpeg for formats Qt lacks) into target; false and
// target unchanged when the file cannot be read.
// Converts a decoded frame with sws (set up for the frame's size and format to BGRA at the same
// size) into an ARGB32 picture. swscale's vector code may write past the end of a row, so it
// writes into rows padded to 64 bytes and the picture is cut out of them. Null on failure.
QImage ConvertFrameToArgb32(SwsContext* sws, const AVFrame* frame);

bool LoadImageWIC(const QString& fileName, QImage& target);

// The largest single block FFmpeg may allocate in this process, so that a crafted media file
// (a chunk length of a gigabyte in a picture's header, say) fails to open instead of taking the
// memory; an 8K frame needs about 133 MiB. Called once at start-up, before any decoding.
inline constexpr size_t kMaxDecoderBlock_bytes = size_t{256} << 20;
void LimitDecoderAllocations();

}  // namespace zindo::video
