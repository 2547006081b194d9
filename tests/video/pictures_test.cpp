// Frame bitmap, picture routines and the debug trace: pixel-exact checks.
#include "common/clock.h"
#include "test_support.h"
#include "video/fast_bitmap.h"
#include "video/picture_routines.h"
#include "video/picture_scaler.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace zindo::video {
namespace {

uint32_t Px(const QImage& img, int x, int y) { return img.pixel(x, y); }

// Each pixel is opaque and its low 24 bits hold its index plus one. Every value is therefore
// distinct and nonzero, and a wrong pixel in the output points straight to the source position it
// came from.
std::vector<uint32_t> Numbered(int w, int h) {
    std::vector<uint32_t> v(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
    return v;
}

// ---- Scaling into caller memory ---------------------------------------------------------------

// The scaler writes into a window's backing store or a bitmap of exactly the target width: not
// one byte may land beside the target rows, at any width, scaled or not, from any common format.
TEST(PictureScaler, WritesOnlyTheTargetRowsAtEveryWidth) {
    // Every target row is padded with 64 bytes past width * 4, and a further 64 bytes follow the
    // last row. All of these bytes hold 0xAB, so any write outside the target rows shows up as a
    // changed guard byte.
    constexpr int kGuardBytes = 64;
    constexpr uint8_t kGuard = 0xAB;
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_NV12, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR0}) {
        for (const int source_width : {0, 100}) {  // 0: the same size as the target
            // Widths run 1, 2, ... 40 and then 64, 88, 112 and 136. This covers every narrow width
            // and a few wide ones that are not multiples of each other.
            for (int width = 1; width <= 136; width += width < 40 ? 1 : 24) {
                const int height = 3;
                std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
                // With source_width 0 the frame is target-sized, 3 rows high. With 100 it is 100 x
                // 16, which forces a real resize into the narrow target.
                frame->width = source_width ? source_width : width;
                frame->height = source_width ? 16 : height;
                frame->format = format;
                ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
                // Every allocated plane buffer is filled with the same byte so the source contents
                // are defined. The loop stops at the first null buffer, so formats with fewer
                // planes are handled.
                for (int p = 0; p < 4 && frame->buf[p]; ++p) std::memset(frame->buf[p]->data, 0x40, frame->buf[p]->size);
                const int stride = width * 4 + kGuardBytes;
                std::vector<uint8_t> target(static_cast<size_t>(stride) * height + kGuardBytes, kGuard);
                PictureScaler scaler;
                // The arguments are the target pointer, the byte stride (larger than the picture
                // row), and the width and height in pixels.
                ASSERT_TRUE(scaler.ScaleToBgra(*frame, target.data(), stride, width, height)) << width;
                // For each row, the bytes from the end of the picture row (width * 4) up to the
                // stride are padding and must still hold the guard value.
                for (int y = 0; y < height; ++y)
                    for (int i = width * 4; i < stride; ++i)
                        ASSERT_EQ(target[static_cast<size_t>(y) * stride + i], kGuard)
                            << av_get_pix_fmt_name(format) << " from " << frame->width << " to " << width << " row " << y;
                // The tail after the last row must also be untouched.
                for (size_t i = static_cast<size_t>(stride) * height; i < target.size(); ++i) ASSERT_EQ(target[i], kGuard);
                EXPECT_NE(target[0], kGuard);  // the picture itself was written
            }
        }
    }
}

// ---- Quarter-turn copies ---------------------------------------------------------------------

TEST(RotateCopy, TwoByOnePictureTurnsIntoAColumn) {
    const uint32_t A = 0xFFAA0000, B = 0xFF00BB00;
    const uint32_t src[2] = {A, B};
    uint32_t dst[2] = {};
    RotateCopy90(src, dst, 2, 1);  // 1 wide, 2 high: A above B
    EXPECT_EQ(dst[0], A);
    EXPECT_EQ(dst[1], B);
    RotateCopy270(src, dst, 2, 1);
    EXPECT_EQ(dst[0], B);
    EXPECT_EQ(dst[1], A);
    RotateCopy180(src, dst, 2, 1);
    EXPECT_EQ(dst[0], B);
    EXPECT_EQ(dst[1], A);
}

