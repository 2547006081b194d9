// Planar 8-bit YUV to 32-bit colour on the CPU, giving the same bytes as the OpenGL panel's video
// shader on a software rasteriser when the picture is drawn texel for pixel: chroma filtered
// bilinearly in 8-bit steps (across, then down, each rounded), then limited-range BT.601 in
// single precision and rounded to the nearest level. Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zindo {

struct YuvPlanes {
    const uint8_t* data[3] = {};  // Y, U, V
    int linesize[3] = {};         // bytes from one row to the next, per plane
    int width_px = 0;             // even
    int height_px = 0;            // even for 4:2:0
    bool chromaFullHeight = false;  // 4:2:2 (one chroma row per row) rather than 4:2:0
};

enum class PixelOrder { Rgba, Bgra };  // byte order of each output pixel; alpha is 255

// Writes height_px rows of width_px pixels; row y of the picture goes to dst + y * dstStride
// (a negative stride writes the picture bottom row first).
void ConvertYuvToColour(const YuvPlanes& in, uint8_t* dst, ptrdiff_t dstStride, PixelOrder order);

// The same conversion without vector instructions (the fall-back where they are missing; tests
// hold the two equal).
void ConvertYuvToColourScalar(const YuvPlanes& in, uint8_t* dst, ptrdiff_t dstStride, PixelOrder order);

}  // namespace zindo
