// The OpenGL panel under a real X server: known YUV planes rendered at each rotation and quality
// and read back, opacity and image layers, the fade snapshot, size changes and resets, and
// PNG screenshots of a rotated test pattern.
#include "test_support.h"
#include "video/opengl_panel.h"
#include "video/picture_routines.h"

#include <QElapsedTimer>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <memory>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace zindo::video {
namespace {

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

struct Yuv {
    int y, u, v;
};

// A planar frame whose padding bytes past each row are garbage, so that a panel ignoring the
// line size shows it.
FramePtr MakeFrame(int w, int h, int format, const std::function<Yuv(int x, int y)>& fill) {
    FramePtr f(av_frame_alloc());
    f->width = w;
    f->height = h;
    f->format = format;
    if (av_frame_get_buffer(f.get(), 64) < 0) return nullptr;
    const int cdivH = format == AV_PIX_FMT_YUV422P ? 1 : 2;
    for (int p = 0; p < 3; ++p) {
        const int ph = p == 0 ? h : h / cdivH;
        for (int y = 0; y < ph; ++y) std::fill_n(f->data[p] + y * f->linesize[p], f->linesize[p], uint8_t{0xFF});
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(fill(x, y).y);
    for (int y = 0; y < h / cdivH; ++y)
        for (int x = 0; x < w / 2; ++x) {
            const Yuv c = fill(x * 2, y * cdivH);
            f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(c.u);
            f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(c.v);
        }
    return f;
}

FramePtr SolidFrame(int w, int h, int format, Yuv c) {
    return MakeFrame(w, h, format, [c](int, int) { return c; });
}

// Limited-range BT.601, as the panel converts.
QColor Bt601(Yuv c) {
    const double y = (c.y / 255.0 - 0.0625) * 1.164, u = c.u / 255.0 - 0.5, v = c.v / 255.0 - 0.5;
    auto to8 = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    return QColor(to8(y + 1.596 * v), to8(y - 0.391 * u - 0.813 * v), to8(y + 2.018 * u));
}

::testing::AssertionResult Near(QColor got, QColor want, int tol = 2) {
    if (std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
        std::abs(got.blue() - want.blue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.red() << "," << got.green() << "," << got.blue()
                                         << ") want (" << want.red() << "," << want.green() << "," << want.blue()
                                         << ")";
}

class OpenGLPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        if (!test::Gl33Available()) GTEST_SKIP() << "no OpenGL 3.3 context can be made on this display";
    }

    // A shown panel of the given size, initialised by its first exposure.
    std::unique_ptr<TOpenGLVideoControl> MakePanel(int w, int h) {
        auto panel = std::make_unique<TOpenGLVideoControl>();
        panel->SetZnDName("ZND1");
        panel->SetLogSink([this](const QString& l) { log_ << l; });
        panel->resize(w, h);
        panel->show();
        QElapsedTimer waited;
        waited.start();
        while (!panel->Initialized() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(panel->Initialized()) << log_.join("\n").toStdString();
        EXPECT_EQ(panel->ClientSizePx(), QSize(w, h));
        return panel;
    }

    static QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

    QStringList log_;
};

TEST_F(OpenGLPanelTest, InitialisationLogsAndDefaults) {
    auto panel = MakePanel(32, 32);
    ASSERT_TRUE(panel->Initialized());
    EXPECT_EQ(panel->LastWidth(), -1);
    EXPECT_TRUE(log_.filter("FF:  OpenGL Version: ").size() == 1) << log_.join("\n").toStdString();
    const QStringList ready = log_.filter("FF:  FFMPEG *****  OpenGL: ");
    ASSERT_EQ(ready.size(), 1);
    EXPECT_TRUE(ready[0].contains(QRegularExpression(R"(OpenGL: \d\.\d  \[Driver: )"))) << ready[0].toStdString();
    EXPECT_TRUE(ready[0].contains(" ZND1 FF:  FFMPEG"));
    // No frame yet: the panel shows black, not the colour of empty planes.
    const QImage img = panel->GrabFrameImage();
    EXPECT_TRUE(Near(At(img, 16, 16), Qt::black, 0));
}

// Solid colours through both chroma layouts and every quality.
TEST_F(OpenGLPanelTest, SolidColoursMatchBt601AtEveryQuality) {
    auto panel = MakePanel(40, 24);
    const Yuv colours[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}, {16, 128, 128}, {126, 60, 200}};
    for (int format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P}) {
        for (int q = 0; q <= 3; ++q) {
            panel->SetQuality(static_cast<TVideoQuality>(q));
            for (const Yuv& c : colours) {
                auto frame = SolidFrame(20, 12, format, c);
                panel->UpdateFrame(frame.get());
                const QImage img = panel->GrabFrameImage();
                for (QPoint p : {QPoint(0, 0), QPoint(20, 12), QPoint(39, 23)})
                    EXPECT_TRUE(Near(At(img, p.x(), p.y()), Bt601(c)))
                        << "format " << format << " quality " << q << " yuv " << c.y << "," << c.u << "," << c.v;
            }
        }
    }
    EXPECT_EQ(panel->LastWidth(), 20);
    EXPECT_EQ(panel->LastHeight(), 12);
}

// A picture of four coloured quadrants lands where the rotation table puts it, for both chroma
// layouts.
TEST_F(OpenGLPanelTest, RotationTurnsThePicture) {
    const Yuv tl{81, 90, 240}, tr{145, 54, 34}, bl{41, 240, 110}, br{235, 128, 128};
    auto quadrants = [&](int x, int y) { return y < 8 ? (x < 8 ? tl : tr) : (x < 8 ? bl : br); };
    // Where each source quadrant appears: top-left, top-right, bottom-left, bottom-right of the panel.
    struct Case {
        float rotation;
        Yuv shownTL, shownTR, shownBL, shownBR;
    } cases[] = {
        {0, tl, tr, bl, br},
        {90, bl, tl, br, tr},  // a quarter turn clockwise: the top row becomes the right column
        {180, br, bl, tr, tl},
        {270, tr, br, tl, bl},
    };
    auto panel = MakePanel(64, 64);
    for (int format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P}) {
        auto frame = MakeFrame(16, 16, format, quadrants);
        for (const Case& c : cases) {
            panel->SetRotation(c.rotation);
            panel->UpdateFrame(frame.get());
            const QImage img = panel->GrabFrameImage();
            EXPECT_TRUE(Near(At(img, 12, 12), Bt601(c.shownTL))) << c.rotation << " fmt " << format;
            EXPECT_TRUE(Near(At(img, 52, 12), Bt601(c.shownTR))) << c.rotation << " fmt " << format;
            EXPECT_TRUE(Near(At(img, 12, 52), Bt601(c.shownBL))) << c.rotation << " fmt " << format;
            EXPECT_TRUE(Near(At(img, 52, 52), Bt601(c.shownBR))) << c.rotation << " fmt " << format;
        }
    }
}

