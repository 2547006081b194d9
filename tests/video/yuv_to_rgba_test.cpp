// The CPU conversion of the OpenGL panel's copy path: the vector and plain versions agree byte for
// byte on noise, both byte orders and row directions, and sizes it cannot place leave the output
// alone. (That it matches the shader is checked against the shader itself under X.)
#include "video/yuv_to_rgba.h"

#include <gtest/gtest.h>

#include <vector>

namespace zindo {
namespace {

// The Planes struct owns the three plane buffers, and view points into them. Returning the struct
// moves the vectors, and a vector move keeps its heap storage, so the pointers stay valid.
struct Planes {
    std::vector<uint8_t> data[3];
    YuvPlanes view;
};

// Rows padded past the picture (odd line sizes), filled with noise.
Planes NoisePlanes(int w, int h, bool fullHeightChroma, uint32_t seed) {
    Planes p;
    // Line sizes are wider than the visible width (w + 5 for luma, w / 2 + 3 for chroma), so code
    // that steps by width instead of linesize would read the wrong bytes. Chroma has h rows in the
    // full-height layout, otherwise (h + 1) / 2.
    const int linesize[3] = {w + 5, w / 2 + 3, w / 2 + 3};
    const int rows[3] = {h, fullHeightChroma ? h : (h + 1) / 2, fullHeightChroma ? h : (h + 1) / 2};
    for (int i = 0; i < 3; ++i) {
        p.data[i].resize(static_cast<size_t>(linesize[i]) * rows[i]);
        for (uint8_t& b : p.data[i]) {
            // A linear congruential step fills the planes, using the top byte of each state. A
            // fixed seed makes every run identical.
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        p.view.data[i] = p.data[i].data();
        p.view.linesize[i] = linesize[i];
    }
    p.view.width_px = w;
    p.view.height_px = h;
    p.view.chromaFullHeight = fullHeightChroma;
    return p;
}

TEST(YuvToColour, VectorAndPlainVersionsAgreeInEveryLayout) {
    for (bool fullHeight : {false, true})
        for (PixelOrder order : {PixelOrder::Rgba, PixelOrder::Bgra})
            for (int w : {2, 16, 70, 258}) {
                const int h = 6;
                // The seed depends on the width and the layout, so each case gets different noise.
                Planes p = NoisePlanes(w, h, fullHeight, static_cast<uint32_t>(w * 31 + fullHeight));
                const ptrdiff_t stride = ptrdiff_t(w) * 4;
                std::vector<uint8_t> vec(size_t(stride) * h), plain(size_t(stride) * h), flipped(size_t(stride) * h);
                ConvertYuvToColour(p.view, vec.data(), stride, order);
                ConvertYuvToColourScalar(p.view, plain.data(), stride, order);
                EXPECT_EQ(vec, plain) << "width " << w << " full height " << fullHeight;
                // Starting at the last row with a negative stride writes rows bottom-up. Each row
                // must equal the mirrored row of the forward output.
                ConvertYuvToColour(p.view, flipped.data() + (h - 1) * stride, -stride, order);
                for (int y = 0; y < h; ++y)
                    EXPECT_TRUE(std::equal(vec.begin() + y * stride, vec.begin() + (y + 1) * stride,
                                           flipped.begin() + (h - 1 - y) * stride))
                        << "row " << y;
            }
}

TEST(YuvToColour, LimitedRangeLevelsAndByteOrder) {
    struct Case {
        uint8_t y, u, v;
        uint8_t r, g, b;
    } cases[] = {
        {16, 128, 128, 0, 0, 0},        // black
        {235, 128, 128, 255, 255, 255},  // white
        {0, 128, 128, 0, 0, 0},          // below black clamps
        {81, 90, 240, 255, 0, 0},        // red
    };
    for (const Case& c : cases) {
        // The picture is 4 x 1 with two chroma samples per row because chroma is half width.
        // Full-height chroma means a single chroma row.
        uint8_t yRow[4] = {c.y, c.y, c.y, c.y}, uRow[2] = {c.u, c.u}, vRow[2] = {c.v, c.v};
        YuvPlanes in;
        in.data[0] = yRow;
        in.data[1] = uRow;
        in.data[2] = vRow;
        in.linesize[0] = 4;
        in.linesize[1] = in.linesize[2] = 2;
        in.width_px = 4;
        in.height_px = 1;
        in.chromaFullHeight = true;
        uint8_t rgba[16] = {}, bgra[16] = {};
        ConvertYuvToColour(in, rgba, 16, PixelOrder::Rgba);
        ConvertYuvToColour(in, bgra, 16, PixelOrder::Bgra);
        EXPECT_NEAR(rgba[0], c.r, 1) << int(c.y);
        EXPECT_NEAR(rgba[1], c.g, 1) << int(c.y);
        EXPECT_NEAR(rgba[2], c.b, 1) << int(c.y);
        EXPECT_EQ(rgba[3], 255);
        // The BGRA order is RGBA with bytes 0 and 2 swapped, and the same values otherwise.
        EXPECT_EQ(bgra[0], rgba[2]);
        EXPECT_EQ(bgra[2], rgba[0]);
    }
}

TEST(YuvToColour, SizesItCannotPlaceLeaveTheOutputAlone) {
    // The rejected sizes are an odd width, an odd height with half-height chroma, a zero width or
    // height, and a negative width. The output must keep every 0xAB byte.
    for (auto [w, h, fullHeight] : {std::tuple{3, 4, false}, {4, 3, false}, {0, 4, true}, {4, 0, true}, {-2, 2, true}}) {
        Planes p = NoisePlanes(8, 8, fullHeight, 1);
        p.view.width_px = w;
        p.view.height_px = h;
        std::vector<uint8_t> out(8 * 8 * 4, 0xAB);
        ConvertYuvToColour(p.view, out.data(), 32, PixelOrder::Rgba);
        EXPECT_EQ(out, std::vector<uint8_t>(8 * 8 * 4, 0xAB)) << w << "x" << h;
    }
}

}  // namespace
}  // namespace zindo