// Sizes that are not multiples of the internal tiles, checked against the defining formulas.
TEST(RotateCopy, MatchesTheMappingOnOddSizes) {
    // The sizes include odd sizes and a 9 x 2051 strip, so partial tiles occur on both axes and
    // along a very long side.
    for (auto [w, h] : {std::pair{3, 2}, {37, 70}, {65, 33}, {9, 2051}}) {
        const auto src = Numbered(w, h);
        std::vector<uint32_t> d90(src.size()), d180(src.size()), d270(src.size());
        RotateCopy90(src.data(), d90.data(), w, h);
        RotateCopy180(src.data(), d180.data(), w, h);
        RotateCopy270(src.data(), d270.data(), w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t s = src[static_cast<size_t>(y) * w + x];
                // At 90 degrees, source (x, y) goes to row x and column h - 1 - y of an output
                // that is h wide. The top-left pixel ends up top-right, so the picture turns
                // clockwise.
                ASSERT_EQ(d90[static_cast<size_t>(x) * h + (h - 1 - y)], s) << w << "x" << h;
                // At 270 degrees, source (x, y) goes to row w - 1 - x and column y, the
                // counter-clockwise turn.
                ASSERT_EQ(d270[static_cast<size_t>(w - 1 - x) * h + y], s) << w << "x" << h;
                // At 180 degrees, the output is the source with its linear index reversed.
                ASSERT_EQ(d180[static_cast<size_t>(w) * h - 1 - (static_cast<size_t>(y) * w + x)], s);
            }
    }
}

// ---- Blending blit ---------------------------------------------------------------------------

struct Bgra {
    // One 32-bit pixel as its bytes lie in memory. The cases build pixels field by field and cast
    // them to byte pointers for BlendImage32.
    uint8_t b, g, r, a;
};

