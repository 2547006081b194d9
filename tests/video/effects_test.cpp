// Full-screen effects on the OpenGL panel under a real X server: every effect rendered at fixed
// times over a known scene and compared with the CPU reference of the formulas; timing, the
// switch between the direct and the off-screen path, bad input, resizes and the fall-back when
// the off-screen target cannot be made.
#include "common/clock.h"
#include "effect_reference.h"
#include "test_support.h"
#include "video/driver2_panel.h"
#include "video/opengl_panel.h"

#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace zindo::video {
namespace {

using fxref::V2;
using fxref::V3;

constexpr int kW = 96, kH = 64;

// The scene every effect is laid over: smooth ramps and waves in all three channels, drawn as
// the panel's overlay image (straight texel colours at full opacity).
uint8_t PatternChannel(int x, int y_top, int ch) {
    switch (ch) {
    case 0: return static_cast<uint8_t>(x * 255 / (kW - 1));
    case 1: return static_cast<uint8_t>(y_top * 255 / (kH - 1));
    default: return static_cast<uint8_t>(std::lround(128 + 100 * std::sin(x * 0.25) * std::cos(y_top * 0.3)));
    }
}

std::vector<uint8_t> PatternBgra() {
    std::vector<uint8_t> data(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &data[(y * kW + x) * 4];
            p[0] = PatternChannel(x, y, 2);
            p[1] = PatternChannel(x, y, 1);
            p[2] = PatternChannel(x, y, 0);
            p[3] = 255;
        }
    return data;
}

// The scene texture as the effect pass samples it: rows bottom-up, bilinear, clamped to edge.
fxref::Scene PatternScene() {
    fxref::Scene scene;
    scene.width_px = kW;
    scene.height_px = kH;
    scene.at = [](V2 uv) {
        const float tx = uv.x * kW - 0.5f, ty = uv.y * kH - 0.5f;
        const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
        const float fx = tx - x0, fy = ty - y0;
        auto texel = [](int i, int j, int ch) {
            i = std::clamp(i, 0, kW - 1);
            j = std::clamp(j, 0, kH - 1);
            return PatternChannel(i, kH - 1 - j, ch) / 255.0f;
        };
        float out[3];
        for (int ch = 0; ch < 3; ++ch)
            out[ch] = fxref::mixf(fxref::mixf(texel(x0, y0, ch), texel(x0 + 1, y0, ch), fx),
                                  fxref::mixf(texel(x0, y0 + 1, ch), texel(x0 + 1, y0 + 1, ch), fx), fy);
        return V3{out[0], out[1], out[2]};
    };
    return scene;
}

QString ShotDir() { return QString::fromUtf8(ZINDO_BIN_DIR) + "/../video-screenshots"; }

int To8(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Compares a window grab with the reference picture: channels within `tol`, and no more than
// `outliers` of the pixels off (sub-texel filtering and hard-edged shapes differ at a pixel
// here and there).
::testing::AssertionResult MatchesReference(const QImage& img, const std::function<V3(V2 e)>& ref, int tol = 8,
                                            double outliers = 0.02) {
    if (img.size() != QSize(kW, kH)) return ::testing::AssertionFailure() << "grab size " << img.width() << "x" << img.height();
    int bad = 0, worst = 0;
    QString first;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const V3 want = ref({(x + 0.5f) / kW, (kH - 1 - y + 0.5f) / kH});
            const QColor got = img.pixelColor(x, y);
            const int diff = std::max({std::abs(got.red() - To8(want.r)), std::abs(got.green() - To8(want.g)),
                                       std::abs(got.blue() - To8(want.b))});
            worst = std::max(worst, diff);
            if (diff > tol) {
                if (bad++ == 0)
                    first = QString("first at (%1,%2): got (%3,%4,%5) want (%6,%7,%8)")
                                .arg(x).arg(y).arg(got.red()).arg(got.green()).arg(got.blue())
                                .arg(To8(want.r)).arg(To8(want.g)).arg(To8(want.b));
            }
        }
    if (bad <= outliers * kW * kH) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " of " << kW * kH << " pixels off by more than " << tol
                                         << " (worst " << worst << "); " << first.toStdString();
}

int MaxDiff(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

// A panel whose off-screen target cannot be made (it asks for an empty one).
class NoTargetPanel : public TOpenGLVideoControl {
public:
    using TOpenGLVideoControl::TOpenGLVideoControl;

protected:
    QSize EffectTargetSizePx() const override { return {0, 0}; }
};

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        if (!test::Gl33Available()) GTEST_SKIP() << "no OpenGL 3.3 context can be made on this display";
    }

