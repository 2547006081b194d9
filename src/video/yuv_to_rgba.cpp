#include "video/yuv_to_rgba.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zindo {

namespace {

// Bytes of slack past a row's end, so vector loads and stores of a whole block stay inside.
constexpr int kSlack = 32;

// The filtered read between two 8-bit texels: weight_256 of the second, rounded to 8 bits.
inline int Lerp8(int a, int b, int weight_256) { return (a * (256 - weight_256) + b * weight_256 + 128) >> 8; }

// One pixel in single precision, in the shader's order of operations.
inline uint32_t PackPixel(int y8, int u8, int v8, PixelOrder order) {
    const float y = (static_cast<float>(y8) / 255.0f - 0.0625f) * 1.164f;
    const float u = static_cast<float>(u8) / 255.0f - 0.5f;
    const float v = static_cast<float>(v8) / 255.0f - 0.5f;
    auto level = [](float x) { return static_cast<uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const uint32_t r = level(y + 1.596f * v), g = level(y - 0.391f * u - 0.813f * v), b = level(y + 2.018f * u);
    return order == PixelOrder::Rgba ? (r | g << 8 | b << 16 | 0xFF000000u) : (b | r << 16 | g << 8 | 0xFF000000u);
}

// The chroma a row of pixels reads: two chroma rows and the weight of the second.
struct ChromaTaps {
    int row0, row1, weight_256;
};

ChromaTaps TapsForRow(int y, const YuvPlanes& in) {
    if (in.chromaFullHeight) return {y, y, 0};
    const int chromaH = in.height_px / 2;
    // Pixel centre y + 0.5 lands at y/2 - 0.25 in chroma texels: a quarter before or after a centre.
    const int first = (y % 2 == 0) ? y / 2 - 1 : y / 2;
    return {std::clamp(first, 0, chromaH - 1), std::clamp(first + 1, 0, chromaH - 1), (y % 2 == 0) ? 192 : 64};
}

// Per-conversion buffers: the two chroma rows filtered across (cached by row), and the chroma of
// the current pixel row.
class ChromaRows {
public:
    explicit ChromaRows(int width_px) : width_px_(width_px) {
        for (auto& r : across_) r.assign(static_cast<size_t>(width_px) + kSlack, 0);
        padded_.assign(static_cast<size_t>(width_px) / 2 + 2 + kSlack, 0);
        for (auto& r : down_) r.assign(static_cast<size_t>(width_px) + kSlack, 0);
    }

    // The plane's chroma for pixel row y, width_px values (plus slack). plane: 0 for U, 1 for V.
    template <class Across, class Down>
    const uint8_t* ForRow(const uint8_t* data, int linesize, const ChromaTaps& t, int plane, Across across, Down down) {
        const uint8_t* a = AcrossRow(data, linesize, t.row0, plane, nullptr, across);
        if (t.row1 == t.row0) return a;
        const uint8_t* b = AcrossRow(data, linesize, t.row1, plane, a, across);
        down(a, b, t.weight_256, down_[plane].data(), width_px_);
        return down_[plane].data();
    }

private:
    // Two cached rows per plane: the next pixel row asks for one of them again. A row filtered
    // anew never replaces the one in use (keep).
    template <class Across>
    const uint8_t* AcrossRow(const uint8_t* data, int linesize, int row, int plane, const uint8_t* keep, Across across) {
        int slot = plane * 2;
        for (int s = plane * 2; s < plane * 2 + 2; ++s)
            if (cachedRow_[s] == row) return across_[s].data();
        if (across_[slot].data() == keep) ++slot;
        const int chromaW = width_px_ / 2;
        const uint8_t* src = data + static_cast<ptrdiff_t>(row) * linesize;
        padded_[0] = src[0];
        std::copy_n(src, chromaW, padded_.begin() + 1);
        padded_[chromaW + 1] = src[chromaW - 1];
        across(padded_.data(), chromaW, across_[slot].data());
        cachedRow_[slot] = row;
        return across_[slot].data();
    }

    int width_px_;
    std::vector<uint8_t> across_[4];
    int cachedRow_[4] = {-1, -1, -1, -1};
    std::vector<uint8_t> padded_;
    std::vector<uint8_t> down_[2];
};

// Chroma filtered across: padded holds the row with its edge samples repeated on both ends.
// Pixel 2k reads a quarter before chroma texel k, pixel 2k + 1 a quarter after it.
void AcrossScalar(const uint8_t* padded, int chromaW, uint8_t* out) {
    for (int k = 0; k < chromaW; ++k) {
        out[2 * k] = static_cast<uint8_t>(Lerp8(padded[k], padded[k + 1], 192));
        out[2 * k + 1] = static_cast<uint8_t>(Lerp8(padded[k + 1], padded[k + 2], 64));
    }
}

void DownScalar(const uint8_t* a, const uint8_t* b, int weight_256, uint8_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(Lerp8(a[i], b[i], weight_256));
}

void PixelsScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, int from, int n, uint32_t* out, PixelOrder order) {
    for (int i = from; i < n; ++i) out[i] = PackPixel(y[i], u[i], v[i], order);
}

template <class Across, class Down, class Pixels>
void Convert(const YuvPlanes& in, uint8_t* dst, ptrdiff_t dstStride, PixelOrder order, Across across, Down down, Pixels pixels) {
    const int w = in.width_px, h = in.height_px;
    if (w <= 0 || h <= 0 || w % 2 != 0 || (!in.chromaFullHeight && h % 2 != 0)) return;
    ChromaRows chroma(w);
    for (int y = 0; y < h; ++y) {
        const ChromaTaps taps = TapsForRow(y, in);
        const uint8_t* u = chroma.ForRow(in.data[1], in.linesize[1], taps, 0, across, down);
        const uint8_t* v = chroma.ForRow(in.data[2], in.linesize[2], taps, 1, across, down);
        const uint8_t* luma = in.data[0] + static_cast<ptrdiff_t>(y) * in.linesize[0];
        pixels(luma, u, v, w, reinterpret_cast<uint32_t*>(dst + y * dstStride), order);
    }
}

#if defined(__SSE2__)

inline __m128i Lerp8x8(__m128i a16, __m128i b16, __m128i wa16, __m128i wb16) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a16, wa16), _mm_mullo_epi16(b16, wb16)), _mm_set1_epi16(128));
    return _mm_srli_epi16(sum, 8);
}