// The blended result is (src * a + dst * (255 - a)) >> 8 per channel, with the output alpha forced
// to 255. For example, white at alpha 128 over white gives (255 * 128 + 255 * 127) >> 8 = 254.
// Alpha 0 keeps the destination, including its alpha of 4. Alpha 255 copies the source exactly.
// The last case works out to 50, 99 and 149 per channel.
TEST(BlendImage32, PixelRules) {
    struct Case {
        Bgra src, dst, want;
    } cases[] = {
        {{255, 255, 255, 128}, {255, 255, 255, 255}, {254, 254, 254, 255}},  // divides by 256
        {{10, 20, 30, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},                       // transparent: untouched
        {{10, 20, 30, 255}, {1, 2, 3, 4}, {10, 20, 30, 255}},                // opaque: copied
        {{200, 100, 0, 64}, {0, 100, 200, 7}, {(200 * 64) >> 8, (100 * 64 + 100 * 191) >> 8, (200 * 191) >> 8, 255}},
    };
    for (const Case& c : cases) {
        Bgra dst = c.dst;
        // The arguments are: source with its width and height, destination with its width and
        // height, the placement x and y, then the drawn width and height. A drawn size equal to
        // the source size means no scaling.
        BlendImage32(reinterpret_cast<const uint8_t*>(&c.src), 1, 1, reinterpret_cast<uint8_t*>(&dst), 1, 1, 0, 0, 1, 1);
        EXPECT_EQ(std::memcmp(&dst, &c.want, 4), 0)
            << int(dst.b) << "," << int(dst.g) << "," << int(dst.r) << "," << int(dst.a);
    }
}

// Every alpha value along one long row (the vector path) and with odd row ends (the tail path).
TEST(BlendImage32, WideRowsFollowThePixelFormula) {
    const int w = 259;
    std::vector<uint32_t> src(w), dst(w), want(w);
    for (int i = 0; i < w; ++i) {
        // The alpha is i % 256, so all 256 values appear once. Because w is 259, alphas 0 to 2
        // appear again in the last three pixels, which exercise the tail after the wide blocks.
        src[i] = (static_cast<uint32_t>(i % 256) << 24) | (static_cast<uint32_t>(i * 37) & 0xFFFFFF);
        // Destination alpha is 0x11, yet blended pixels come out at 255. This shows the output
        // alpha does not come from the destination.
        dst[i] = 0x11000000u | (static_cast<uint32_t>(i * 91 + 5) & 0xFFFFFF);
        const uint32_t a = src[i] >> 24, s = src[i], d = dst[i];
        // The reference follows the same three cases as the single-pixel rules above.
        if (a == 0) want[i] = d;
        else if (a == 255) want[i] = s;
        else {
            uint32_t out = 0xFF000000u;
            for (int shift : {0, 8, 16})
                out |= ((((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a)) >> 8) << shift;
            want[i] = out;
        }
    }
    BlendImage32(reinterpret_cast<const uint8_t*>(src.data()), w, 1, reinterpret_cast<uint8_t*>(dst.data()), w, 1, 0,
                 0, w, 1);
    for (int i = 0; i < w; ++i) ASSERT_EQ(dst[i], want[i]) << "alpha " << (i % 256);
}

TEST(BlendImage32, ClipsAtEveryEdge) {
    // The source is larger than the destination. The cases push it past the left edge, the top,
    // both at once, and the bottom-right corner, and also place it fully outside on the left
    // (-20), the right (16) and the bottom (0, 3).
    const int sw = 20, sh = 4, dw = 16, dh = 3;
    const auto src = Numbered(sw, sh);
    struct Case {
        int x, y;
    } cases[] = {{-10, 0}, {6, -2}, {-3, 1}, {15, 2}, {-20, 0}, {16, 0}, {0, 3}};
    for (const Case& c : cases) {
        std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh, 0xFF000000u);
        BlendImage32(reinterpret_cast<const uint8_t*>(src.data()), sw, sh, reinterpret_cast<uint8_t*>(dst.data()), dw,
                     dh, c.x, c.y, sw, sh);
        for (int j = 0; j < dh; ++j)
            for (int i = 0; i < dw; ++i) {
                // A destination pixel is covered when its offset back into the source lands inside
                // the source. Because the source is opaque and unscaled, covered pixels must equal
                // the source exactly, and all others stay opaque black.
                const int sx = i - c.x, sy = j - c.y;
                const bool covered = sx >= 0 && sx < sw && sy >= 0 && sy < sh;
                const uint32_t want = covered ? src[static_cast<size_t>(sy) * sw + sx] : 0xFF000000u;
                ASSERT_EQ(dst[static_cast<size_t>(j) * dw + i], want) << "x=" << c.x << " y=" << c.y << " at " << i;
            }
    }
}

TEST(BlendImage32, ScalesWithTruncatedColumnAndRowMap) {
    // A 2 x 2 source stretched to 5 x 3 at (-1, 0): source column trunc((i + 1) * 0.4).
    const uint32_t src[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    std::vector<uint32_t> dst(4 * 3, 0);
    // The destination is only 4 columns wide, so the fifth column of the stretch is clipped. With
    // x = -1, destination column i samples trunc((i + 1) * 0.4), which gives 0, 0, 1, 1.
    BlendImage32(reinterpret_cast<const uint8_t*>(src), 2, 2, reinterpret_cast<uint8_t*>(dst.data()), 4, 3, -1, 0, 5,
                 3);
    const uint32_t want[12] = {0xFF000001, 0xFF000001, 0xFF000002, 0xFF000002,   // row 0: src row 0
                               0xFF000001, 0xFF000001, 0xFF000002, 0xFF000002,   // row 1: trunc(0.667) = 0
                               0xFF000003, 0xFF000003, 0xFF000004, 0xFF000004};  // row 2: trunc(1.33) = 1
    for (int i = 0; i < 12; ++i) EXPECT_EQ(dst[static_cast<size_t>(i)], want[i]) << i;
}

// The source is opaque white, so any write would change dst. Each call has one degenerate
// argument: zero drawn width, zero source width, null source, an x so far right that adding the
// width would pass INT_MAX, and a span from -INT_MAX that ends at column 0 without reaching it.
TEST(BlendImage32, DegenerateArgumentsDoNothing) {
    uint32_t src = 0xFFFFFFFF, dst = 0x12345678;
    auto* s = reinterpret_cast<const uint8_t*>(&src);
    auto* d = reinterpret_cast<uint8_t*>(&dst);
    BlendImage32(s, 1, 1, d, 1, 1, 0, 0, 0, 1);
    BlendImage32(s, 0, 1, d, 1, 1, 0, 0, 1, 1);
    BlendImage32(nullptr, 1, 1, d, 1, 1, 0, 0, 1, 1);
    BlendImage32(s, 1, 1, d, 1, 1, 2147483647, 0, 1, 1);
    BlendImage32(s, 1, 1, d, 1, 1, -2147483647, 0, 2147483647, 1);
    EXPECT_EQ(dst, 0x12345678u);
}

// ---- Bilinear resizing ------------------------------------------------------------------------

TEST(ResizePng, RejectsOtherColourTypes) {
    // Every colour type other than RGB and RGB with alpha must raise EPictureError with exactly
    // this message.
    for (int type : {COLOR_PALETTE, COLOR_GRAYSCALE, COLOR_GRAYSCALEALPHA}) {
        PngImage png;
        png.ColorType = type;
        png.Image = QImage(4, 4, QImage::Format_Indexed8);
        try {
            ResizePng(png, 8, 8);
            FAIL() << "no error for colour type " << type;
        } catch (const EPictureError& e) {
            EXPECT_STREQ(e.what(), "Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
        }
    }
}

TEST(ResizePng, PaletteFileFromDiskRaises) {
    QTemporaryDir dir;
    const QString file = dir.filePath("pal.png");
    // FFmpeg writes a real pal8 PNG, so the rejection is also checked on an image that came from
    // decoding a file.
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=16x8:rate=1", "-frames:v", "1", "-pix_fmt",
                                 "pal8", file}));
    PngImage png;
    ASSERT_TRUE(PngImage::LoadFromFile(file, png));
    EXPECT_EQ(png.ColorType, COLOR_PALETTE);
    EXPECT_THROW(ResizePng(png, 8, 4), EPictureError);
}