    template <typename Panel = TOpenGLVideoControl>
    std::unique_ptr<Panel> MakePanel(int w = kW, int h = kH) {
        auto panel = std::make_unique<Panel>(nullptr, &clock_);
        panel->SetZnDName("ZND1");
        panel->SetLogSink([this](const QString& l) { log_ << l; });
        panel->resize(w, h);
        panel->show();
        QElapsedTimer waited;
        waited.start();
        while (!panel->Initialized() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(panel->Initialized()) << log_.join("\n").toStdString();
        const std::vector<uint8_t> pattern = PatternBgra();
        panel->SetOverlayImage(kW, kH, pattern.data());
        return panel;
    }

    // The GL error left behind in the panel's context (current after a grab).
    static GLenum GlError() {
        QOpenGLContext* ctx = QOpenGLContext::currentContext();
        return ctx ? ctx->functions()->glGetError() : GLenum(GL_NO_ERROR);
    }

    bool LoggedGlError() const {
        return !log_.filter("GL Error").isEmpty() || !log_.filter("FBO Incomplete").isEmpty();
    }

    common::ManualClock clock_;
    QStringList log_;
};

struct GoldenCase {
    const char* name;
    int type;
    float intensity;
    int elapsed_ms;
    float duration_s;  // > 0: timed, the shader sees the progress
};

// The effects at chosen moments: explosion ring and flash, fire in burst and continuous mode,
// fireworks with a rocket rising and shells bursting, a lightning strike fresh and fading, the
// retro star and later particles, both dot-matrix looks at both ends of the pitch.
const GoldenCase kGoldenCases[] = {
    {"smoke", 1, 0.8f, 1500, 0},          {"explosion_untimed", 2, 1.0f, 300, 0},
    {"explosion_timed", 2, 0.7f, 400, 2}, {"heat_haze", 3, 1.0f, 700, 0},
    {"film_grain", 4, 0.9f, 250, 0},      {"fire_untimed", 5, 0.8f, 400, 0},
    {"fire_burst", 5, 0.8f, 1000, 2},     {"fireworks", 6, 1.0f, 2300, 0},
    {"fireworks_late", 6, 0.6f, 5150, 0}, {"shake", 7, 1.0f, 1230, 0},
    {"lightning_fresh", 8, 1.0f, 1250, 0}, {"lightning_fading", 8, 0.8f, 300, 0},
    {"retro_star", 9, 1.0f, 1000, 0},     {"retro_particles", 9, 1.0f, 1900, 0},
    {"dmd_fine", 10, 0.0f, 100, 0},       {"dmd_coarse", 10, 1.0f, 100, 0},
    {"dmd_old", 11, 0.5f, 100, 0},
};

// The shader time a panel gives a case: progress when timed, else seconds since the start; the
// OpenGL panel starts untimed explosions and fire one second in, the driver-2 panel does not.
float ShaderTime(const GoldenCase& c, bool driver2) {
    const float elapsed_s = static_cast<float>(c.elapsed_ms / 1000.0);
    if (c.duration_s > 0) return elapsed_s / c.duration_s;
    return elapsed_s + ((!driver2 && (c.type == 2 || c.type == 5)) ? 1.0f : 0.0f);
}

// Where the two panels differ by design: the time offset (untimed explosion and fire), the
// mirrored vertical offsets (explosion push, shake), firework trails, lightning side branches.
const std::set<std::string> kDiffersBetweenPanels = {
    "explosion_untimed", "explosion_timed", "fire_untimed", "fireworks", "fireworks_late",
    "shake", "lightning_fresh", "lightning_fading"};

// Every effect on both panels, each against the reference of its own conventions, and the two
// panels against each other.
TEST_F(EffectsTest, EachEffectMatchesTheReferenceOnBothPanels) {
    auto panel1 = MakePanel<TOpenGLVideoControl>();
    auto panel2 = MakePanel<TDX11VideoControl>();
    const fxref::Scene scene = PatternScene();
    const QImage plain = panel1->GrabFrameImage();
    ASSERT_TRUE(MatchesReference(plain, [&](V2 e) { return scene.at(e); }, 1, 0.0)) << "the scene itself";
    ASSERT_EQ(MaxDiff(panel2->GrabFrameImage(), plain), 0);
    QDir().mkpath(ShotDir());
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.name);
        QImage grabs[2];
        for (int driver = 1; driver <= 2; ++driver) {
            SCOPED_TRACE(driver);
            TOpenGLVideoControl& panel = driver == 1 ? *panel1 : *panel2;
            panel.StartEffectType(static_cast<TEffectType>(c.type), c.intensity, c.duration_s);
        }
        clock_.advance(c.elapsed_ms);
        for (int driver = 1; driver <= 2; ++driver) {
            SCOPED_TRACE(driver);
            TOpenGLVideoControl& panel = driver == 1 ? *panel1 : *panel2;
            const QImage img = panel.GrabFrameImage();
            const bool d2 = driver == 2;
            const float t = ShaderTime(c, d2);
            EXPECT_TRUE(MatchesReference(img, [&](V2 e) { return fxref::EffectPixel(scene, c.type, e, t, c.intensity, d2); }));
            // The effect must show: a picture equal to the scene would pass a lax comparison too.
            // (The haze moves the picture by a fraction of a pixel here.)
            EXPECT_GT(MaxDiff(img, plain), c.type == 3 ? 3 : 20);
            EXPECT_EQ(GlError(), GLenum(GL_NO_ERROR));
            img.convertToFormat(QImage::Format_ARGB32)
                .save(QStringLiteral("%1/effect_driver%2_%3.png").arg(ShotDir()).arg(driver).arg(c.name));
            grabs[driver - 1] = img;
        }
        if (kDiffersBetweenPanels.count(c.name))
            EXPECT_GT(MaxDiff(grabs[0], grabs[1]), 8);
        else
            EXPECT_LE(MaxDiff(grabs[0], grabs[1]), 2);
    }
    EXPECT_FALSE(LoggedGlError()) << log_.join("\n").toStdString();
}

