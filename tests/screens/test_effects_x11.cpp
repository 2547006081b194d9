// Panel effects on a playing screen end to end, under a real X server: a screen window playing
// a clip with the real player starts an explosion through its effect call, and the picture read
// back from the X screen is what the CPU reference of the formulas predicts over that video; a
// screen on video driver 2 shows its video through the driver-2 panel in limited-range BT.601.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryFile>
#include <QThread>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "common/clock.h"
#include "context/driver_context.h"
#include "screen_test_support.h"
#include "screens/screen_window.h"
#include "video/driver2_panel.h"
#include "video/opengl_panel.h"
#include "../support/run_ffmpeg.h"
#include "../support/wait_for.h"
#include "../video/effect_reference.h"

namespace zindo::screens {
namespace {

using testing::EnsureApp;
using testing::TestHome;
using testing::WriteFile;
using testing::RunFfmpeg;

// Waits for the player with events handled (not timing it).
bool WaitUntil(const std::function<bool()>& cond) { return testing::WaitFor(cond, 8000); }

// The panel's picture as the X server shows it.
QImage GrabPanel(const QWidget& panel) {
    const QPoint at = panel.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), panel.width(), panel.height()).toImage();
}

int MaxChannelDiff(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Pixels of the grab further than `tol` from the picture the reference gives at each pixel's
// effect coordinates.
int PixelsOff(const QImage& img, const std::function<fxref::V3(fxref::V2)>& ref, int tol) {
    int off = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const fxref::V3 want = ref({(x + 0.5f) / img.width(), (img.height() - 1 - y + 0.5f) / img.height()});
            auto to8 = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            if (MaxChannelDiff(img.pixelColor(x, y), QColor(to8(want.r), to8(want.g), to8(want.b))) > tol) ++off;
        }
    return off;
}

// Standard error into a file while it lives (the panels' log lines go there).
class StderrCapture {
public:
    StderrCapture() {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { Stop(); }
    QString Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

class EffectsX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApp();
        const QString dir = TestHome() + "ZNDVideos/Game/clips/";
        QDir().mkpath(dir);
        // Flat colours: through the encoder's BT.601 limited-range conversion and back.
        ok_ = RunFfmpeg({"-f", "lavfi", "-i", "color=c=0x406080:s=320x180:r=30:d=20", "-c:v", "libx264", "-pix_fmt",
                      "yuv420p", dir + "slate.mp4"}) &&
              RunFfmpeg({"-f", "lavfi", "-i", "color=c=0xC83C28:s=320x180:r=30:d=20", "-c:v", "libx264", "-pix_fmt",
                      "yuv420p", dir + "brick.mp4"});
    }
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(ok_) << "ffmpeg could not make the fixtures";
        WriteFile(TestHome() + "ZindoPlayer.ini", "[INFO3]\nZnDVideoDriver=1\n[INFO4]\nZnDVideoDriver=2\n");
    }
    void TearDown() override {
        forms_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TVLCForm& screen(int n, QRect where) {
        forms_.push_back(std::make_unique<TVLCForm>(ctx_));
        TVLCForm& f = *forms_.back();
        f.setScreenNumber(n);
        f.InitRoot("Game");
        f.loadINISettings();
        f.SetScreenEx(where.x(), where.y(), where.width(), where.height(), 0);
        f.addPlayList("clips", 0, 0, 100);
        ctx_.screens.set(n, &f);
        return f;
    }
    // The panel's centre shows the colour, steadily.
    static bool Shows(const TVLCForm& f, QColor want, int tol) {
        const video::TCustomVideoPanel* panel = f.OpenGLPanel();
        if (!panel || !panel->isVisible()) return false;
        const QImage img = GrabPanel(*panel);
        return !img.isNull() && MaxChannelDiff(img.pixelColor(img.width() / 2, img.height() / 2), want) <= tol;
    }

    static inline bool ok_ = false;
    context::DriverContext ctx_{common::SystemClock()};  // declared before the windows, which use it
    std::vector<std::unique_ptr<TVLCForm>> forms_;
};