TEST(ResizePng, BilinearWeightsAndRounding) {
    // 2 x 1 RGB picture (0 | 100) widened to 4: sx = 4 / 1, fx = c / 4.
    PngImage png = PngImage::CreateBlank(COLOR_RGB, 2, 1);
    png.Image.setPixel(0, 0, qRgb(0, 0, 0));
    png.Image.setPixel(1, 0, qRgb(100, 10, 255));
    // Red widens from 0 to 100 in exact steps of 25, and the result stays 24-bit RGB888.
    ResizePng(png, 4, 1);
    ASSERT_EQ(png.Width(), 4);
    ASSERT_EQ(png.Height(), 1);
    EXPECT_EQ(png.Image.format(), QImage::Format_RGB888);
    const int wantR[4] = {0, 25, 50, 75};
    const int wantG[4] = {0, 2, 5, 8};  // 2.5 rounds to the even 2, 7.5 to 8
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(qRed(Px(png.Image, c, 0)), wantR[c]) << c;
        EXPECT_EQ(qGreen(Px(png.Image, c, 0)), wantG[c]) << c;
    }
}

TEST(ResizePng, KeepsAlphaAndHandlesOnePixelSources) {
    PngImage png = PngImage::CreateBlank(COLOR_RGBALPHA, 1, 1);
    png.Image.setPixelColor(0, 0, QColor(10, 20, 30, 40));
    ResizePng(png, 3, 2);  // a single pixel spreads over the whole picture
    ASSERT_EQ(png.Image.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(png.Image.pixelColor(x, y), QColor(10, 20, 30, 40));
    // Resizing to the current size leaves the image equal to what it was.
    const QImage before = png.Image;
    ResizePng(png, 3, 2);  // same size: untouched
    EXPECT_EQ(png.Image, before);
}

TEST(ResizeBitmap24, SwitchesTo24BitsAndResizes) {
    QImage bmp(2, 2, QImage::Format_ARGB32);
    bmp.fill(qRgba(40, 80, 120, 10));
    // The output is 24-bit, so alpha is dropped. The colour survives unchanged even though the
    // source pixels had an alpha of 10.
    ResizeBitmap24(bmp, 5, 4);
    EXPECT_EQ(bmp.format(), QImage::Format_BGR888);
    ASSERT_EQ(bmp.size(), QSize(5, 4));
    EXPECT_EQ(bmp.pixel(4, 3), qRgb(40, 80, 120));
}

// ---- Rotation by any angle --------------------------------------------------------------------

TEST(RotateBitmap, QuarterTurnWithGrowIsExact) {
    QImage bmp(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) bmp.setPixel(x, y, qRgb(x * 50, y * 100, 7));
    const QImage src = bmp;
    // With grow, a quarter turn swaps the sizes (3 x 2 becomes 2 x 3). Pixel (x, y) lands at (h -
    // 1 - y, x), the same clockwise mapping as RotateCopy90. Every pixel is covered, so the
    // background never shows.
    RotateBitmap(bmp, 90, true, 0x0000FF);
    ASSERT_EQ(bmp.size(), QSize(2, 3));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.pixel(2 - 1 - y, x), src.pixel(x, y)) << x << "," << y;
}