// Over an empty scene (transparent black) the OpenGL panel's blending effect pass shows
// nothing, the driver-2 panel's replacing pass shows the effect's own light.
TEST_F(EffectsTest, EffectOverAnEmptySceneShowsOnlyOnDriver2) {
    auto panel1 = MakePanel<TOpenGLVideoControl>();
    auto panel2 = MakePanel<TDX11VideoControl>();
    fxref::Scene black{[](V2) { return V3{0, 0, 0}; }, kW, kH};
    for (TOpenGLVideoControl* panel : {static_cast<TOpenGLVideoControl*>(panel1.get()), static_cast<TOpenGLVideoControl*>(panel2.get())}) {
        panel->SetOverlayImage(0, 0, nullptr);
        panel->StartEffectType(TEffectType::etFireWorks, 1.0f, 0);
    }
    clock_.advance(2300);
    const QImage img1 = panel1->GrabFrameImage(), img2 = panel2->GrabFrameImage();
    EXPECT_TRUE(MatchesReference(img1, [&](V2 e) { return black.at(e); }, 0, 0.0));
    EXPECT_TRUE(MatchesReference(img2, [&](V2 e) { return fxref::EffectPixel(black, 6, e, 2.3f, 1.0f, true); }));
    EXPECT_GT(MaxDiff(img2, img1), 20);
}