TEST_F(OpenGLPanelTest, RotationNormalisationAndAlphaClamp) {
    struct Case {
        float in;
        int out;
    } cases[] = {{450, 90}, {-90, 270}, {45, 0}, {360, 0}, {720 + 180, 180}, {-360, 0}, {90.5f, 0}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(TOpenGLVideoControl::NormaliseRotation(c.in), c.out) << c.in;
    auto panel = MakePanel(8, 8);
    panel->SetRotation(450);
    EXPECT_EQ(panel->RotationI(), 90);
    EXPECT_EQ(panel->Rotation(), 90.0f);
    for (auto [in, out] : {std::pair{300, 255}, {-5, 0}, {77, 77}}) {
        panel->SetAlpha(in);
        EXPECT_EQ(panel->Alpha(), out);
    }
}

// A luma gradient: read back exactly at texel centres; sharpening overshoots at a step edge;
// vqLow samples nearest texels when the picture is magnified.
TEST_F(OpenGLPanelTest, GradientSharpenAndNearestSampling) {
    auto panel = MakePanel(64, 16);
    auto gradient = MakeFrame(64, 16, AV_PIX_FMT_YUV420P, [](int x, int) { return Yuv{16 + x * 3, 128, 128}; });
    panel->UpdateFrame(gradient.get());
    QImage img = panel->GrabFrameImage();
    for (int x : {0, 10, 33, 63}) EXPECT_TRUE(Near(At(img, x, 8), Bt601({16 + x * 3, 128, 128}))) << x;

    auto step = MakeFrame(64, 16, AV_PIX_FMT_YUV420P, [](int x, int) { return Yuv{x < 32 ? 60 : 180, 128, 128}; });
    panel->UpdateFrame(step.get());
    panel->SetQuality(TVideoQuality::vqMedium);
    const int plainDark = At(panel->GrabFrameImage(), 31, 8).red();
    const int plainBright = At(panel->GrabFrameImage(), 32, 8).red();
    panel->SetQuality(TVideoQuality::vqHigh);
    img = panel->GrabFrameImage();
    const int highDark = At(img, 31, 8).red(), highBright = At(img, 32, 8).red();
    panel->SetQuality(TVideoQuality::vqUltra);
    img = panel->GrabFrameImage();
    EXPECT_LT(highDark, plainDark);
    EXPECT_GT(highBright, plainBright);
    EXPECT_LT(At(img, 31, 8).red(), highDark);
    EXPECT_GT(At(img, 32, 8).red(), highBright);
    EXPECT_TRUE(Near(At(img, 10, 8), Bt601({60, 128, 128})));  // flat areas stay unchanged

    // 8 columns magnified 8 times: linear filtering makes in-between shades, nearest does not.
    auto stripes = MakeFrame(8, 2, AV_PIX_FMT_YUV420P, [](int x, int) { return Yuv{x % 2 ? 235 : 16, 128, 128}; });
    auto countMixed = [&] {
        const QImage shot = panel->GrabFrameImage();
        int mixed = 0;
        for (int x = 0; x < 64; ++x) {
            const int r = At(shot, x, 8).red();
            if (r > 3 && r < 252) ++mixed;
        }
        return mixed;
    };
    panel->SetQuality(TVideoQuality::vqMedium);
    panel->UpdateFrame(stripes.get());
    EXPECT_GT(countMixed(), 20);
    panel->SetQuality(TVideoQuality::vqLow);
    EXPECT_EQ(countMixed(), 0);
    // Textures made for a new size keep the chosen quality.
    auto stripes2 = MakeFrame(16, 2, AV_PIX_FMT_YUV420P, [](int x, int) { return Yuv{x % 2 ? 235 : 16, 128, 128}; });
    panel->UpdateFrame(stripes2.get());
    EXPECT_EQ(countMixed(), 0);
}

TEST_F(OpenGLPanelTest, OpacityAndImageLayers) {
    auto panel = MakePanel(32, 32);
    auto white = SolidFrame(16, 16, AV_PIX_FMT_YUV420P, {235, 128, 128});
    panel->UpdateFrame(white.get());
    panel->SetAlpha(128);  // the video over the black background
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 5, 5), QColor(128, 128, 128)));
    panel->SetAlpha(255);

    // Overlay: left half red at alpha 128, right half transparent (B, G, R, A bytes).
    std::vector<uint8_t> overlay(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &overlay[static_cast<size_t>((y * 4 + x) * 4)];
            p[0] = 0, p[1] = 0, p[2] = 255, p[3] = x < 2 ? 128 : 0;
        }
    panel->SetOverlayImage(4, 4, overlay.data());
    EXPECT_TRUE(panel->HasOverlayImage());
    QImage img = panel->GrabFrameImage();
    EXPECT_TRUE(Near(At(img, 4, 16), QColor(255, 127, 127)));
    EXPECT_TRUE(Near(At(img, 28, 16), Qt::white));
    panel->SetAlpha(128);  // the overlay follows the panel's opacity: red at 0.25 over grey 128
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 4, 16), QColor(160, 96, 96)));
    panel->SetAlpha(255);
    panel->SetOverlayImage(0, 100, overlay.data());
    EXPECT_FALSE(panel->HasOverlayImage());
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 4, 16), Qt::white));

    // Middle layer from a 32-bit frame with a padded row stride: opaque green, under the
    // animated overlay (opaque blue top row band).
    FramePtr middle(av_frame_alloc());
    middle->width = 2;
    middle->height = 2;
    middle->format = AV_PIX_FMT_BGRA;
    ASSERT_GE(av_frame_get_buffer(middle.get(), 64), 0);
    ASSERT_GT(middle->linesize[0], 8);
    for (int y = 0; y < 2; ++y) {
        std::fill_n(middle->data[0] + y * middle->linesize[0], middle->linesize[0], uint8_t{0xFF});
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = middle->data[0] + y * middle->linesize[0] + x * 4;
            p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 255;
        }
    }
    panel->UpdateFrameTrans(middle.get());
    EXPECT_TRUE(panel->HasMiddleLayer());
    EXPECT_EQ(panel->MiddleWidth(), 2);
    const uint8_t ani[4 * 2] = {255, 0, 0, 255, 255, 0, 0, 0};  // 1 x 2: opaque blue above clear
    panel->SetAniOverlayImage(1, 2, ani);
    EXPECT_TRUE(panel->HasAniOverlay());
    img = panel->GrabFrameImage();
    EXPECT_TRUE(Near(At(img, 16, 4), Qt::blue));
    EXPECT_TRUE(Near(At(img, 16, 28), Qt::green));
    panel->SetAniOverlayImage(0, 0, nullptr);
    EXPECT_FALSE(panel->HasAniOverlay());
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 16, 4), Qt::green));
}