TEST(RotateBitmap, WithoutGrowKeepsSizeAndFillsBackground) {
    QImage bmp(40, 10, QImage::Format_RGB32);
    bmp.fill(qRgb(255, 255, 255));
    RotateBitmap(bmp, 90, false, 0x00FF0000);  // background blue as 0x00BBGGRR
    ASSERT_EQ(bmp.size(), QSize(40, 10));
    // Without grow, the turned 10-wide strip covers column 20 but not column 0, which gets the
    // background colour.
    EXPECT_EQ(bmp.pixel(0, 5), qRgb(0, 0, 255));   // left of the turned strip
    EXPECT_EQ(bmp.pixel(20, 5), qRgb(255, 255, 255));
    QImage grown(30, 20, QImage::Format_RGB32);
    grown.fill(Qt::white);
    RotateBitmap(grown, 45, true, 0);
    EXPECT_EQ(grown.size(), QSize(35, 35));  // round(30 * 0.7071 + 20 * 0.7071)
    // After a 45-degree turn the corner lies outside the picture and takes the black background,
    // while the centre is covered.
    EXPECT_EQ(grown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(grown.pixel(17, 17), qRgb(255, 255, 255));
}

// ---- Scaling and loading ----------------------------------------------------------------------

TEST(ScaleBitmapWIC, NearestAndSmoothModes) {
    QImage bmp(2, 1, QImage::Format_RGB32);
    bmp.setPixel(0, 0, qRgb(0, 0, 0));
    bmp.setPixel(1, 0, qRgb(200, 200, 200));
    QImage nearest = bmp, smooth = bmp;
    // Nearest-neighbour scaling from 2 to 8 columns gives columns 0 to 3 from source column 0 and
    // columns 4 to 7 from source column 1. The smooth mode must produce a value strictly between
    // the two at column 4.
    ScaleBitmapWIC(nearest, 8, 2, WICBitmapInterpolationModeNearestNeighbor);
    ScaleBitmapWIC(smooth, 8, 2, WICBitmapInterpolationModeFant);
    ASSERT_EQ(nearest.size(), QSize(8, 2));
    EXPECT_EQ(nearest.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qRed(nearest.pixel(3, 0)), 0);
    EXPECT_EQ(qRed(nearest.pixel(4, 0)), 200);
    const int mid = qRed(smooth.pixel(4, 0));
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 200);
}

