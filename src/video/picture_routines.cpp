/*
 * Pixel routines over caller-owned buffers and QImages: turns of 32-bit pixel arrays by a quarter
 * or half, an alpha blit with clipping and nearest-neighbour scaling, bilinear resizing of 3- and
 * 4-byte pixels, rotation by any angle, plain scaling, conversion of FFmpeg frames to ARGB32, and
 * loading a picture through Qt's readers with a fallback that decodes the first video frame with
 * FFmpeg. The routines keep no state of their own; they either write into the destination they are
 * given or replace the QImage passed by reference. LimitDecoderAllocations alone changes
 * process-wide state, through FFmpeg's allocator.
 */
#include "video/picture_routines.h"

#include "common/paths.h"
#include "common/rounding.h"
#include "video/ffmpeg_handles.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace zindo::video {

// ---------------------------------------------------------------------------------------------
// Quarter-turn copies. The picture is walked in square tiles so that both the rows read and the
// columns written stay in cache.

namespace {

// Strips of 8 source columns by up to 2048 rows: the strip's source lines stay in cache for the
// next strip, and each strip writes 8 destination rows front to back. Measured on 1080p frames
// against square tiles (about 1.8x against 2.5-3.5x the time of a memcpy).
constexpr int kTileX = 8, kTileY = 2048;

// dst index of src pixel (x, y) for the two quarter turns.
inline size_t Index90(int x, int y, int h) { return static_cast<size_t>(x) * h + (h - 1 - y); }
// The destination of a quarter turn is h pixels wide and w rows tall. For a 3 x 2 source turned
// clockwise, pixel (0, 0) lands at 0 * 2 + (2 - 1 - 0) = 1, the right end of the first destination
// row.
inline size_t Index270(int x, int y, int w, int h) { return static_cast<size_t>(w - 1 - x) * h + y; }

#if defined(__SSE2__)
// Transposes the 4 x 4 pixels whose rows are r0..r3 into their columns c0..c3.
inline void Transpose4(__m128i r0, __m128i r1, __m128i r2, __m128i r3, __m128i c[4]) {
    // Interleaving 32-bit lanes and then 64-bit halves gives the standard 4 x 4 transpose. c[k]
    // holds the pixels at column k of rows r0..r3, in that order.
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    c[0] = _mm_unpacklo_epi64(t0, t1);
    c[1] = _mm_unpackhi_epi64(t0, t1);
    c[2] = _mm_unpacklo_epi64(t2, t3);
    c[3] = _mm_unpackhi_epi64(t2, t3);
}
#endif

// Quarter turn of the picture: 4 x 4 blocks inside strips over the part whose sides
// are multiples of 4, single pixels for the remaining right columns and bottom rows.
template <bool Clockwise>
void RotateQuarter(const uint32_t* src, uint32_t* dst, int w, int h) {
    // Clockwise is a compile-time constant, so each instantiation keeps only one of the two index
    // formulas.
    auto index = [w, h](int x, int y) { return Clockwise ? Index90(x, y, h) : Index270(x, y, w, h); };
    // Clearing the low two bits rounds down to a multiple of 4. For w = 10 and h = 7 this gives w4
    // = 8 and h4 = 4, and the blocked loops cover only that 8 x 4 part.
    const int w4 = w & ~3, h4 = h & ~3;
    for (int ty = 0; ty < h4; ty += kTileY) {
        const int yEnd = std::min(ty + kTileY, h4);
        for (int tx = 0; tx < w4; tx += kTileX) {
            const int xEnd = std::min(tx + kTileX, w4);
            for (int y = ty; y < yEnd; y += 4) {
                for (int x = tx; x < xEnd; x += 4) {
#if defined(__SSE2__)
                    const uint32_t* in = src + static_cast<size_t>(y) * w + x;
                    __m128i c[4];
                    Transpose4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + w)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * static_cast<size_t>(w))),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * static_cast<size_t>(w))), c);
                    for (int k = 0; k < 4; ++k) {
                        if (Clockwise) {
                            // Column k of the block runs right to left in its destination row.
                            const __m128i reversed = _mm_shuffle_epi32(c[k], _MM_SHUFFLE(0, 1, 2, 3));
                            // For a clockwise turn, the pixel from row y + 3 comes first in the
                            // destination row. The store therefore starts at that pixel's index
                            // and the lanes are reversed so that row y ends up last.
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + index(x + k, y + 3)), reversed);
                        } else {
                            // For a counter-clockwise turn, column k runs forward from index(x +
                            // k, y), so rows y..y+3 are stored in their existing order.
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + index(x + k, y)), c[k]);
                        }
                    }