// A picture exactly the size of the window shows every texel unchanged, at each rotation: a
// neighbour's value in any pixel (a texel off by one) fails.
TEST_F(OpenGLPanelTest, WindowSizedPictureShowsEachTexel) {
    const int W = 32, H = 16;
    auto luma = [](int x, int y) { return 16 + (x * 37 + y * 91) % 220; };
    auto frame = MakeFrame(W, H, AV_PIX_FMT_YUV420P, [&](int x, int y) { return Yuv{luma(x, y), 100, 160}; });
    auto wide = MakePanel(W, H), tall = MakePanel(H, W);
    for (int rotation : {0, 90, 180, 270}) {
        TOpenGLVideoControl& panel = rotation % 180 ? *tall : *wide;
        panel.SetRotation(static_cast<float>(rotation));
        for (TVideoQuality quality : {TVideoQuality::vqMedium, TVideoQuality::vqHigh}) {
            panel.SetQuality(quality);
            panel.UpdateFrame(frame.get());
            const QImage img = panel.GrabFrameImage();
            int wrong = 0;
            for (int py = 0; py < img.height(); ++py)
                for (int px = 0; px < img.width(); ++px) {
                    const int sx = rotation == 0 ? px : rotation == 90 ? py : rotation == 180 ? W - 1 - px : W - 1 - py;
                    const int sy = rotation == 0 ? py : rotation == 90 ? H - 1 - px : rotation == 180 ? H - 1 - py : px;
                    // Sharpening leaves a flat picture alone but not this one: compare unsharpened.
                    if (quality == TVideoQuality::vqMedium && !Near(At(img, px, py), Bt601({luma(sx, sy), 100, 160})))
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "rotation " << rotation;
        }
    }
    // Drawn larger than the picture the panel filters again: a magnified step has in-between shades.
    wide->resize(2 * W, 2 * H);
    QCoreApplication::processEvents();
    auto step = MakeFrame(W, H, AV_PIX_FMT_YUV420P, [](int x, int) { return Yuv{x < 16 ? 16 : 235, 128, 128}; });
    wide->SetRotation(0);
    wide->SetQuality(TVideoQuality::vqMedium);
    wide->UpdateFrame(step.get());
    const QImage big = wide->GrabFrameImage();
    ASSERT_EQ(big.width(), 2 * W);
    const int between = At(big, 32, 8).red();
    EXPECT_GT(between, 10);
    EXPECT_LT(between, 245);
}

// A layer with no visible pixel is left out of the picture; the same layer made visible again
// (same size, so the texture is only rewritten) shows.
TEST_F(OpenGLPanelTest, TransparentLayersLeaveThePictureAlone) {
    auto panel = MakePanel(16, 16);
    auto grey = SolidFrame(16, 16, AV_PIX_FMT_YUV420P, {126, 128, 128});
    panel->UpdateFrame(grey.get());
    const QColor video = At(panel->GrabFrameImage(), 8, 8);
    std::vector<uint8_t> layer(8 * 8 * 4, 0);  // clear, but with colour in the B, G, R bytes
    for (size_t i = 0; i < layer.size(); i += 4) layer[i + 2] = 255;
    panel->SetOverlayImage(8, 8, layer.data());
    panel->SetAniOverlayImage(8, 8, layer.data());
    EXPECT_TRUE(panel->HasOverlayImage());
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 8, 8), video, 0));
    layer[layer.size() - 1] = 255;  // the last texel, bottom right, opaque red
    panel->SetOverlayImage(8, 8, layer.data());
    QImage img = panel->GrabFrameImage();
    EXPECT_TRUE(Near(At(img, 15, 15), Qt::red));
    EXPECT_TRUE(Near(At(img, 2, 2), video, 0));
    panel->SetOverlayImage(0, 0, nullptr);
    panel->SetAniOverlayImage(8, 8, layer.data());
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 15, 15), Qt::red));
    panel->SetAlpha(0);  // nothing of the video nor of the layers: the black background
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 15, 15), Qt::black, 0));
}