TEST(LoadImageWIC, QtFormatsFfmpegFormatsAndFailures) {
    test::App();
    QTemporaryDir dir;
    const QString png = dir.filePath("Pic.png"), pcx = dir.filePath("pic.pcx"), bad = dir.filePath("bad.png");
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=12x6", "-frames:v", "1", png}));
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "color=c=blue:size=10x4", "-frames:v", "1", pcx}));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    QImage img;
    ASSERT_TRUE(LoadImageWIC(dir.filePath("PIC.PNG"), img));  // letter case of the name ignored
    EXPECT_EQ(img.size(), QSize(12, 6));
    EXPECT_GE(qRed(img.pixel(3, 3)), 250);
    ASSERT_TRUE(LoadImageWIC(pcx, img));  // a format only FFmpeg reads
    EXPECT_EQ(img.size(), QSize(10, 4));
    EXPECT_GE(qBlue(img.pixel(2, 2)), 250);
    // A text file with a .png name and a file that does not exist both fail.
    EXPECT_FALSE(LoadImageWIC(bad, img));
    EXPECT_FALSE(LoadImageWIC(dir.filePath("missing.png"), img));
    EXPECT_EQ(img.size(), QSize(10, 4));  // target unchanged by failures
}

// ---- Frame bitmap -----------------------------------------------------------------------------

TEST(TFastBitmap, CreationRules) {
    // A zero width, zero height or zero bit depth gives an empty bitmap with null bits and null
    // scan lines. A negative width or an unsupported depth of 12 throws instead.
    for (auto [x, y, bits] : {std::tuple{0, 100, 32}, {100, 0, 32}, {10, 10, 0}}) {
        TFastBitmap bmp(x, y, static_cast<uint16_t>(bits));
        EXPECT_FALSE(bmp.HasPixels());
        EXPECT_EQ(bmp.bits(), nullptr);
        EXPECT_EQ(bmp.GetScanLine(0), nullptr);
    }
    TFastBitmap bmp(10, 10, 32);
    ASSERT_TRUE(bmp.HasPixels());
    EXPECT_EQ(bmp.BytesPerPixel(), 4);
    // At 32 bits, 10 pixels make 40 bytes per line, with no padding.
    EXPECT_EQ(bmp.BytesPerLine(), 40);
    EXPECT_EQ(bmp.SMode(), COLORONCOLOR);
    EXPECT_FALSE(bmp.NoStrecth());
    EXPECT_FALSE(bmp.DrawTransparent);
    EXPECT_THROW(TFastBitmap(-1, 5, 32), EFastBitmapError);
    EXPECT_THROW(TFastBitmap(5, 5, 12), EFastBitmapError);
}

TEST(TFastBitmap, ScanLinesCountFromTheLastRowAndSizeChangesDoNotMovePixels) {
    TFastBitmap bmp(3, 4, 32);
    EXPECT_EQ(bmp.GetScanLine(0), bmp.bits() + 3 * 12);
    EXPECT_EQ(bmp.GetScanLine(3), bmp.bits());
    EXPECT_EQ(bmp.GetScanLine(4), nullptr);
    EXPECT_EQ(bmp.GetScanLine(-1), nullptr);
    bmp.SetHeight(100);  // stores the number only
    EXPECT_EQ(bmp.Height(), 100);
    EXPECT_EQ(bmp.GetScanLine(0), bmp.bits() + 3 * 12);
    EXPECT_EQ(bmp.GetScanLine(50), nullptr);
}

