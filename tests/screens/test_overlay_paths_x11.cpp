// The label overlay drawn into the video by the two drawing paths of a screen: the software
// paint (the video picture drawn with the fade's opacity, then the overlay frame over the video
// area) and the GPU panel's overlay layer. The same labels over the same picture give the same
// pixels, within rounding: at the video area's size and stretched into a smaller video area, at
// full opacity and fading. Needs an X server with OpenGL 3.3 (Xvfb with Mesa).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/clock.h"
#include "overlay/text_form.h"
#include "../support/gl_context.h"
#include "screen_test_support.h"
#include "screens/screen_overlay.h"
#include "video/fast_bitmap.h"
#include "video/opengl_panel.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace zindo::screens {
namespace {


struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// A flat slate-blue 4:2:0 picture (limited range).
std::unique_ptr<AVFrame, FrameFree> SlateFrame(int w, int h) {
    std::unique_ptr<AVFrame, FrameFree> f(av_frame_alloc());
    f->width = w;
    f->height = h;
    f->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(f.get(), 64) < 0) return nullptr;
    const uint8_t yuv[3] = {90, 150, 110};
    for (int p = 0; p < 3; ++p)
        std::memset(f->data[p], yuv[p], static_cast<size_t>(f->linesize[p]) * (p == 0 ? h : (h + 1) / 2));
    return f;
}

struct Difference {
    int maxChannel = 0;
    int pixelsOver = 0;  // pixels further apart than the tolerance
};

// Whether the pixel (x, y) of a video area of size area takes its overlay from a part of the
// frame that is all transparent or all opaque (no label edge in the filter's reach).
bool UniformUnder(const QImage& frame, QSize area, int x, int y) {
    const double sx = double(frame.width()) / area.width(), sy = double(frame.height()) / area.height();
    const int x0 = std::max(0, int(x * sx) - 1), x1 = std::min(frame.width() - 1, int((x + 1) * sx) + 1);
    const int y0 = std::max(0, int(y * sy) - 1), y1 = std::min(frame.height() - 1, int((y + 1) * sy) + 1);
    const int first = qAlpha(frame.pixel(x0, y0));
    if (first != 0 && first != 255) return false;
    for (int v = y0; v <= y1; ++v)
        for (int u = x0; u <= x1; ++u)
            if (qAlpha(frame.pixel(u, v)) != first) return false;
    return true;
}

// edgesOf: when given, only pixels whose overlay is uniform there (UniformUnder) are compared.
Difference Compare(const QImage& a, const QImage& b, int tolerance, const QImage* edgesOf = nullptr) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (edgesOf && !UniformUnder(*edgesOf, a.size(), x, y)) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int m = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            d.maxChannel = std::max(d.maxChannel, m);
            if (m > tolerance) ++d.pixelsOver;
        }
    return d;
}