TEST_F(OpenGLPanelTest, FadeSnapshotFadesTheOldPictureOut) {
    auto panel = MakePanel(32, 32);
    auto white = SolidFrame(16, 16, AV_PIX_FMT_YUV420P, {235, 128, 128});
    auto black = SolidFrame(16, 16, AV_PIX_FMT_YUV420P, {16, 128, 128});
    panel->UpdateFrame(white.get());
    panel->Render();

    // Alpha 255: no snapshot drawn even after the fade started.
    panel->TransitionFade(255, 50);
    EXPECT_TRUE(panel->HasSnapshot());
    EXPECT_TRUE(panel->FadeActive());
    panel->UpdateFrame(black.get());
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 10, 10), Qt::black));

    // Below 255: the snapshot at (255 - 50 * 0.8) / 255, the new video at 50 / 255 over it.
    panel->SetAlpha(50);
    const int want = static_cast<int>(std::lround(255.0 * (215.0 / 255.0) * (1.0 - 50.0 / 255.0)));
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 10, 10), QColor(want, want, want)));
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 1, 30), QColor(want, want, want)));  // not flipped or shifted

    panel->NewVideoPlay();  // forgets the snapshot
    EXPECT_FALSE(panel->HasSnapshot());
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 10, 10), Qt::black));
}