void AcrossSse2(const uint8_t* padded, int chromaW, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128(), w64 = _mm_set1_epi16(64), w192 = _mm_set1_epi16(192);
    for (int k = 0; k < chromaW; k += 8) {
        const __m128i before = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + k)), zero);
        const __m128i at = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + k + 1)), zero);
        const __m128i after = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + k + 2)), zero);
        const __m128i even = _mm_packus_epi16(Lerp8x8(before, at, w64, w192), zero);
        const __m128i odd = _mm_packus_epi16(Lerp8x8(at, after, w192, w64), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi8(even, odd));
    }
}

void DownSse2(const uint8_t* a, const uint8_t* b, int weight_256, uint8_t* out, int n) {
    const __m128i zero = _mm_setzero_si128(), wa = _mm_set1_epi16(static_cast<short>(256 - weight_256)),
                  wb = _mm_set1_epi16(static_cast<short>(weight_256));
    for (int i = 0; i < n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = Lerp8x8(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), wa, wb);
        const __m128i hi = Lerp8x8(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), wa, wb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
}

// Four pixels: 32-bit lanes of Y, U and V in, packed colour out.
inline __m128i FourPixels(__m128i y32, __m128i u32, __m128i v32, bool rgba) {
    const __m128 k255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 y = _mm_mul_ps(_mm_sub_ps(_mm_div_ps(_mm_cvtepi32_ps(y32), k255), _mm_set1_ps(0.0625f)), _mm_set1_ps(1.164f));
    const __m128 u = _mm_sub_ps(_mm_div_ps(_mm_cvtepi32_ps(u32), k255), half);
    const __m128 v = _mm_sub_ps(_mm_div_ps(_mm_cvtepi32_ps(v32), k255), half);
    auto level = [&](__m128 x) { return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(x, zero), one), k255), half)); };
    const __m128i r = level(_mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.596f), v)));
    const __m128i g = level(_mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(_mm_set1_ps(0.391f), u)), _mm_mul_ps(_mm_set1_ps(0.813f), v)));
    const __m128i b = level(_mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(2.018f), u)));
    const __m128i first = rgba ? r : b, third = rgba ? b : r;
    return _mm_or_si128(_mm_or_si128(first, _mm_slli_epi32(g, 8)),
                        _mm_or_si128(_mm_slli_epi32(third, 16), _mm_set1_epi32(static_cast<int>(0xFF000000u))));
}

void PixelsSse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int n, uint32_t* out, PixelOrder order) {
    const bool rgba = order == PixelOrder::Rgba;
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    // The luma row belongs to the frame: only whole blocks inside it are read as vectors.
    for (; i + 16 <= n; i += 16) {
        const __m128i vy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
        const __m128i vu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        const __m128i y16[2] = {_mm_unpacklo_epi8(vy, zero), _mm_unpackhi_epi8(vy, zero)};
        const __m128i u16[2] = {_mm_unpacklo_epi8(vu, zero), _mm_unpackhi_epi8(vu, zero)};
        const __m128i v16[2] = {_mm_unpacklo_epi8(vv, zero), _mm_unpackhi_epi8(vv, zero)};
        for (int half = 0; half < 2; ++half) {
            const __m128i lo = FourPixels(_mm_unpacklo_epi16(y16[half], zero), _mm_unpacklo_epi16(u16[half], zero),
                                          _mm_unpacklo_epi16(v16[half], zero), rgba);
            const __m128i hi = FourPixels(_mm_unpackhi_epi16(y16[half], zero), _mm_unpackhi_epi16(u16[half], zero),
                                          _mm_unpackhi_epi16(v16[half], zero), rgba);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + half * 8), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + half * 8 + 4), hi);
        }
    }
    PixelsScalar(y, u, v, i, n, out, order);
}

#endif

}  // namespace

void ConvertYuvToColourScalar(const YuvPlanes& in, uint8_t* dst, ptrdiff_t dstStride, PixelOrder order) {
    Convert(in, dst, dstStride, order, AcrossScalar, DownScalar,
            [](const uint8_t* y, const uint8_t* u, const uint8_t* v, int n, uint32_t* out, PixelOrder o) {
                PixelsScalar(y, u, v, 0, n, out, o);
            });
}

void ConvertYuvToColour(const YuvPlanes& in, uint8_t* dst, ptrdiff_t dstStride, PixelOrder order) {
#if defined(__SSE2__)
    Convert(in, dst, dstStride, order, AcrossSse2, DownSse2, PixelsSse2);
#else
    ConvertYuvToColourScalar(in, dst, dstStride, order);
#endif
}

}  // namespace zindo
