#include "video/picture_scaler.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace zindo::video {

namespace {
constexpr size_t kSpareRowBytes = 64;  // past each row of the picture being made
constexpr int kInPlaceBlock_px = 64;

bool PlanarYuv(int format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
}
}  // namespace

PictureScaler::~PictureScaler() { sws_freeContext(sws_); }

bool PictureScaler::Scale(const AVFrame& src, uint8_t* const dst[], const int dst_stride[], int width_px,
                          int height_px, int target_format) {
    if (width_px <= 0 || height_px <= 0 || src.width <= 0 || src.height <= 0 || !src.data[0]) return false;
    // Scaling to the window uses the fast filter: it costs about what a plain conversion does
    // and still smooths better than the nearest-pixel stretch a paint would do.
    const int flags = width_px != src.width || height_px != src.height ? SWS_FAST_BILINEAR : SWS_BILINEAR;
    sws_ = sws_getCachedContext(sws_, src.width, src.height, static_cast<AVPixelFormat>(src.format), width_px,
                                height_px, static_cast<AVPixelFormat>(target_format), flags, nullptr, nullptr, nullptr);
    if (!sws_) return false;
    return sws_scale(sws_, src.data, src.linesize, 0, src.height, dst, dst_stride) > 0;
}

bool PictureScaler::ScaleToBgra(const AVFrame& src, uint8_t* dst, int dst_stride, int width_px, int height_px) {
    if (width_px <= 0 || height_px <= 0) return false;
    // The converters write whole vectors and some copy whole source rows: bytes land past the
    // end of a row, which in the caller's memory belong to other pixels (or to nothing, after
    // the last row). Only planar YUV into rows of whole 64-pixel blocks (a decoder's 1080p, 720p
    // or 4K video) is written in place; anything else is made in rows with room to spare and
    // copied out.
    if (width_px % kInPlaceBlock_px == 0 && PlanarYuv(src.format)) {
        uint8_t* const planes[4] = {dst, nullptr, nullptr, nullptr};
        const int strides[4] = {dst_stride, 0, 0, 0};
        return Scale(src, planes, strides, width_px, height_px, AV_PIX_FMT_BGRA);
    }
    const size_t row_bytes = ((static_cast<size_t>(width_px) * 4 + 63) & ~size_t{63}) + kSpareRowBytes;
    padded_.resize(row_bytes * static_cast<size_t>(height_px) + kSpareRowBytes);
    uint8_t* const planes[4] = {padded_.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(row_bytes), 0, 0, 0};
    if (!Scale(src, planes, strides, width_px, height_px, AV_PIX_FMT_BGRA)) return false;
    for (int y = 0; y < height_px; ++y)
        std::memcpy(dst + static_cast<ptrdiff_t>(y) * dst_stride, padded_.data() + row_bytes * static_cast<size_t>(y),
                    static_cast<size_t>(width_px) * 4);
    return true;
}

bool PictureScaler::OpaqueConvertible(int format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL))) return false;
    return sws_isSupportedInput(static_cast<AVPixelFormat>(format)) > 0;
}

}  // namespace zindo::video
