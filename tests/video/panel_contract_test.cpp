// The base panel's own behaviour: alpha rules, layer switches, fade bookkeeping, render guard and
// the log line.
#include "common/clock.h"
#include "test_support.h"
#include "video/video_panel.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zindo::video {
namespace {

// A minimal concrete panel for testing the base class. InitGraphics counts its calls and sets
// FInitialized, so the base treats the panel as ready to draw. DrawFrame counts its calls and,
// when asked, throws either a std::runtime_error or a plain int, which lets the render guard be
// tested with both kinds. The effect and player hooks do nothing because no test here uses them.
class FakePanel : public TCustomVideoPanel {
public:
    using TCustomVideoPanel::TCustomVideoPanel;
    void InitGraphics() override {
        ++inits;
        FInitialized = true;
    }
    void FreeGraphics() override { FInitialized = false; }
    void DrawFrame() override {
        ++draws;
        if (throw_on_draw) throw std::runtime_error("device lost");
        if (throw_foreign) throw 42;
    }
    // Pushing a frame goes through the base's UpdateFrame, so any frame delivered this way follows
    // the same initialise-then-draw path that the render test checks.
    void PushFrame(PAVFrame f) override { UpdateFrame(f); }
    void ShowPlayer(bool) override {}
    void StartEffectType(TEffectType, float, float) override {}
    void SetEffectIntensity(float) override {}
    void DisableEffects() override {}
    void TriggerExplosion(float, float) override {}
    void TriggerFireBurst(float, float) override {}

    // Counters and throw switches are public so the tests can read and set them directly between
    // calls.
    int inits = 0, draws = 0;
    bool throw_on_draw = false, throw_foreign = false;
};

TEST(VideoPanelBase, ConstructionDefaults) {
    test::App();
    FakePanel panel;
    EXPECT_FALSE(panel.Initialized());
    EXPECT_EQ(panel.LastWidth(), -1);
    EXPECT_EQ(panel.LastHeight(), -1);
    EXPECT_EQ(panel.Alpha(), 255);
    EXPECT_EQ(panel.Rotation(), 0.0f);
    EXPECT_EQ(panel.Quality(), TVideoQuality::vqMedium);
    EXPECT_FALSE(panel.HasOverlayImage());
    EXPECT_FALSE(panel.HasAniOverlay());
    EXPECT_FALSE(panel.HasMiddleLayer());
    EXPECT_EQ(panel.EffectType(), TEffectType::etNone);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(VideoPanelBase, AlphaOutsideTheRangeIsIgnored) {
    test::App();
    FakePanel panel;
    // The pairs run in order against one panel, so each expectation depends on the value left by
    // the one before it. After 100 is set, 300 and -5 leave 100 in place. The bounds 0 and 255 are
    // both accepted.
    for (auto [value, want] : {std::pair{100, 100}, {300, 100}, {-5, 100}, {0, 0}, {255, 255}}) {
        panel.SetAlpha(value);
        EXPECT_EQ(panel.Alpha(), want) << value;
    }
}

TEST(VideoPanelBase, OverlaySwitchesAndFadeBookkeeping) {
    test::App();
    FakePanel panel;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    panel.SetOverlayImage(1, 1, pixel);
    EXPECT_TRUE(panel.HasOverlayImage());
    EXPECT_EQ(panel.OverlayWidth(), 1);
    // Each case first sets a valid 1 x 1 overlay, so a false result shows that the bad call
    // removes an existing overlay rather than merely failing to add one. The bad calls are a zero
    // width, a negative height and null data.
    for (auto [w, h, data] : {std::tuple{0, 100, pixel}, {5, -1, pixel}, {1, 1, static_cast<const uint8_t*>(nullptr)}}) {
        panel.SetOverlayImage(1, 1, pixel);
        panel.SetOverlayImage(w, h, data);
        EXPECT_FALSE(panel.HasOverlayImage()) << w << "x" << h;
    }
    panel.SetHasAniOverlay(true);
    // The animated overlay follows the same rule: an empty image with null data clears the flag
    // that SetHasAniOverlay just raised.
    panel.SetAniOverlayImage(0, 0, nullptr);
    EXPECT_FALSE(panel.HasAniOverlay());

    // Only the bookkeeping is checked here. The start alpha and step are stored exactly as passed
    // and the fade is marked active, but no frame is rendered, so the fade never advances.
    panel.TransitionFade(255, 50);
    EXPECT_TRUE(panel.FadeActive());
    EXPECT_EQ(panel.FadeStartAlpha(), 255);
    EXPECT_EQ(panel.FadeStep(), 50);
}

TEST(VideoPanelBase, RenderGuardsAndReportsErrors) {
    test::App();
    common::ManualClock clock;
    // A null parent and a manual clock make the timestamp in the log line depend only on the
    // advance below.
    FakePanel panel(nullptr, &clock);
    panel.SetZnDName("ZND3");
    QStringList lines;
    panel.SetLogSink([&](const QString& l) { lines << l; });

    panel.Render();  // not initialised: nothing drawn, nothing raised
    EXPECT_EQ(panel.draws, 0);

    panel.UpdateFrame(nullptr);  // the base initialises first, then draws
    EXPECT_EQ(panel.inits, 1);
    EXPECT_EQ(panel.draws, 1);

    // The log line keeps only the last five digits of the clock value, so 123456 appears as 23456.
    // This is the same cut that FormatLogLine makes, where 1234567 becomes 34567.
    clock.advance(123456);
    panel.throw_on_draw = true;
    // A std::exception is caught inside Render and produces exactly one sink line, in the form
    // time, panel name, "RENDER EXCEPTION:", then what().
    EXPECT_NO_THROW(panel.Render());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "23456: ZND3 RENDER EXCEPTION: device lost");

    panel.throw_on_draw = false;
    panel.throw_foreign = true;  // not an error object: passes through
    EXPECT_THROW(panel.Render(), int);
}

TEST(VideoPanelBase, LogLineFormat) {
    // The time is right-aligned in a five-character field. An empty name still keeps both
    // separating spaces, which is why "x" follows two spaces.
    EXPECT_EQ(TCustomVideoPanel::FormatLogLine(7, "ZND0", "hello"), "    7: ZND0 hello");
    EXPECT_EQ(TCustomVideoPanel::FormatLogLine(1234567, "", "x"), "34567:  x");
}

}  // namespace
}  // namespace zindo::video