// Opaque drawing copies colours whatever the pixels' alpha says; below 255 it blends.
TEST(TFastBitmap, DrawTOFrameCopiesAt255AndBlendsBelow) {
    test::App();
    TFastBitmap bmp(2, 1, 32);
    auto* px = reinterpret_cast<uint32_t*>(bmp.bits());
    // The left pixel is red with alpha 0 and the right pixel is opaque blue. This tells apart a
    // draw that copies colours from one that applies each pixel's alpha.
    px[0] = 0x00FF0000;  // red with alpha 0
    px[1] = 0xFF0000FF;  // opaque blue

    struct Case {
        int alpha;
        QRgb left, right;
    } cases[] = {
        {255, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {300, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {254, qRgb(0, 255, 0), qRgb(0, 1, 254)},  // transparent pixel leaves the green target
        {0, qRgb(0, 255, 0), qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        QImage target(2, 1, QImage::Format_RGB32);
        target.fill(qRgb(0, 255, 0));
        QPainter painter(&target);
        bmp.DrawTOFrame(painter, QRect(0, 0, 2, 1), 0, 0, c.alpha);
        painter.end();
        EXPECT_EQ(target.pixel(0, 0), c.left) << c.alpha;
        const QRgb right = target.pixel(1, 0);
        EXPECT_NEAR(qGreen(right), qGreen(c.right), 1) << c.alpha;
        EXPECT_NEAR(qBlue(right), qBlue(c.right), 1) << c.alpha;
    }
}

TEST(TFastBitmap, ClipAndStretchFamily) {
    test::App();
    TFastBitmap bmp(4, 2, 32);
    auto* px = reinterpret_cast<uint32_t*>(bmp.bits());
    // The blue channels hold 0, 30, 60 and so on, so each target column shows which source pixel
    // was sampled.
    for (int i = 0; i < 8; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 30);
    // ClipX 2 and ClipY 1: only the top-left 2 x 1 pixels, stretched over 4 x 2.
    QImage target(4, 2, QImage::Format_RGB32);
    bmp.DrawBitsFrameDC(&target, QRect(0, 0, 4, 2), 2, 1, 255);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(qBlue(target.pixel(0, y)), 0);
        EXPECT_EQ(qBlue(target.pixel(1, y)), 0);
        EXPECT_EQ(qBlue(target.pixel(2, y)), 30);
        EXPECT_EQ(qBlue(target.pixel(3, y)), 30);
    }
    // The outside buffer of the DrawVLCFrame pair; blending first copies it into the bits.
    std::vector<uint32_t> vlc(8, 0xFF808080u);
    // The bitmap draws from this outside grey buffer. The opaque DC draw shows it without touching
    // the bits, while DrawVLCFrame at alpha 128 first copies it into the bits, which the px[0]
    // check confirms.
    bmp.SetVLCFrame(reinterpret_cast<const uint8_t*>(vlc.data()));
    target.fill(Qt::black);
    bmp.DrawVLCFrameDC(&target, QRect(0, 0, 4, 2), 0, 0, 255);
    EXPECT_EQ(target.pixel(3, 1), qRgb(128, 128, 128));
    EXPECT_EQ(px[0], 0xFF000000u);  // opaque draw leaves the bits alone
    QPainter painter(&target);
    bmp.DrawVLCFrame(painter, QRect(0, 0, 4, 2), 0, 0, 128);
    painter.end();
    EXPECT_EQ(px[0], 0xFF808080u);
    // Full clipping draws nothing.
    target.fill(Qt::black);
    bmp.DrawBitsFrameDC(&target, QRect(0, 0, 4, 2), 4, 0, 255);
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace zindo::video