TEST_F(EffectsTest, Driver2LogsItsDumpAndKeepsEffectsOverResets) {
    auto panel = MakePanel<TDX11VideoControl>();
    const QString handle = QString::number(panel->Surface()->winId(), 16);
    QStringList expected = {"CreateRasterizerState OK", "DX11: CreateSimpleTestShaders OK",
                            "DX11: Device initialized OK", "=== DX11 DIAG DUMP ===",
                            QString("  ClientWidth=%1  ClientHeight=%2").arg(kW).arg(kH), "  Handle=0x" + handle,
                            "  FDevice=True", "  FContext=True", "  FSwapChain=True", "  FRenderTargetView=True",
                            "  FVideoVS=True", "  FDiagPS=False", "  FDiagVB=False", "  FDiagIB=False",
                            "  FVideoInputLayout=True", QString("  SC Format=87  W=%1  H=%2  Windowed=True").arg(kW).arg(kH),
                            QString("  SC OutputWindow=0x%1 (should match Handle=0x%1)").arg(handle),
                            QString("  BackBuf W=%1 H=%2 Format=87 BindFlags=0x20").arg(kW).arg(kH),
                            "======================"};
    QStringList got;
    for (const QString& line : log_) got << line.section(" ZND1 ", 1);
    const int start = got.indexOf("CreateRasterizerState OK");
    ASSERT_GE(start, 0) << log_.join("\n").toStdString();
    EXPECT_EQ(got.mid(start, expected.size()), expected);
    // Unlike the OpenGL panel, a reset keeps the running effect.
    panel->StartEffectType(TEffectType::etSmoke, 0.5f, 0);
    panel->ResetBuffers();
    EXPECT_TRUE(panel->Initialized());
    EXPECT_EQ(panel->EffectType(), TEffectType::etSmoke);
    const std::vector<uint8_t> pattern = PatternBgra();  // a reset drops the layers
    panel->SetOverlayImage(kW, kH, pattern.data());
    clock_.advance(500);
    const fxref::Scene scene = PatternScene();
    EXPECT_TRUE(MatchesReference(panel->GrabFrameImage(),
                                 [&](V2 e) { return fxref::EffectPixel(scene, 1, e, 0.5f, 0.5f, true); }));
}