TEST_F(EffectsX11, ExplosionStartedThroughTheScreenWindowShowsAsTheReferencePredicts) {
    TVLCForm& f = screen(3, QRect(100, 100, 320, 180));
    ASSERT_TRUE(f.PlayListEx("clips", "slate.mp4", 100, 1, definitions::paNormal, 0, QString()));
    ASSERT_TRUE(WaitUntil([&] { return Shows(f, QColor(0x40, 0x60, 0x80), 6); }));
    auto* panel = dynamic_cast<video::TOpenGLVideoControl*>(f.OpenGLPanel());
    ASSERT_NE(panel, nullptr);
    const QImage plain = GrabPanel(*panel);
    const QColor flat = plain.pixelColor(plain.width() / 2, plain.height() / 2);
    const fxref::V3 sceneColour{flat.redF(), flat.greenF(), flat.blueF()};
    const fxref::Scene scene{[&](fxref::V2) { return sceneColour; }, plain.width(), plain.height()};

    // A timed explosion over ten seconds: the shader sees the progress, its shock ring crosses
    // the picture during the first second.
    f.StartPanelEffect(2, 1.0, 10.0);
    EXPECT_EQ(panel->EffectType(), video::TEffectType::etExplosion);
    ASSERT_TRUE(WaitUntil([&] { return panel->EffectProgress() >= 0.02f; }));
    // Each video frame renders the effect anew: the grab taken right after the events are
    // handled shows the last render, whose progress the panel still holds.
    int best = plain.width() * plain.height();
    int diffFromPlain = 0;
    for (int attempt = 0; attempt < 10 && best > 0.02 * plain.width() * plain.height(); ++attempt) {
        QCoreApplication::processEvents();
        const float t = panel->EffectProgress();
        const QImage shown = GrabPanel(*panel);
        const int off = PixelsOff(shown, [&](fxref::V2 e) { return fxref::EffectPixel(scene, 2, e, t, 1.0f, false); }, 8);
        if (off < best) {
            best = off;
            diffFromPlain = PixelsOff(shown, [&](fxref::V2) { return sceneColour; }, 20);
        }
        QThread::msleep(40);
    }
    EXPECT_LE(best, 0.02 * plain.width() * plain.height()) << "pixels off the reference";
    EXPECT_GT(diffFromPlain, 0.05 * plain.width() * plain.height()) << "the explosion must show";

    f.StopPanelEffects(0);
    EXPECT_EQ(panel->EffectType(), video::TEffectType::etNone);
    EXPECT_TRUE(WaitUntil([&] { return PixelsOff(GrabPanel(*panel), [&](fxref::V2) { return sceneColour; }, 6) == 0; }));
}

// Custom commands FN 60 and 61 on both GPU panels (video drivers 1 and 2).
TEST_F(EffectsX11, CustomCommandsStartAndStopEffectsOnBothPanels) {
    for (auto [n, where] : {std::pair{3, QRect(100, 100, 320, 180)}, std::pair{4, QRect(500, 100, 320, 180)}}) {
        SCOPED_TRACE(n);
        TVLCForm& f = screen(n, where);
        ASSERT_TRUE(f.PlayListEx("clips", "slate.mp4", 100, 1, definitions::paNormal, 0, QString()));
        ASSERT_TRUE(WaitUntil([&] { return Shows(f, QColor(0x40, 0x60, 0x80), 6); }));
        video::TCustomVideoPanel* panel = f.OpenGLPanel();
        ASSERT_NE(panel, nullptr);
        for (const char* ignored : {R"({"FN":60, "EF":2, "IN":0, "ED":5})", R"({"FN":60, "EF":99, "IN":1, "ED":5})",
                                    R"({"FN":60, "EF":-1, "IN":1, "ED":5})", R"({"FN":60, "EF":"x", "IN":"y"})"})
            f.CustomJSONMsg(QString::fromUtf8(ignored));
        EXPECT_EQ(panel->EffectType(), video::TEffectType::etNone);
        f.CustomJSONMsg(R"({"FN":60, "EF":2, "IN":1.0, "ED":10})");
        EXPECT_EQ(panel->EffectType(), video::TEffectType::etExplosion);
        EXPECT_TRUE(panel->EffectRunning());
        f.CustomJSONMsg(R"({"FN":61, "EF":1})");
        EXPECT_EQ(panel->EffectType(), video::TEffectType::etExplosion) << "only EF 0 switches effects off";
        f.CustomJSONMsg(R"({"FN":61, "EF":0})");
        EXPECT_EQ(panel->EffectType(), video::TEffectType::etNone);
        f.CustomJSONMsg(R"({"FN":60, "EF":5, "IN":0.5, "ED":1e308})");  // an hour at most
        EXPECT_TRUE(panel->EffectRunning());
        f.CustomJSONMsg(R"({"FN":61})");  // EF missing reads 0
        EXPECT_EQ(panel->EffectType(), video::TEffectType::etNone);
        // A key colour sends the screen to software drawing: no GPU panel, no effects.
        f.CustomJSONMsg(R"({"FN":19, "TM":1, "TC":0})");
        EXPECT_EQ(f.OpenGLPanel(), nullptr);
        f.CustomJSONMsg(R"({"FN":60, "EF":2, "IN":1.0, "ED":10})");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EffectsX11, ScreenOnVideoDriver2ShowsItsVideoThroughTheDriver2PanelInLimitedRangeBt601) {
    StderrCapture log;
    TVLCForm& f = screen(4, QRect(500, 100, 320, 180));
    ASSERT_TRUE(f.PlayListEx("clips", "brick.mp4", 100, 1, definitions::paNormal, 0, QString()));
    // (200, 60, 40) comes back within a few levels; full range or BT.709 would miss it by 9 to 12.
    EXPECT_TRUE(WaitUntil([&] { return Shows(f, QColor(200, 60, 40), 5); }));
    ASSERT_NE(f.OpenGLPanel(), nullptr);
    EXPECT_NE(dynamic_cast<video::TDX11VideoControl*>(f.OpenGLPanel()), nullptr);
    const QString lines = log.Stop();
    EXPECT_TRUE(lines.contains("ZND4 DX11: Device initialized OK")) << lines.toStdString();
    const QImage img = GrabPanel(*f.OpenGLPanel());
    EXPECT_LE(MaxChannelDiff(img.pixelColor(img.width() / 2, img.height() / 2), QColor(200, 60, 40)), 5)
        << img.pixelColor(img.width() / 2, img.height() / 2).name().toStdString();
}

}  // namespace
}  // namespace zindo::screens