TEST_F(OpenGLPanelTest, SizeChangesResetsAndBadFrames) {
    auto panel = MakePanel(32, 16);
    auto a = SolidFrame(16, 8, AV_PIX_FMT_YUV420P, {81, 90, 240});
    auto b = SolidFrame(30, 10, AV_PIX_FMT_YUV422P, {145, 54, 34});
    panel->UpdateFrame(a.get());
    panel->UpdateFrame(b.get());
    EXPECT_EQ(panel->LastWidth(), 30);
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 16, 8), Bt601({145, 54, 34})));

    // Frames the panel cannot show are ignored and leave the picture alone.
    FramePtr bgra(av_frame_alloc());
    bgra->width = 4;
    bgra->height = 4;
    bgra->format = AV_PIX_FMT_BGRA;
    ASSERT_GE(av_frame_get_buffer(bgra.get(), 32), 0);
    FramePtr noPlanes(av_frame_alloc());
    noPlanes->width = 8;
    noPlanes->height = 8;
    noPlanes->format = AV_PIX_FMT_YUV420P;
    for (const AVFrame* bad : {static_cast<const AVFrame*>(nullptr), static_cast<const AVFrame*>(bgra.get()),
                               static_cast<const AVFrame*>(noPlanes.get())})
        panel->UpdateFrame(bad);
    EXPECT_EQ(panel->LastWidth(), 30);
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 16, 8), Bt601({145, 54, 34})));

    panel->ResetBuffers();
    EXPECT_TRUE(panel->Initialized());
    EXPECT_EQ(panel->LastWidth(), -1);
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 16, 8), Qt::black));
    panel->UpdateFrame(a.get());
    EXPECT_TRUE(Near(At(panel->GrabFrameImage(), 16, 8), Bt601({81, 90, 240})));

    panel->FreeGraphics();
    EXPECT_FALSE(panel->Initialized());
    panel->UpdateFrame(a.get());  // uninitialised: nothing happens
    panel->Render();
    EXPECT_TRUE(panel->GrabFrameImage().isNull());
}

// Needs no OpenGL at all: any platform.
TEST(OpenGLPanelWithoutWindow, StaysUninitialisedAndQuiet) {
    test::App();
    TOpenGLVideoControl panel;
    auto frame = SolidFrame(8, 8, AV_PIX_FMT_YUV420P, {81, 90, 240});
    panel.UpdateFrame(frame.get());
    panel.Render();
    panel.SetOverlayImage(1, 1, reinterpret_cast<const uint8_t*>("\0\0\0\0"));
    panel.StartEffectType(TEffectType::etFire, 3.0f, 0);  // only recorded
    EXPECT_FALSE(panel.Initialized());
    EXPECT_EQ(panel.EffectType(), TEffectType::etFire);
    EXPECT_EQ(panel.EffectIntensity(), 3.0f);
    panel.SetEffectIntensity(3.0f);
    EXPECT_EQ(panel.EffectIntensity(), 1.0f);
    panel.DisableEffects();
    EXPECT_EQ(panel.EffectType(), TEffectType::etNone);
}

