// Full-screen effects on the OpenGL panel under a real X server: every effect rendered at fixed
// times over a known scene and compared with the CPU reference of the formulas; timing, the
// switch between the direct and the off-screen path, bad input, resizes and the fall-back when
// the off-screen target cannot be made.
#include "common/clock.h"
#include "effect_reference.h"
#include "test_support.h"
#include "video/opengl_panel.h"

#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zindo {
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

bool Gl33Available() {
    static const bool ok = [] {
        test::App();
        QSurfaceFormat fmt;
        fmt.setVersion(3, 3);
        fmt.setProfile(QSurfaceFormat::CoreProfile);
        QOpenGLContext ctx;
        ctx.setFormat(fmt);
        if (!ctx.create() || ctx.format().version() < qMakePair(3, 3)) return false;
        QOffscreenSurface surface;
        surface.setFormat(ctx.format());
        surface.create();
        return ctx.makeCurrent(&surface);
    }();
    return ok;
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
        if (!Gl33Available()) GTEST_SKIP() << "no OpenGL 3.3 context can be made on this display";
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

    ManualClock clock_;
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

// The shader time the OpenGL panel gives a case: progress when timed, else seconds since the
// start, one second later for untimed explosions and fire.
float ShaderTime(const GoldenCase& c) {
    const float elapsed_s = static_cast<float>(c.elapsed_ms / 1000.0);
    if (c.duration_s > 0) return elapsed_s / c.duration_s;
    return elapsed_s + ((c.type == 2 || c.type == 5) ? 1.0f : 0.0f);
}

TEST_F(EffectsTest, EachEffectMatchesTheReference) {
    auto panel = MakePanel();
    const fxref::Scene scene = PatternScene();
    const QImage plain = panel->GrabFrameImage();
    ASSERT_TRUE(MatchesReference(plain, [&](V2 e) { return scene.at(e); }, 1, 0.0)) << "the scene itself";
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.name);
        panel->StartEffectType(static_cast<TEffectType>(c.type), c.intensity, c.duration_s);
        clock_.advance(c.elapsed_ms);
        const QImage img = panel->GrabFrameImage();
        const float t = ShaderTime(c);
        EXPECT_TRUE(MatchesReference(img, [&](V2 e) { return fxref::EffectPixel(scene, c.type, e, t, c.intensity, false); }));
        // The effect must show: a picture equal to the scene would pass a lax comparison too.
        // (The haze moves the picture by a fraction of a pixel here.)
        EXPECT_GT(MaxDiff(img, plain), c.type == 3 ? 3 : 20);
        EXPECT_EQ(GlError(), GLenum(GL_NO_ERROR));
        QDir().mkpath(ShotDir());
        img.convertToFormat(QImage::Format_ARGB32).save(QStringLiteral("%1/effect_%2.png").arg(ShotDir(), c.name));
    }
    EXPECT_FALSE(LoggedGlError()) << log_.join("\n").toStdString();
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
    EXPECT_EQ(panel->EffectTargetSize(), QSize(80, 40));
    // Started during a resize to nothing: the target keeps its size and the picture comes back.
    panel->resize(0, 0);
    QCoreApplication::processEvents();
    panel->StartEffectType(TEffectType::etShake, 1.0f, 0);
    panel->resize(kW, kH);
    waited.restart();
    while (panel->ClientSizePx() != QSize(kW, kH) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(panel->EffectTargetSize(), QSize(kW, kH));
    clock_.advance(100);
    const fxref::Scene scene = PatternScene();
    EXPECT_TRUE(MatchesReference(panel->GrabFrameImage(),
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
}  // namespace zindo