#else
                    for (int yy = y; yy < y + 4; ++yy)
                        for (int xx = x; xx < x + 4; ++xx) dst[index(xx, yy)] = src[static_cast<size_t>(yy) * w + xx];
#endif
                }
            }
        }
    }
    // This fills the columns right of w4 over every row. The loop below fills the rows below h4
    // left of w4, so each pixel outside the blocked part is copied exactly once.
    for (int y = 0; y < h; ++y)
        for (int x = w4; x < w; ++x) dst[index(x, y)] = src[static_cast<size_t>(y) * w + x];
    for (int y = h4; y < h; ++y)
        for (int x = 0; x < w4; ++x) dst[index(x, y)] = src[static_cast<size_t>(y) * w + x];
}

}  // namespace

void RotateCopy90(const uint32_t* src, uint32_t* dst, int w, int h) {
    if (!src || !dst || w <= 0 || h <= 0) return;
    RotateQuarter<true>(src, dst, w, h);
}

void RotateCopy180(const uint32_t* src, uint32_t* dst, int w, int h) {
    if (!src || !dst || w <= 0 || h <= 0) return;
    const size_t n = static_cast<size_t>(w) * h;
    // A half turn is the pixel sequence reversed, since the last pixel of the last row becomes the
    // first pixel of the first row.
    for (size_t i = 0; i < n; ++i) dst[i] = src[n - 1 - i];
}

void RotateCopy270(const uint32_t* src, uint32_t* dst, int w, int h) {
    if (!src || !dst || w <= 0 || h <= 0) return;
    RotateQuarter<false>(src, dst, w, h);
}

// ---------------------------------------------------------------------------------------------
// Blending blit.

namespace {

// One pixel as a 32-bit value (B, G, R, A bytes = 0xAARRGGBB). Red and blue are mixed together
// in one multiply: each channel sum s * a + d * (255 - a) stays below 65536, so they never carry
// into each other. Written without branches so that mixed alpha does not stall the loop.
static_assert(std::endian::native == std::endian::little, "pixels are read as 0xAARRGGBB words");

// A picks the blend. Alpha 0 returns d unchanged, 255 returns s as it is, and anything between
// mixes the channels and forces the result's alpha to 255. Dividing by 256 (>> 8) instead of 255
// makes a mix slightly darker. For example, s = 255 with a = 128 over d = 0 gives 127.
inline uint32_t BlendPixel(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    const uint32_t na = 255 - a;
    const uint32_t rb = (((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na) >> 8) & 0x00FF00FFu;
    const uint32_t g = (((s & 0x0000FF00u) * a + (d & 0x0000FF00u) * na) >> 8) & 0x0000FF00u;
    uint32_t out = 0xFF000000u | rb | g;
    out = a == 255 ? s : out;
    return a == 0 ? d : out;
}

// memcpy reads the four bytes whatever the pointer's alignment, since rows start at any multiple
// of 4 bytes from the caller's buffer.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A run of n pixels, source and destination both contiguous: four at a time with SSE2 (the same
// arithmetic as BlendPixel, channel by channel in 16-bit lanes), the rest one by one.
void BlendRow(const uint8_t* s, uint8_t* d, int n) {
    int i = 0;
#if defined(__SSE2__)
    // Each 16-bit lane holds one channel of one pixel. The largest sum, s * a + d * (255 - a), is
    // 255 * 255 = 65025, which fits in 16 unsigned bits, and the logical shift treats it as
    // unsigned.
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255w = _mm_set1_epi16(255);
    const __m128i c255d = _mm_set1_epi32(255);
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4));
        const __m128i a32 = _mm_srli_epi32(sv, 24);
        const __m128i sLo = _mm_unpacklo_epi8(sv, zero), sHi = _mm_unpackhi_epi8(sv, zero);
        const __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
        // Shuffle mask 0xFF copies lane 3 of each four-lane half, the alpha byte of that pixel,
        // into all four lanes. Every channel of a pixel is then multiplied by that pixel's own
        // alpha.
        const __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
        const __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
        const __m128i rLo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(sLo, aLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(c255w, aLo))), 8);
        const __m128i rHi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(sHi, aHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(c255w, aHi))), 8);
        // Packing saturates to bytes. The OR then sets every alpha byte to 255, like the scalar
        // path's middle case.
        __m128i out = _mm_or_si128(_mm_packus_epi16(rLo, rHi), alphaByte);
        // The two masks pick, pixel by pixel, the source for alpha 255 and the destination for
        // alpha 0. These choices match the two selects at the end of BlendPixel.
        const __m128i opaque = _mm_cmpeq_epi32(a32, c255d);
        const __m128i clear = _mm_cmpeq_epi32(a32, zero);
        out = _mm_or_si128(_mm_and_si128(opaque, sv), _mm_andnot_si128(opaque, out));
        out = _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), out);
    }