// A driver below 3.3 (Mesa told to report 3.0) leaves the panel uninitialised with a clear
// message. Runs this binary again as a child with the override, since the driver version is
// fixed once per process.
TEST(OpenGLPanelOldDriver, RefusesWithTheVersionMessage) {
    test::App();
    if (qEnvironmentVariableIsSet("ZINDO_VIDEO_OLD_GL_CHILD")) {
        TOpenGLVideoControl panel;
        QStringList log;
        panel.SetLogSink([&](const QString& l) { log << l; });
        panel.resize(16, 16);
        panel.show();
        QElapsedTimer waited;
        waited.start();
        while (log.isEmpty() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        panel.Render();
        EXPECT_FALSE(panel.Initialized());
        std::printf("CHILD-LOG %s\n", log.join(" | ").toUtf8().constData());
        return;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZINDO_VIDEO_OLD_GL_CHILD", "1");
    env.insert("MESA_GL_VERSION_OVERRIDE", "3.0");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=OpenGLPanelOldDriver.RefusesWithTheVersionMessage"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    const bool refused = out.contains("FF:  OpenGL 3.3 required for shaders. Current: ") ||
                         out.contains("Failed to create OpenGL 3.3 context. Update your graphics drivers.");
    EXPECT_TRUE(refused) << out.toStdString();
}

class ShaderProbe : public TOpenGLVideoControl {
public:
    using TOpenGLVideoControl::CompileShader;
};

TEST_F(OpenGLPanelTest, ShaderCompileFailureMessage) {
    auto holder = std::make_unique<ShaderProbe>();
    holder->resize(8, 8);
    holder->show();
    QElapsedTimer waited;
    waited.start();
    while (!holder->Initialized() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(holder->Initialized());
    holder->SetLogSink([](const QString&) {});
    try {
        holder->CompileShader(0x8B30 /* GL_FRAGMENT_SHADER */, "#version 330 core\nvoid main() { nonsense; }\n");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Shader compile failed: ", 0), 0u) << e.what();
    }
}

// Screenshots of a test pattern at each rotation, written as PNG files; the quarter turns must
// match the software rotation of the upright picture.
TEST_F(OpenGLPanelTest, ScreenshotsOfARotatedTestPattern) {
    QTemporaryDir tmp;
    const QString raw = tmp.filePath("pattern.yuv");
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=1", "-frames:v", "1", "-pix_fmt",
                                 "yuv420p", "-f", "rawvideo", raw}));
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 320 * 240 * 3 / 2);
    FramePtr frame(av_frame_alloc());
    frame->width = 320;
    frame->height = 240;
    frame->format = AV_PIX_FMT_YUV420P;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 64), 0);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint8_t* planes[4] = {src, src + 320 * 240, src + 320 * 240 + 160 * 120, nullptr};
    const int lines[4] = {320, 160, 160, 0};
    av_image_copy(frame->data, frame->linesize, planes, lines, AV_PIX_FMT_YUV420P, 320, 240);

    const QString outDir = QString::fromUtf8(ZINDO_BIN_DIR) + "/../video-screenshots";
    QDir().mkpath(outDir);
    QImage upright;
    for (int rotation : {0, 90, 180, 270}) {
        const bool turned = rotation == 90 || rotation == 270;
        auto panel = MakePanel(turned ? 240 : 320, turned ? 320 : 240);
        panel->SetRotation(static_cast<float>(rotation));
        panel->UpdateFrame(frame.get());
        panel->Render();
        const QImage shot = panel->GrabFrameImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QStringLiteral("%1/opengl_panel_rotation_%2.png").arg(outDir).arg(rotation)));
        if (rotation == 0) {
            upright = shot;
            continue;
        }
        QImage want(shot.size(), QImage::Format_ARGB32);
        const auto* in = reinterpret_cast<const uint32_t*>(upright.constBits());
        auto* out = reinterpret_cast<uint32_t*>(want.bits());
        if (rotation == 90) RotateCopy90(in, out, 320, 240);
        if (rotation == 180) RotateCopy180(in, out, 320, 240);
        if (rotation == 270) RotateCopy270(in, out, 320, 240);
        int64_t diff = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
                diff += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LT(static_cast<double>(diff) / (shot.width() * shot.height() * 3), 1.0) << "rotation " << rotation;
    }
}

}  // namespace
}  // namespace zindo::video