// The driver-2 video shader: limited-range BT.601 and, at vqUltra, colour + (colour - mean of
// the four neighbours) x the strength across a step edge; vqLow draws unsharpened.
TEST_F(EffectsTest, Driver2SharpensAStepEdgeByTheFormula) {
    constexpr int w = 32, h = 8;
    auto panel = MakePanel<TDX11VideoControl>(w, h);
    panel->SetOverlayImage(0, 0, nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->width = w;
    frame->height = h;
    frame->format = AV_PIX_FMT_YUV420P;
    ASSERT_GE(av_frame_get_buffer(frame, 64), 0);
    auto lumaAt = [](int x) { return x < w / 2 ? 60 : 180; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(lumaAt(x));
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2; ++y) std::fill_n(frame->data[p] + y * frame->linesize[p], w / 2, uint8_t{128});
    auto grey = [&](int x) { return (lumaAt(std::clamp(x, 0, w - 1)) / 255.0 - 0.0625) * 1.164; };
    struct Case {
        TVideoQuality quality;
        double strength;
    } cases[] = {{TVideoQuality::vqUltra, 2.0}, {TVideoQuality::vqHigh, 1.0}, {TVideoQuality::vqLow, 0.0}};
    for (const Case& c : cases) {
        panel->SetQuality(c.quality);
        panel->UpdateFrame(frame);
        const QImage img = panel->GrabFrameImage();
        for (int x = 0; x < w; ++x) {
            const double blur = (2 * grey(x) + grey(x - 1) + grey(x + 1)) / 4;
            const int want = static_cast<int>(std::lround(std::clamp(grey(x) + (grey(x) - blur) * c.strength, 0.0, 1.0) * 255));
            const QColor got = img.pixelColor(x, h / 2);
            EXPECT_NEAR(got.red(), want, 2) << "x " << x << " strength " << c.strength;
            EXPECT_NEAR(got.green(), want, 2) << "x " << x << " strength " << c.strength;
            EXPECT_NEAR(got.blue(), want, 2) << "x " << x << " strength " << c.strength;
        }
    }
    av_frame_free(&frame);
}

TEST_F(EffectsTest, TimedEffectsSwitchThemselvesOff) {
    auto panel = MakePanel();
    const QImage plain = panel->GrabFrameImage();
    panel->StartEffectType(TEffectType::etFire, 0.8f, 2.0f);
    EXPECT_TRUE(panel->EffectRunning());
    EXPECT_EQ(panel->EffectProgress(), 0.0f);
    clock_.advance(1000);
    EXPECT_GT(MaxDiff(panel->GrabFrameImage(), plain), 20);
    EXPECT_FLOAT_EQ(panel->EffectProgress(), 0.5f);
    EXPECT_EQ(panel->EffectType(), TEffectType::etFire);
    // Near the end of the burst the flames have faded out.
    clock_.advance(980);
    EXPECT_LE(MaxDiff(panel->GrabFrameImage(), plain), 2);
    clock_.advance(20);
    EXPECT_LE(MaxDiff(panel->GrabFrameImage(), plain), 1);
    EXPECT_EQ(panel->EffectType(), TEffectType::etNone);
    EXPECT_FALSE(panel->EffectRunning());
    EXPECT_EQ(panel->EffectProgress(), 1.0f);
    // TriggerExplosion and TriggerFireBurst are timed starts too.
    panel->TriggerExplosion(0.5f, 1.0f);
    EXPECT_EQ(panel->EffectType(), TEffectType::etExplosion);
    EXPECT_TRUE(panel->EffectRunning());
    clock_.advance(250);
    const fxref::Scene scene = PatternScene();
    EXPECT_TRUE(MatchesReference(panel->GrabFrameImage(),
                                 [&](V2 e) { return fxref::EffectPixel(scene, 2, e, 0.5f, 1.0f, false); }));
    clock_.advance(250);
    panel->GrabFrameImage();
    EXPECT_EQ(panel->EffectType(), TEffectType::etNone);
    panel->TriggerFireBurst(1.0f, 0.6f);
    EXPECT_EQ(panel->EffectType(), TEffectType::etFire);
    EXPECT_FLOAT_EQ(panel->EffectIntensity(), 0.6f);
    EXPECT_EQ(GlError(), GLenum(GL_NO_ERROR));
}

TEST_F(EffectsTest, DisableEffectsReturnsToTheDirectPathAtTheNextRender) {
    auto panel = MakePanel();
    const QImage plain = panel->GrabFrameImage();
    panel->StartEffectType(TEffectType::etSmoke, 1.0f, 10.0f);
    clock_.advance(1000);
    EXPECT_GT(MaxDiff(panel->GrabFrameImage(), plain), 20);
    EXPECT_FLOAT_EQ(panel->EffectProgress(), 0.1f);
    panel->DisableEffects();
    EXPECT_EQ(panel->EffectType(), TEffectType::etNone);
    EXPECT_EQ(panel->EffectTime(), 0.0f);
    clock_.advance(1000);
    EXPECT_LE(MaxDiff(panel->GrabFrameImage(), plain), 1);
    // The direct path does not touch the effect timing.
    EXPECT_FLOAT_EQ(panel->EffectProgress(), 0.1f);
    EXPECT_EQ(panel->EffectTime(), 0.0f);
}

TEST_F(EffectsTest, IntensityClampsOnlyWhereSet) {
    auto panel = MakePanel();
    struct Case {
        float in, stored;
    } set_cases[] = {{3, 1}, {-5, 0}, {0.25f, 0.25f}, {1e30f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : set_cases) {
        panel->SetEffectIntensity(c.in);
        EXPECT_EQ(panel->EffectIntensity(), c.stored) << c.in;
    }
    panel->StartEffectType(TEffectType::etSmoke, 3, 0);
    EXPECT_EQ(panel->EffectIntensity(), 3.0f);
    panel->StartEffectType(TEffectType::etSmoke, 1e30f, 0);
    EXPECT_EQ(panel->EffectIntensity(), 1e30f);
    // A NaN intensity would make every pixel undefined: it draws as 0.
    panel->StartEffectType(TEffectType::etSmoke, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(panel->EffectIntensity(), 0.0f);
    panel->SetEffectType(TEffectType::etShake);
    EXPECT_EQ(panel->EffectType(), TEffectType::etShake);
}

TEST_F(EffectsTest, DotPitchFollowsIntensity) {
    auto panel = MakePanel();
    // Along a row of dot centres the lit pixels repeat every dot pitch: 4 at intensity 0, 12 at 1.
    for (const auto& [intensity, pitch] : {std::pair{0.0f, 4}, std::pair{1.0f, 12}}) {
        panel->StartEffectType(TEffectType::etDMD, intensity, 0);
        const QImage img = panel->GrabFrameImage();
        // Bottom-up cells: the first row of centres is pitch/2 above the bottom edge; the
        // corners of every cell are dark.
        const int y = kH - 1 - pitch / 2;
        for (int x = pitch / 2; x + pitch / 2 < kW; x += pitch) {
            EXPECT_NE(img.pixelColor(x, y), QColor(Qt::black)) << "centre " << x << " pitch " << pitch;
            EXPECT_EQ(img.pixelColor(x - pitch / 2, kH - 1), QColor(Qt::black)) << "corner " << x << " pitch " << pitch;
        }
    }
}

TEST_F(EffectsTest, BadEffectNumbersAndDurationsDrawSafely) {
    auto panel = MakePanel();
    const QImage plain = panel->GrabFrameImage();
    for (int type : {-1, 12, 1000}) {
        panel->StartEffectType(static_cast<TEffectType>(type), 1.0f, 0);
        clock_.advance(500);
        EXPECT_LE(MaxDiff(panel->GrabFrameImage(), plain), 1) << type;
        EXPECT_NE(panel->EffectFramebuffer(), 0u) << "an effect is set: the off-screen path runs";
    }
    struct Case {
        float duration_s;
        bool running;
    } durations[] = {{0, false}, {-1, false}, {1e7f, true}, {std::numeric_limits<float>::quiet_NaN(), false},
                     {std::numeric_limits<float>::infinity(), true}};
    for (const Case& c : durations) {
        panel->StartEffectType(TEffectType::etExplosion, 1.0f, c.duration_s);
        EXPECT_EQ(panel->EffectRunning(), c.running) << c.duration_s;
        clock_.advance(300);
        panel->GrabFrameImage();
        EXPECT_EQ(panel->EffectType(), TEffectType::etExplosion) << c.duration_s;
    }
    for (float intensity : {-5.0f, 1e30f}) {
        panel->StartEffectType(TEffectType::etFireWorks, intensity, 0);
        clock_.advance(1500);
        panel->GrabFrameImage();
    }
    EXPECT_EQ(GlError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(LoggedGlError()) << log_.join("\n").toStdString();
}

TEST_F(EffectsTest, ManyStartsKeepOneTarget) {
    auto panel = MakePanel();
    panel->StartEffectType(TEffectType::etSmoke, 0.5f, 0);
    const unsigned target = panel->EffectFramebuffer();
    ASSERT_NE(target, 0u);
    for (int i = 0; i < 10000; ++i) {
        panel->StartEffectType(static_cast<TEffectType>(i % 13), 0.5f, (i % 3) * 0.5f);
        if (i % 1000 == 0) panel->GrabFrameImage();
    }
    EXPECT_EQ(panel->EffectFramebuffer(), target);
    EXPECT_EQ(GlError(), GLenum(GL_NO_ERROR));
}

TEST_F(EffectsTest, TargetFollowsResizes) {
    auto panel = MakePanel(64, 48);
    panel->StartEffectType(TEffectType::etFilmGrain, 0.5f, 0);
    EXPECT_EQ(panel->EffectTargetSize(), QSize(64, 48));
    panel->resize(80, 40);
    QElapsedTimer waited;
    waited.start();
    while (panel->ClientSizePx() != QSize(80, 40) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    panel->GrabFrameImage();
    EXPECT_EQ(panel->EffectTargetSize(), QSize(80, 40));
    // Started during a resize to nothing: the target keeps its size and the picture comes back.
    panel->resize(0, 0);
    QCoreApplication::processEvents();
    panel->StartEffectType(TEffectType::etShake, 1.0f, 0);
    panel->resize(kW, kH);
    waited.restart();
    while (panel->ClientSizePx() != QSize(kW, kH) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    clock_.advance(100);
    const QImage img = panel->GrabFrameImage();
    EXPECT_EQ(panel->EffectTargetSize(), QSize(kW, kH));
    const fxref::Scene scene = PatternScene();
    EXPECT_TRUE(MatchesReference(img,
                                 [&](V2 e) { return fxref::EffectPixel(scene, 7, e, 0.1f, 1.0f, false); }));
    EXPECT_FALSE(LoggedGlError()) << log_.join("\n").toStdString();
}

TEST_F(EffectsTest, EffectsBeforeInitialisationAreOnlyRecorded) {
    TOpenGLVideoControl panel(nullptr, &clock_);
    panel.SetLogSink([this](const QString& l) { log_ << l; });
    panel.StartEffectType(TEffectType::etSmoke, 0.5f, 0);
    EXPECT_EQ(panel.EffectType(), TEffectType::etSmoke);
    EXPECT_EQ(panel.EffectFramebuffer(), 0u);
    panel.TriggerExplosion(1.0f, 1.0f);  // nothing on an uninitialised panel
    EXPECT_EQ(panel.EffectType(), TEffectType::etSmoke);
    panel.Render();
    EXPECT_TRUE(log_.isEmpty()) << log_.join("\n").toStdString();
}

TEST_F(EffectsTest, TargetThatCannotBeMadeFallsBackToTheDirectPath) {
    auto panel = MakePanel<NoTargetPanel>();
    const QImage plain = panel->GrabFrameImage();
    panel->StartEffectType(TEffectType::etSmoke, 1.0f, 0);
    EXPECT_EQ(panel->EffectType(), TEffectType::etNone);
    EXPECT_EQ(panel->EffectFramebuffer(), 0u);
    EXPECT_EQ(log_.filter("FF:  FBO Incomplete! Status: ").size(), 1) << log_.join("\n").toStdString();
    clock_.advance(500);
    EXPECT_LE(MaxDiff(panel->GrabFrameImage(), plain), 1);
    EXPECT_EQ(GlError(), GLenum(GL_NO_ERROR));
}

TEST_F(EffectsTest, ResetBuffersEndsTheEffect) {
    auto panel = MakePanel();
    panel->StartEffectType(TEffectType::etLightning, 1.0f, 5.0f);
    panel->ResetBuffers();
    EXPECT_EQ(panel->EffectType(), TEffectType::etNone);
    EXPECT_FALSE(panel->EffectRunning());
    EXPECT_EQ(panel->EffectFramebuffer(), 0u);
}

}  // namespace
}  // namespace zindo::video