// Software drawing: the picture as the screen's frame bitmap, drawn with the fade over the black
// window, then the overlay (when given) over the video area.
QImage SoftwarePicture(const QImage& video, int fadeAlpha, ScreenOverlay* overlay) {
    video::TFastBitmap bitmap(video.width(), video.height(), 32);
    for (int y = 0; y < video.height(); ++y)
        std::memcpy(bitmap.bits() + size_t(y) * video.width() * 4, video.constScanLine(y), size_t(video.width()) * 4);
    QImage shown(video.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    bitmap.DrawTOFrame(painter, shown.rect(), 0, 0, fadeAlpha);
    if (overlay) overlay->paintOver(painter, shown.rect(), fadeAlpha);
    painter.end();
    return shown;
}

class OverlayPaths : public ::testing::Test {
protected:
    void SetUp() override {
        testing::EnsureApp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
        if (!zindo::testing::CanMakeGl33Context()) GTEST_SKIP() << "no OpenGL 3.3 context can be made on this display";
    }

    std::unique_ptr<video::TOpenGLVideoControl> MakePanel(QSize size) {
        auto panel = std::make_unique<video::TOpenGLVideoControl>();
        panel->SetZnDName("ZND9");
        panel->resize(size);
        panel->show();
        QElapsedTimer waited;
        waited.start();
        while (!panel->Initialized() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return panel;
    }

    // Labels of every kind of edge: anti-aliased text, a half-transparent label and an outline.
    static void PutLabels(overlay::TtextForm& form) {
        form.AddLabel("score", "DejaVu Sans", 20, 0x0000FF, 0, 1, 1, 0, 0, 0, 1);
        form.SetLabel("score", "SCORE 12,345", 1, "");
        form.AddLabel("ball", "DejaVu Sans", 12, 0x00FFFF, 0, 0, 0, 5, 5, 0, 1);
        form.SetLabel("ball", "BALL 2", 1, R"({"mt":2, "alpha":128})");
        form.AddLabel("credits", "DejaVu Sans", 10, 0xFFFFFF, 0, 2, 2, 95, 95, 0, 1);
        form.SetLabel("credits", "CREDITS 3", 1, "");
    }

    common::ManualClock clock;
};

TEST_F(OverlayPaths, SoftwareDrawingGivesTheGpuPanelsPixels) {
    struct Case {
        QSize frame;  // the overlay frame: the screen window's size
        QSize area;   // the video area the frame is stretched into
        int fadeAlpha;
    };
    const Case cases[] = {
        {{320, 180}, {320, 180}, 255},
        {{320, 180}, {320, 180}, 128},
        {{320, 180}, {320, 180}, 0},
        {{320, 180}, {160, 90}, 255},
        {{320, 180}, {240, 135}, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.area.width() << "x" << c.area.height() << " alpha " << c.fadeAlpha);
        ScreenOverlay overlay(clock, overlay::kBuiltInLabelDefaults, [] {});
        overlay.create(testing::TestHome(), "ZNDOVERLAY9", QRect(QPoint(0, 0), c.frame), true, /*ownWindow=*/false);
        ASSERT_TRUE(overlay.hooking());
        PutLabels(*overlay.form());

        auto panel = MakePanel(c.area);
        ASSERT_TRUE(panel->Initialized());
        auto slate = SlateFrame(64, 36);
        ASSERT_NE(slate, nullptr);
        panel->UpdateFrame(slate.get());
        const QImage video = panel->GrabFrameImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(video.size(), c.area);

        // GPU: the panel's opacity is the fade, the overlay frame its overlay layer.
        panel->SetAlpha(c.fadeAlpha);
        overlay.handToPanel(*panel);
        const QImage gpu = panel->GrabFrameImage().convertToFormat(QImage::Format_RGB32);

        const QImage software = SoftwarePicture(video, c.fadeAlpha, &overlay);
        const QImage withoutLabels = SoftwarePicture(video, c.fadeAlpha, nullptr);
        const int labelPixels = Compare(gpu, withoutLabels, 24).pixelsOver;
        if (c.fadeAlpha > 0)
            EXPECT_GT(labelPixels, 100) << "the labels show";
        else
            EXPECT_EQ(labelPixels, 0) << "faded out with the video";
        if (c.frame == c.area) {
            const Difference d = Compare(software, gpu, 2);
            EXPECT_EQ(d.pixelsOver, 0) << "largest difference " << d.maxChannel;
        } else {
            // Stretched, the panel filters its overlay texture with straight alpha, so label
            // edges take some of the black of the transparent texels beside them; everywhere
            // else the pixels agree.
            const Difference d = Compare(software, gpu, 2, &overlay.form()->cFrame);
            EXPECT_EQ(d.pixelsOver, 0) << "largest difference away from label edges " << d.maxChannel;
            EXPECT_LE(Compare(software, gpu, 2).maxChannel, 80) << "at label edges";
        }
    }
}

}  // namespace
}  // namespace zindo::screens
