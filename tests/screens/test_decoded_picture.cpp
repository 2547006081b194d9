// A software screen's decoder picture: converted straight into the image a paint draws on,
// with the same pixels the frame bitmap would show, and left alone wherever the painter could
// not take it directly; the frame path's hand-over between decoder pictures and bitmaps.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "screens/decoded_picture.h"
#include "screens/frame_path.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace zindo::screens {
namespace {

constexpr QRgb kUntouched = 0xFFFF00FFu;

// A width x height picture of the given format with a gradient in every plane.
struct Picture {
    AVFrame* frame = av_frame_alloc();
    Picture(int format, int width, int height) {
        frame->format = format;
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame, 0) < 0) return;
        for (int p = 0; p < 4 && frame->data[p]; ++p) {
            const int rows = p == 0 || p == 3 ? height : (height + 1) / 2;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < frame->linesize[p]; ++x) frame->data[p][y * frame->linesize[p] + x] = (x * 3 + y * 5 + p * 40) & 0xFF;
        }
    }
    ~Picture() { av_frame_free(&frame); }
};

QImage Canvas(QImage::Format format = QImage::Format_RGB32) {
    QImage canvas(100, 80, format);
    canvas.fill(kUntouched);
    return canvas;
}

TEST(DecodedPicture, PaintsIntoTheImageWhatTheFrameBitmapWouldShow) {
    Picture yuv(AV_PIX_FMT_YUV420P, 64, 48);
    DecodedPicture picture;
    ASSERT_TRUE(picture.Take(*yuv.frame));
    std::unique_ptr<video::TFastBitmap> reference;
    ASSERT_TRUE(picture.ConvertInto(QSize(40, 30), reference));
    ASSERT_TRUE(reference);
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage canvas = Canvas(format);
        {
            QPainter painter(&canvas);
            painter.translate(5, 7);
            ASSERT_TRUE(picture.PaintDirect(painter, QRect(3, 2, 40, 30)));
        }
        int differing = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const bool inside = x >= 8 && x < 48 && y >= 9 && y < 39;
                const QRgb want = inside ? (reference->Image().pixel(x - 8, y - 9) | 0xFF000000u) : kUntouched;
                differing += canvas.pixel(x, y) != want;
            }
        EXPECT_EQ(differing, 0) << format;
    }
}

TEST(DecodedPicture, LeavesThePaintAloneWhenThePainterCannotTakeItDirectly) {
    Picture yuv(AV_PIX_FMT_YUV420P, 64, 48);
    struct Case {
        const char* what;
        QImage::Format format;
        QRect target;
        std::function<void(QPainter&)> setup;
    };
    const Case cases[] = {
        {"own clip", QImage::Format_RGB32, QRect(0, 0, 40, 30), [](QPainter& p) { p.setClipRect(0, 0, 10, 10); }},
        {"faded", QImage::Format_RGB32, QRect(0, 0, 40, 30), [](QPainter& p) { p.setOpacity(0.5); }},
        {"scaled", QImage::Format_RGB32, QRect(0, 0, 40, 30), [](QPainter& p) { p.scale(2, 2); }},
        {"half-pixel shift", QImage::Format_RGB32, QRect(0, 0, 40, 30), [](QPainter& p) { p.translate(0.5, 0); }},
        {"partly outside", QImage::Format_RGB32, QRect(70, 60, 40, 30), [](QPainter&) {}},
        {"16-bit image", QImage::Format_RGB16, QRect(0, 0, 40, 30), [](QPainter&) {}},
        {"empty target", QImage::Format_RGB32, QRect(), [](QPainter&) {}},
    };
    DecodedPicture picture;
    ASSERT_TRUE(picture.Take(*yuv.frame));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage canvas = Canvas(c.format);
        const QImage before = canvas.copy();
        {
            QPainter painter(&canvas);
            c.setup(painter);
            EXPECT_FALSE(picture.PaintDirect(painter, c.target));
        }
        EXPECT_EQ(canvas, before);
    }
    // Nothing taken, nothing painted.
    DecodedPicture empty;
    QImage canvas = Canvas();
    QPainter painter(&canvas);
    EXPECT_FALSE(empty.PaintDirect(painter, QRect(0, 0, 40, 30)));
}

TEST(DecodedPicture, PicturesWithAlphaAreNotTaken) {
    Picture yuva(AV_PIX_FMT_YUVA420P, 64, 48);
    DecodedPicture picture;
    EXPECT_FALSE(picture.Take(*yuva.frame));
    EXPECT_TRUE(picture.Empty());
}

// A decoder picture is the newest until a BGRA frame comes; a paint that has to blend or
// turn makes it the frame bitmap, turned like a BGRA frame would be.
TEST(DecodedPicture, FramePathHandsOverBetweenDecoderPicturesAndBitmaps) {
    Picture yuv(AV_PIX_FMT_YUV420P, 64, 48);
    video::TVideoFrame decoded;
    decoded.Frame = yuv.frame;
    decoded.Format = AV_PIX_FMT_YUV420P;
    decoded.Width = 64;
    decoded.Height = 48;
    decoded.Data = yuv.frame->data[0];
    SoftwareFrames frames;
    ASSERT_TRUE(frames.CopyFrame(decoded, 90));
    EXPECT_TRUE(frames.HasPicture());
    ASSERT_TRUE(frames.SettleDecoded(QSize(30, 40), 90));
    EXPECT_TRUE(frames.decoded.Empty());
    ASSERT_TRUE(frames.curFrame);
    EXPECT_EQ(frames.curFrame->Width(), 30);
    EXPECT_EQ(frames.curFrame->Height(), 40);
    EXPECT_FALSE(frames.SettleDecoded(QSize(30, 40), 90));  // nothing waits any more

    ASSERT_TRUE(frames.CopyFrame(decoded, 0));
    std::vector<uint32_t> pixels(30 * 40, 0xFF0000FFu);
    video::TVideoFrame bgra;
    bgra.Format = video::kPixelFormatBgra;
    bgra.Width = 30;
    bgra.Height = 40;
    bgra.Data = reinterpret_cast<uint8_t*>(pixels.data());
    ASSERT_TRUE(frames.CopyFrame(bgra, 0));
    EXPECT_TRUE(frames.decoded.Empty());
    EXPECT_EQ(frames.curFrame->Image().pixel(0, 0), 0xFF0000FFu);

    // Unturned, a picture settles into the bitmap of its size that it replaces.
    const video::TFastBitmap* before = frames.curFrame.get();
    ASSERT_TRUE(frames.CopyFrame(decoded, 0));
    std::unique_ptr<video::TFastBitmap> reference;
    ASSERT_TRUE(frames.decoded.ConvertInto(QSize(30, 40), reference));
    ASSERT_TRUE(reference);
    ASSERT_TRUE(frames.SettleDecoded(QSize(30, 40), 0));
    EXPECT_EQ(frames.curFrame.get(), before);
    EXPECT_EQ(frames.curFrame->Image(), reference->Image());
}

}  // namespace
}  // namespace zindo::screens