#endif
    // Any leftover pixels, or the whole row without SSE2, take the scalar path, which gives the
    // same results.
    for (; i < n; ++i) Store32(d + i * 4, BlendPixel(Load32(s + i * 4), Load32(d + i * 4)));
}

}  // namespace

void BlendImage32(const uint8_t* src, int srcW, int srcH, uint8_t* dst, int dstW, int dstH, int x, int y, int w,
                  int h) {
    if (!src || !dst || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || w <= 0 || h <= 0) return;
    // Work in 64 bits so that huge offsets cannot overflow the clip sums.
    const int x0 = static_cast<int>(std::max<int64_t>(x, 0));
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + w, dstW));
    const int y0 = static_cast<int>(std::max<int64_t>(y, 0));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + h, dstH));
    // A rectangle that lies wholly outside the destination leaves nothing to draw.
    if (x0 >= x1 || y0 >= y1) return;

    const size_t srcStride = static_cast<size_t>(srcW) * 4;
    const size_t dstStride = static_cast<size_t>(dstW) * 4;

    // At its own size, each clipped row is one contiguous run. For x = -5, w = srcW = 20 and dstW
    // = 10, the clip is columns 0..9 and the source read starts at its column 5.
    if (w == srcW && h == srcH) {
        for (int j = y0; j < y1; ++j) {
            const uint8_t* s = src + static_cast<size_t>(j - y) * srcStride + static_cast<size_t>(x0 - x) * 4;
            uint8_t* d = dst + static_cast<size_t>(j) * dstStride + static_cast<size_t>(x0) * 4;
            BlendRow(s, d, x1 - x0);
        }
        return;
    }

    // Scaled: the source column of each destination column is computed once per call.
    const float colRatio = static_cast<float>(srcW) / static_cast<float>(w);
    const float rowRatio = static_cast<float>(srcH) / static_cast<float>(h);
    std::vector<uint32_t> colOffset(static_cast<size_t>(x1 - x0));
    for (int i = x0; i < x1; ++i) {
        // The source column is the floor of the distance from x times the ratio. For srcW = 100
        // drawn at w = 50, destination column x + 3 reads source column 6. The clamp guards the
        // last column against float rounding.
        int sc = static_cast<int>(static_cast<float>(i - x) * colRatio);
        sc = std::clamp(sc, 0, srcW - 1);
        colOffset[static_cast<size_t>(i - x0)] = static_cast<uint32_t>(sc) * 4;
    }
    for (int j = y0; j < y1; ++j) {
        // Rows use the same nearest-sample rule, computed once per destination row.
        int sr = static_cast<int>(static_cast<float>(j - y) * rowRatio);
        sr = std::clamp(sr, 0, srcH - 1);
        const uint8_t* sRow = src + static_cast<size_t>(sr) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(j) * dstStride + static_cast<size_t>(x0) * 4;
        for (size_t k = 0; k < colOffset.size(); ++k, d += 4) Store32(d, BlendPixel(Load32(sRow + colOffset[k]), Load32(d)));
    }
}

// ---------------------------------------------------------------------------------------------
// Bilinear resizing shared by ResizePng and ResizeBitmap24: channels bytes per pixel, rows of
// any stride.

