// PictureScaler: converts and scales a decoded picture to 32-bit BGRA (or another format) in
// memory the caller gives, with the scaling rule every software picture follows. One owner,
// one thread at a time; owns its FFmpeg scaler.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace zindo::video {

class PictureScaler {
public:
    PictureScaler() = default;
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;
    ~PictureScaler();

    // Writes src, converted to target_format and scaled to width_px x height_px, to the planes
    // in dst (rows dst_stride bytes apart). False when the scaler cannot take the picture.
    bool Scale(const AVFrame& src, uint8_t* const dst[], const int dst_stride[], int width_px, int height_px,
               int target_format);
    // The same into one packed BGRA picture; writes nothing beside the width_px x height_px
    // pixels (the memory may be a window's backing store).
    bool ScaleToBgra(const AVFrame& src, uint8_t* dst, int dst_stride, int width_px, int height_px);

    // True for decoder pictures the window may convert as it paints: formats the scaler
    // reads that carry no alpha (the result must be opaque) and live in ordinary memory.
    static bool OpaqueConvertible(int format);

private:
    SwsContext* sws_ = nullptr;
    std::vector<uint8_t> padded_;  // the picture being made, in rows with room to spare
};

}  // namespace zindo::video