namespace {

struct Taps {
    int i0, i1;
    float w0, w1;
};

// Each destination position maps back to f = n * (oldSize - 1) / newSize in the source. For
// oldSize 5 and newSize 8, position 3 gives f = 1.5, so it takes taps 1 and 2 at weight 0.5 each.
std::vector<Taps> MakeTaps(int oldSize, int newSize) {
    // Scale factor newSize / (oldSize - 1); a one-pixel source gives an infinite factor, which
    // puts every destination position on that pixel.
    const float scale = static_cast<float>(newSize) / static_cast<float>(oldSize - 1);
    std::vector<Taps> taps(static_cast<size_t>(newSize));
    for (int n = 0; n < newSize; ++n) {
        const float f = oldSize > 1 ? static_cast<float>(n) / scale : 0.0f;
        const int i = static_cast<int>(f);
        const float frac = f - static_cast<float>(i);
        Taps& t = taps[static_cast<size_t>(n)];
        t.i0 = std::clamp(i, 0, oldSize - 1);
        // At the last source pixel, i + 1 runs past the end. The clamp repeats that pixel there,
        // and the weights still sum to 1.
        t.i1 = std::clamp(i + 1, 0, oldSize - 1);
        t.w0 = 1.0f - frac;
        t.w1 = frac;
    }
    return taps;
}

void BilinearResize(const uint8_t* src, int oldW, int oldH, size_t srcStride, uint8_t* dst, int newW, int newH,
                    size_t dstStride, int channels) {
    const std::vector<Taps> cols = MakeTaps(oldW, newW);
    const std::vector<Taps> rows = MakeTaps(oldH, newH);
    for (int r = 0; r < newH; ++r) {
        const Taps& ty = rows[static_cast<size_t>(r)];
        // Rows are addressed through the strides, so QImage's line padding is skipped on both
        // sides.
        const uint8_t* row0 = src + static_cast<size_t>(ty.i0) * srcStride;
        const uint8_t* row1 = src + static_cast<size_t>(ty.i1) * srcStride;
        uint8_t* out = dst + static_cast<size_t>(r) * dstStride;
        for (int c = 0; c < newW; ++c) {
            const Taps& tx = cols[static_cast<size_t>(c)];
            const uint8_t* p00 = row0 + static_cast<size_t>(tx.i0) * channels;
            const uint8_t* p10 = row0 + static_cast<size_t>(tx.i1) * channels;
            const uint8_t* p01 = row1 + static_cast<size_t>(tx.i0) * channels;
            const uint8_t* p11 = row1 + static_cast<size_t>(tx.i1) * channels;
            for (int ch = 0; ch < channels; ++ch) {
                const float v = p00[ch] * (tx.w0 * ty.w0) + p10[ch] * (tx.w1 * ty.w0) + p01[ch] * (tx.w0 * ty.w1) +
                                p11[ch] * (tx.w1 * ty.w1);
                // Each channel is rounded half to even and clamped into a byte, so any float
                // excess above 255 cannot wrap.
                out[static_cast<size_t>(c) * channels + ch] =
                    static_cast<uint8_t>(std::clamp<int64_t>(common::RoundHalfEven(v), 0, 255));
            }
        }
    }
}

// Reads colour type and bit depth from a PNG file's header chunk.
bool ReadPngHeader(const QByteArray& bytes, int& colorType, int& bitDepth) {
    // The offsets follow the PNG header chunk layout. The signature takes 8 bytes, the chunk
    // length and type 8 more, and the header data starts at 16, with bit depth at 24 and colour
    // type at 25. Those 29 bytes plus the chunk's 4-byte CRC make the 33 checked for.
    static const char kSig[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (bytes.size() < 33 || std::memcmp(bytes.constData(), kSig, 8) != 0) return false;
    if (std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0) return false;
    bitDepth = static_cast<uint8_t>(bytes[24]);
    colorType = static_cast<uint8_t>(bytes[25]);
    return true;
}

}  // namespace

// Pixels start at all zero, which is transparent black for RGBA and black for RGB.
PngImage PngImage::CreateBlank(int colorType, int width_px, int height_px) {
    PngImage png;
    png.ColorType = colorType;
    png.BitDepth = 8;
    png.Image = QImage(width_px, height_px,
                       colorType == COLOR_RGB ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
    png.Image.fill(0);
    return png;
}

bool PngImage::LoadFromFile(const QString& fileName, PngImage& out) {
    QFile file(common::ResolvePath(fileName));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    int colorType = 0, bitDepth = 0;
    // Colour type and bit depth come from the file's own header, not from the decoded QImage. Only
    // the RGB and RGBA types are converted to byte formats; other types keep the format Qt decoded
    // them to.
    if (!ReadPngHeader(bytes, colorType, bitDepth)) return false;
    QImage image;
    if (!image.loadFromData(bytes, "PNG")) return false;
    if (colorType == COLOR_RGB) image = image.convertToFormat(QImage::Format_RGB888);
    else if (colorType == COLOR_RGBALPHA) image = image.convertToFormat(QImage::Format_RGBA8888);
    out.ColorType = colorType;
    out.BitDepth = bitDepth;
    out.Image = std::move(image);
    return true;
}

void ResizePng(PngImage& image, int newW, int newH) {
    // The same size returns before the format check, so an unsupported colour type passes
    // untouched when no resize is needed.
    if (image.Width() == newW && image.Height() == newH) return;
    if (image.ColorType != COLOR_RGBALPHA && image.ColorType != COLOR_RGB)
        throw EPictureError("Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
    if (newW < 1 || newH < 1 || image.Image.isNull()) return;
    const int channels = image.ColorType == COLOR_RGBALPHA ? 4 : 3;
    // The conversion gives exactly 3 or 4 bytes per pixel whatever format the image holds,
    // matching the channel count handed to BilinearResize.
    const QImage src = image.Image.convertToFormat(channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    PngImage out = PngImage::CreateBlank(image.ColorType, newW, newH);
    BilinearResize(src.constBits(), src.width(), src.height(), static_cast<size_t>(src.bytesPerLine()), out.Image.bits(),
                   newW, newH, static_cast<size_t>(out.Image.bytesPerLine()), channels);
    image = std::move(out);
}

void ResizeBitmap24(QImage& bitmap, int newW, int newH) {
    if (bitmap.isNull()) return;
    // The conversion happens before the size check, so any non-null bitmap leaves this routine as
    // BGR888, even when nothing is resized.
    if (bitmap.format() != QImage::Format_BGR888) bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
    if ((bitmap.width() == newW && bitmap.height() == newH) || newW < 1 || newH < 1) return;
    QImage out(newW, newH, QImage::Format_BGR888);
    if (out.isNull()) return;
    BilinearResize(bitmap.constBits(), bitmap.width(), bitmap.height(), static_cast<size_t>(bitmap.bytesPerLine()),
                   out.bits(), newW, newH, static_cast<size_t>(out.bytesPerLine()), 3);
    bitmap = std::move(out);
}

// ---------------------------------------------------------------------------------------------

void RotateBitmap(QImage& bitmap, double angle_deg, bool grow, uint32_t bgColor) {
    if (bitmap.isNull() || !std::isfinite(angle_deg)) return;
    // The angle is converted from degrees to radians.
    const double rad = angle_deg * 0.017453292519943295;
    const double c = std::cos(rad), s = std::sin(rad);
    const int w = bitmap.width(), h = bitmap.height();
    int newW = w, newH = h;
    // Growing sizes the picture to the rotated rectangle's bounding box. For 100 x 50 at 90
    // degrees, that is 50 x 100. Without growth the size stays and corners that turn out of it are
    // cut.
    if (grow) {
        newW = static_cast<int>(common::RoundHalfEven(w * std::abs(c) + h * std::abs(s)));
        newH = static_cast<int>(common::RoundHalfEven(w * std::abs(s) + h * std::abs(c)));
    }
    if (newW < 1 || newH < 1) return;

    // Indexed and other formats a painter cannot draw on become 32-bit first.
    QImage src = bitmap;
    QImage::Format format = bitmap.format();
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
        format == QImage::Format_Alpha8 || format == QImage::Format_Grayscale8) {
        format = bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        src = bitmap.convertToFormat(format);
    }
    QImage out(newW, newH, format);
    if (out.isNull()) return;
    // The background word holds red in its low byte, then green, then blue.
    out.fill(QColor(static_cast<int>(bgColor & 0xFF), static_cast<int>((bgColor >> 8) & 0xFF),
                    static_cast<int>((bgColor >> 16) & 0xFF)));

    // This is where the source's top-left corner lands so that the rotated picture is centred in
    // the new size. The picture's centre (w / 2, h / 2) maps to (newW / 2, newH / 2).
    const double x0 = (newW - w * c + h * s) / 2.0;
    const double y0 = (newH - w * s - h * c) / 2.0;
    const QPointF p0(common::RoundHalfEven(x0), common::RoundHalfEven(y0));
    // The rounded images of corners (w, 0) and (0, h), together with p0, fix the affine map. Its
    // first column is the image of the source x axis per pixel, and its second column is the image
    // of the y axis.
    const QPointF p1(common::RoundHalfEven(x0 + w * c), common::RoundHalfEven(y0 + w * s));
    const QPointF p2(common::RoundHalfEven(x0 - h * s), common::RoundHalfEven(y0 + h * c));
    const QTransform map((p1.x() - p0.x()) / w, (p1.y() - p0.y()) / w, (p2.x() - p0.x()) / h, (p2.y() - p0.y()) / h,
                         p0.x(), p0.y());
    QPainter painter(&out);
    painter.setTransform(map);
    painter.drawImage(QPointF(0, 0), src);
    painter.end();
    bitmap = std::move(out);
}

void ScaleBitmapWIC(QImage& bitmap, int width_px, int height_px, int interpolationMode) {
    if (bitmap.isNull() || width_px < 1 || height_px < 1) return;
    const QImage withAlpha = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Nearest-neighbour mode asks for the fast transformation, and every other mode for smooth
    // filtering.
    const Qt::TransformationMode mode = interpolationMode == WICBitmapInterpolationModeNearestNeighbor
                                            ? Qt::FastTransformation
                                            : Qt::SmoothTransformation;
    QImage scaled = withAlpha.scaled(width_px, height_px, Qt::IgnoreAspectRatio, mode);
    // A failed scale leaves the bitmap exactly as it was. A successful one always yields ARGB32.
    if (!scaled.isNull()) bitmap = scaled.convertToFormat(QImage::Format_ARGB32);
}

QImage ConvertFrameToArgb32(SwsContext* sws, const AVFrame* frame) {
    if (!sws || frame->width <= 0 || frame->height <= 0) return {};
    // The width is rounded up to a multiple of 16, for example 1918 to 1920. The scaler's output
    // then starts at a line size that suits it, and the extra columns are cut off below. The
    // scaler must already be set up for this frame's size and a 32-bit output.
    QImage padded((frame->width + 15) & ~15, frame->height, QImage::Format_ARGB32);
    if (padded.isNull()) return {};
    uint8_t* dst[4] = {padded.bits(), nullptr, nullptr, nullptr};
    int lines[4] = {static_cast<int>(padded.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, lines);
    // Without padding, the image is returned as it is. Otherwise only the frame's own columns are
    // copied out.
    return padded.width() == frame->width ? padded : padded.copy(0, 0, frame->width, frame->height);
}

// ---------------------------------------------------------------------------------------------
// Loading: Qt's readers first, then the first picture FFmpeg decodes from the file.

namespace {

QImage FrameToImage(const AVFrame* frame) {
    if (frame->width <= 0 || frame->height <= 0) return {};
    // The size stays the same and point sampling is used, so only the pixel format changes. BGRA
    // bytes on a little-endian machine are the ARGB32 word layout.
    SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                     frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws) return {};
    QImage image = ConvertFrameToArgb32(sws, frame);
    sws_freeContext(sws);
    return image;
}

QImage LoadWithFFmpeg(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return {};
    // Each FFmpeg object is held in a unique_ptr from here on, so its deleter runs on every return
    // below.
    std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return {};
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return {};
    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), fmt->streams[stream]->codecpar) < 0) return {};
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) return {};
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!frame || !packet) return {};
    bool flushing = false;
    while (true) {
        if (!flushing) {
            const int rd = av_read_frame(fmt.get(), packet.get());
            if (rd < 0) {
                flushing = true;
                // Once the input is exhausted, a null packet puts the decoder in draining mode, so
                // frames it still holds back can come out.
                avcodec_send_packet(dec.get(), nullptr);
            } else {
                // Packets of other streams are dropped without being decoded. Each packet is
                // unreferenced after sending, so the same packet can be reused for the next read.
                if (packet->stream_index == stream) avcodec_send_packet(dec.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        const int got = avcodec_receive_frame(dec.get(), frame.get());
        // The first frame the decoder produces is the result, and the rest of the file is never
        // read.
        if (got == 0) return FrameToImage(frame.get());
        // After draining starts, any answer other than a frame ends the search with a null image.
        // Before that, EAGAIN means the decoder needs more packets and the loop reads on.
        if (got == AVERROR_EOF || (flushing && got != AVERROR(EAGAIN))) return {};
        if (flushing && got == AVERROR(EAGAIN)) return {};
    }
}

}  // namespace

bool LoadImageWIC(const QString& fileName, QImage& target) {
    const QString path = common::ResolvePath(fileName);
    if (!QFile::exists(path)) return false;
    QImageReader reader(path);
    // The format is taken from the file's bytes, not its extension.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    // Only when Qt's readers give nothing is FFmpeg tried. On failure target is left as it was.
    if (image.isNull()) image = LoadWithFFmpeg(path);
    if (image.isNull()) return false;
    target = std::move(image);
    return true;
}

// The limit caps the size of any single block FFmpeg's allocator hands out in this process, not
// only those of the decoders here.
void LimitDecoderAllocations() { av_max_alloc(kMaxDecoderBlock_bytes); }

}  // namespace zindo::video
