// Label animations and the paint clock: easing curves, tick arithmetic (30 ms a tick whatever
// the timer interval), each animation type on composed frames, the statistics bar, rescaling,
// the precise clock, and bad animation texts. Time moves on a manual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <utility>

#include "common/json.h"
#include "common/precise_timer.h"
#include "overlay/text_form.h"
#include "overlay/tween.h"
#include "overlay_test_support.h"

using namespace zindo;
using namespace zindo::overlay;
using namespace zindo::overlaytest;

namespace {

// Each curve type is checked at both ends, then at sample points against hand-worked values. For
// the 100 to 600 range, 225 is 100 + 500 × 0.25 and 475 is 100 + 500 × 0.75 at half way. Percents
// outside 0..100 extrapolate: 150 % gives 850 and −10 % gives 50. Unknown types 99 and −1 give the
// straight line's 350.
TEST(Tween, EveryCurveRunsFromStartToEndAndIsNotClamped) {
    for (int type = 0; type < kTweenTypeCount; ++type) {
        EXPECT_NEAR(TweenValue(100, 600, 0, type), 100, 1e-6) << type;
        EXPECT_NEAR(TweenValue(100, 600, 100, type), 600, 1e-6) << type;
    }
    struct Case {
        int type;
        double percent, want;
    } cases[] = {
        {0, 50, 350},     {1, 50, 225},   {2, 50, 475},    {3, 25, 162.5}, {4, 50, 162.5}, {5, 50, 537.5},
        {7, 50, 131.25},  {10, 50, 115.625}, {13, 50, 100 + 500 * (1 - std::cos(M_PI / 4))},
        {14, 50, 100 + 500 * std::sin(M_PI / 4)}, {15, 50, 350}, {16, 50, 100 + 500 * std::pow(2.0, -5)},
        {17, 50, 100 + 500 * (1 - std::pow(2.0, -5))}, {18, 50, 350}, {20, 50, 100 + 500 * std::sqrt(0.75)},
        {0, 150, 850},    {0, -10, 50},   {99, 50, 350},   {-1, 50, 350},
    };
    for (const Case& c : cases) EXPECT_NEAR(TweenValue(100, 600, c.percent, c.type), c.want, 1e-6) << c.type << " " << c.percent;
    // Type 19 past 100 % yields NaN rather than a clamped value, so nothing downstream may assume
    // a finite result for it there.
    EXPECT_TRUE(std::isnan(TweenValue(0, 100, 150, 19))) << "circ has no value past its end";
}

// Format 1 groups digits by thousands with commas and puts one blank on each side, with the sign
// kept before the first digit. Format 0 gives the bare digits.
TEST(Tween, CountedNumbersTakeSeparatorsAndBlanks) {
    EXPECT_EQ(FormatCountedNumber(1234567, 1), " 1,234,567 ");
    EXPECT_EQ(FormatCountedNumber(999, 1), " 999 ");
    EXPECT_EQ(FormatCountedNumber(1000, 1), " 1,000 ");
    EXPECT_EQ(FormatCountedNumber(-12345, 1), " -12,345 ");
    EXPECT_EQ(FormatCountedNumber(12345, 0), "12345");
}

// A single digit is left-padded with a blank so the number part is at least two characters wide.
// INT64_MIN must still come out with all its digits grouped.
TEST(Tween, ShortCountedNumbersArePaddedToTwoCharacters) {
    const std::pair<int64_t, const char*> cases[] = {
        {5, "  5 "},   {0, "  0 "},     {-5, " -5 "},  {42, " 42 "},
        {-42, " -42 "}, {INT64_MIN, " -9,223,372,036,854,775,808 "},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(FormatCountedNumber(value, 1), want) << value;
    EXPECT_EQ(FormatCountedNumber(5, 0), "5") << "the plain format is not padded";
}

// Each test gets a fresh form on a 1920 × 1080 frame, backed by a temporary folder and a manual
// clock, so timers fire only when a test advances the clock.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        form = std::make_unique<TtextForm>(folder.path(), clock);
        form->cFrameInit(1920, 1080, false);
        // Counts finished compositions, so tests can check how often the frame is rebuilt.
        form->setFrameListener([this] { ++composed; });
    }
    // A red text label at 10 %, 10 %, visible on page 0.
    TFontObject* Label(const QString& name = "a", double size = 10) {
        form->AddLabel(name, "DejaVu Sans", size, 255, 0, 0, 0, 10, 10, 0, 1);
        form->SetLabel(name, "SCORE", 1, "");
        return form->FindFontObject(name);
    }
    void Animate(const QString& name, const QString& special) { form->SetLabel(name, "`u`", 1, special); }
    // n paint ticks of the clock's PaintTimer.
    void Ticks(int n) { clock.advance(int64_t(n) * form->PaintTimer->interval_ms()); }
    QImage Compose() {
        // Marking dirty forces a composition even when nothing changed. The conversion lets pixel
        // alpha be read directly.
        form->MarkFrameDirty();
        form->childPaint();
        return form->cFrame.convertToFormat(QImage::Format_ARGB32);
    }
    // Counts pixels with any alpha at all, so faint edges count too.
    static int Opaque(const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    }
    QTemporaryDir folder;
    common::ManualClock clock;
    std::unique_ptr<TtextForm> form;
    int composed = 0;
};

// Animation time rises by 30 ms a tick whatever the interval. After 33 ticks it stands at 990 ms,
// under the 1000 ms length. The 34th tick takes it to 1020 ms, which ends the animation, stops the
// animation timer and shows the source label again.
TEST_F(AnimationTest, LengthThousandEndsAtTheThirtyFourthTickWhateverTheInterval) {
    TFontObject* a = Label();
    for (int interval : {16, 32, 100, 250}) {
        form->SetPaintInterval(interval);
        ASSERT_EQ(form->PaintTimer->interval_ms(), interval);
        Animate("a", R"({'mt':1,'at':1,'len':1000,'fq':90})");
        ASSERT_EQ(form->AniList.size(), 1u);
        EXPECT_FALSE(a->fVisible) << "the copy blinks in the label's place";
        Ticks(33);
        ASSERT_EQ(form->AniList.size(), 1u) << interval;
        EXPECT_EQ(form->AniList[0]->aniTimeMS, 990);
        Ticks(1);
        EXPECT_TRUE(form->AniList.empty()) << interval;
        EXPECT_FALSE(form->AniTimerEnabled);
        EXPECT_TRUE(a->fVisible) << "the source label is back";
    }
}

TEST_F(AnimationTest, MoveStopsAtNinetySixPercentWhenMoveLengthIsFiveHundred) {
    TFontObject* a = Label();
    // The move runs over mlen 500 ms while the animation lasts 2000 ms. It starts at 10 % of 1920
    // = 192 and aims at 60 % = 1152, a span of 960.
    Animate("a", R"({"mt":1,"at":2,"len":2000,"mlen":500,"tt":0,"xps":10,"xpe":60,"yps":0,"ype":0})");
    const TFontObject& copy = *form->AniList[0]->aniLabel;
    const int y = copy.DrawY;
    EXPECT_EQ(copy.drawX, 192);  // 10 % of 1920
    Ticks(15);                    // t = 450: 90 % of the way to 1152
    EXPECT_EQ(copy.drawX, 1056);
    Ticks(1);                     // t = 480, the last step
    // 192 + 0.96 × 960 = 1113.6, rounded to 1114. The next step, at 510 ms, would pass mlen, so
    // the copy stays put for the rest of the length.
    EXPECT_EQ(copy.drawX, 1114);
    Ticks(30);
    EXPECT_EQ(copy.drawX, 1114);
    EXPECT_EQ(copy.DrawY, y);
    // Composing confirms that the drawn copy matches drawX, not only the model field.
    const QRect red = BoundsOf(Compose(), IsRed);
    EXPECT_GE(red.left(), 1114);
    EXPECT_LT(red.left(), 1114 + 20) << "the copy is drawn where the move left it";
    EXPECT_FALSE(a->fVisible);
    Ticks(21);  // t = 2010 > 2000
    EXPECT_TRUE(form->AniList.empty());
    EXPECT_TRUE(a->fVisible);
    EXPECT_LT(BoundsOf(Compose(), IsRed).left(), 300) << "the label is back in its own place";
}

TEST_F(AnimationTest, MoveEdgesAndEasedPath) {
    Label();
    const TFontObject& src = *form->FindFontObject("a");
    // -1 starts just outside the left edge, 1 ends just outside the right edge; quad out.
    Animate("a", R"({"mt":1,"at":2,"len":300,"tt":2,"xps":-1,"xpe":1,"yps":0,"ype":0})");
    const TFontObject& copy = *form->AniList[0]->aniLabel;
    // A start of −1 places the copy twice the label's width left of 0. An end of 1 places it one
    // width past 1920.
    EXPECT_EQ(copy.drawX, -2 * src.drawWidth);
    Ticks(5);  // t = 150, half way in time: quad out stands at 75 %
    const double start = -2 * src.drawWidth, end = 1920 + src.drawWidth;
    // The eased position is 75 % of the span, rounded to the nearest pixel as lround does.
    EXPECT_EQ(copy.drawX, std::lround(start + 0.75 * (end - start)));
    Ticks(5);
    EXPECT_EQ(copy.drawX, 1920 + src.drawWidth);
}

// Without "ad", a new animation on the same label marks the running one ended. The ended one
// leaves AniList only at the next tick, so right after the call both are listed.
TEST_F(AnimationTest, SecondAnimationEndsTheFirstUnlessAdded) {
    TFontObject* a = Label();
    Animate("a", R"({"mt":1,"at":1,"len":5000,"fq":100})");
    Animate("a", R"({"mt":1,"at":10,"len":5000,"dl":100})");
    ASSERT_EQ(form->AniList.size(), 2u);
    EXPECT_TRUE(form->AniList[0]->ended()) << "ended at once, removed at the next tick";
    Ticks(1);
    ASSERT_EQ(form->AniList.size(), 1u);
    EXPECT_EQ(form->AniList[0]->aniType, 10);
    // With "ad":1 the new animation runs beside the current one and neither is ended.
    Animate("a", R"({"mt":1,"at":1,"len":5000,"fq":100,"ad":1})");
    Ticks(1);
    ASSERT_EQ(form->AniList.size(), 2u);
    EXPECT_FALSE(form->AniList[0]->ended());
    EXPECT_FALSE(form->AniList[1]->ended());
    // A page switch ends them all and the label shows again.
    form->SetPageNum(0, 0, "");
    EXPECT_TRUE(form->AniList.empty());
    EXPECT_TRUE(a->fVisible);
}

// Type 7 fades the whole overlay through myAlphaBlend rather than the label.
TEST_F(AnimationTest, OverlayFadeToZeroLeavesTheOverlayTransparentUntilFadedBackToFull) {
    Label();
    ASSERT_GT(Opaque(Compose()), 500);
    Animate("a", R"({"mt":1,"at":7,"len":300,"astart":255,"aend":0})");
    Ticks(5);
    EXPECT_EQ(form->myAlphaBlend, 128);  // half way: Round(127.5) to even
    Ticks(6);
    EXPECT_TRUE(form->AniList.empty());
    // Ending at 0 leaves the blend mode on, so the overlay stays transparent. A later fade that
    // ends at 255 turns the mode off.
    EXPECT_TRUE(form->myAlphaBlendMode);
    EXPECT_EQ(form->myAlphaBlend, 0);
    EXPECT_EQ(Opaque(Compose()), 0);
    Animate("a", R"({"mt":1,"at":7,"len":300,"astart":0,"aend":255})");
    // 11 ticks is 330 ms, past the 300 ms length.
    Ticks(11);
    EXPECT_FALSE(form->myAlphaBlendMode);
    const QRect red = BoundsOf(Compose(), IsRed, 255);
    EXPECT_FALSE(red.isEmpty()) << "fully opaque again";
}

TEST_F(AnimationTest, AlphaFadeAndPulseDriveTheSourceLabel) {
    TFontObject* a = Label();
    // Type 5 fades the source label itself, which stays visible. Over mlen 300 ms (10 ticks) alpha
    // goes from 255 to 55. Past the 600 ms length (21 ticks, 630 ms) it is restored to 255.
    Animate("a", R"({"mt":1,"at":5,"len":600,"mlen":300,"astart":255,"aend":55})");
    EXPECT_TRUE(a->fVisible);
    Ticks(10);
    EXPECT_EQ(a->curAlpha, 55);
    Ticks(11);
    EXPECT_EQ(a->curAlpha, 255) << "restored at the end";
    // The pulse steps alpha by pspeed 8 a tick, starting from 100. It stops at the aend of 120,
    // then turns back down by 8 until it reaches the start value.
    Animate("a", R"({"mt":1,"at":6,"len":3000,"astart":100,"aend":120,"pspeed":8})");
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        Ticks(1);
        seen.push_back(a->curAlpha);
    }
    EXPECT_EQ(seen, (std::vector<int>{108, 116, 120, 112, 104, 100}));
}

TEST_F(AnimationTest, RotationSwingSnapsBackAfterHalfAsLongAgain) {
    TFontObject* a = Label();
    // Type 8 swings curRotate from 30 toward 90. The animation outlives its 300 ms length until
    // time exceeds 1.5 × 300 = 450 ms, and then rotation snaps to 0.
    Animate("a", R"({"mt":1,"at":8,"len":300,"rstart":30,"rend":90,"rspeed":10})");
    Ticks(10);
    EXPECT_GE(a->curRotate, 30);
    Ticks(5);  // t = 450: past the length, never near 0, not yet 1.5 x
    ASSERT_EQ(form->AniList.size(), 1u);
    EXPECT_NE(a->curRotate, 0);
    Ticks(1);  // t = 480 > 450
    EXPECT_TRUE(form->AniList.empty());
    EXPECT_EQ(a->curRotate, 0);
}

TEST_F(AnimationTest, CountingShowsThousandsSeparatorsOnTheCopy) {
    Label("a", 10);
    // Type 4 counts from numstart to numend over mlen 300 ms on a copy. hstart equal to hend keeps
    // the copy's size fixed.
    Animate("a", R"({"mt":1,"at":4,"len":1000,"mlen":300,"hstart":100,"hend":100,"numstart":0,"numend":12345,"numformat":1})");
    const TFontObject& copy = *form->AniList[0]->aniLabel;
    Ticks(5);
    EXPECT_EQ(copy.cText, " 6,172 ");  // Round(6172.5) to even
    Ticks(5);
    EXPECT_EQ(copy.cText, " 12,345 ");
    EXPECT_TRUE(copy.fVisible);
    const QImage frame = Compose();
    EXPECT_GT(BoundsOf(frame, IsRed).width(), 200) << "the counted number is drawn";
    // 40 ticks in all is 1200 ms, past the 1000 ms length.
    Ticks(30);
    EXPECT_TRUE(form->AniList.empty());
}

TEST_F(AnimationTest, GrowBlinkDelayAndAutoFade) {
    Label();
    // Grow from 5 % to 20 % of the overlay height: the copy shows once it differs by over 5 px.
    Animate("a", R"({"mt":1,"at":3,"len":600,"hstart":5,"hend":20})");
    TAniObject& grow = *form->AniList[0];
    // 5 % of 1080 is 54 px. After 20 ticks (600 ms) the height reaches 20 % = 216 px.
    EXPECT_EQ(grow.aniLabel->cFont.Height, 54);
    Ticks(20);
    EXPECT_EQ(grow.aniLabel->cFont.Height, 216);
    EXPECT_TRUE(grow.aniLabel->fVisible);
    // Delayed show with a fade-out over the last 300 ms.
    Animate("a", R"({"mt":1,"at":10,"len":600,"dl":200,"af":300})");
    TAniObject& delayed = *form->AniList.back();
    // At 180 ms the 200 ms delay is not over, so the copy stays hidden. The seventh tick, at 210
    // ms, shows it.
    Ticks(6);
    EXPECT_FALSE(delayed.aniLabel->fVisible);
    Ticks(1);
    EXPECT_TRUE(delayed.aniLabel->fVisible);
    Ticks(8);  // t = 450
    // The fade runs from 300 ms to 600 ms, so at 450 ms alpha is half of 255. That is 127.5, which
    // rounds to 128.
    EXPECT_EQ(delayed.aniLabel->curAlpha, 128);
}

// Each case starts from a cleared list, runs its ticks and composes, then checks whether the
// animation is still listed. Zero, negative or text lengths and unparsable JSON end at the first
// tick. Huge lengths and rotation speeds keep running. Extreme sizes end after their 300 ms.
TEST_F(AnimationTest, BadAnimationTextsAreBoundedAndHarmless) {
    TFontObject* a = Label();
    struct Case {
        const char* special;
        int ticks;
        bool running;
    } cases[] = {
        {R"({"mt":1,"at":2,"len":0,"xps":-1})", 1, false},
        {R"({"mt":1,"at":2,"len":-5,"xpe":1})", 1, false},
        {R"({"mt":1,"at":4,"len":0,"numend":5})", 1, false},
        {R"({"mt":1,"at":2,"len":1e9,"tt":99,"xpe":1})", 200, true},
        {R"({"mt":1,"at":8,"len":1e9,"rstart":-1e9,"rend":1e9,"rspeed":2147483647})", 50, true},
        {R"({"mt":1,"at":3,"len":300,"hstart":100000,"hend":-100000,"tt":21})", 20, false},
        {R"({"mt":1,"at":99,"len":30})", 20, true},  // unknown types never end by themselves
        {R"({"mt":1,"at":1,"len":"x","fq":-7})", 1, false},
        {"{not json", 1, false},
    };
    for (const Case& c : cases) {
        form->ClearAnis(QString());
        Animate("a", c.special);
        Ticks(c.ticks);
        EXPECT_EQ(!form->AniList.empty(), c.running) << c.special;
        Compose();
    }
    form->ClearAnis(QString());
    EXPECT_TRUE(a->fVisible);
    // Ten thousand animations on one label stay bounded, added or not.
    for (int i = 0; i < 10000; ++i) Animate("a", R"({"mt":1,"at":1,"len":100000,"fq":30,"ad":1})");
    EXPECT_LE(form->AniList.size(), TtextForm::kMaxAnimations);
    for (int i = 0; i < 10000; ++i) Animate("a", R"({"mt":1,"at":1,"len":100000,"fq":30})");
    EXPECT_LE(form->AniList.size(), TtextForm::kMaxAnimations);
    // Two ticks remove every ended entry, leaving only the last replacing animation.
    Ticks(2);
    EXPECT_EQ(form->AniList.size(), 1u);
    // The label goes while animating (as "dispose" does it): its animation lets go of it.
    Animate("a", R"({"mt":1,"at":8,"len":1000,"rstart":0,"rend":90,"ad":1})");
    // DoDispose followed by any SetLabel deletes the label. The later ticks and composition must
    // still run while the rotation animation was attached to it.
    a->DoDispose = true;
    form->SetLabel("a", "`u`", 1, "");
    EXPECT_EQ(form->FindFontObject("a"), nullptr);
    Ticks(3);
    Compose();
}

// Asked intervals of 0 or below 16 become 32. Intervals above 250, or negative, become 250. Values
// from 16 to 250 are kept as given.
TEST_F(AnimationTest, PaintIntervalAndThePreciseClock) {
    struct Case {
        int asked, kept;
    } cases[] = {{0, 32}, {15, 32}, {16, 16}, {250, 250}, {251, 250}, {100000, 250}, {-3, 250}, {40, 40}};
    for (const Case& c : cases) {
        form->SetPaintInterval(c.asked);
        EXPECT_EQ(form->PaintTimer->interval_ms(), c.kept) << c.asked;
    }
    Label();
    Animate("a", R"({"mt":1,"at":1,"len":100000,"fq":100})");
    // A period below 11 ms leaves the paint timer running. From 11 ms up, useKSTimer stops the
    // paint timer and runs ksTimer instead.
    form->useKSTimer(5);  // below 11 ms: ignored
    EXPECT_TRUE(form->PaintTimer->isActive());
    form->useKSTimer(20);
    EXPECT_FALSE(form->PaintTimer->isActive());
    ASSERT_TRUE(form->ksTimer && form->ksTimer->isActive());
    composed = 0;
    // At 20 ms a tick, 200 ms is ten ticks. Each tick adds 30 ms to the animation and composes
    // once.
    clock.advance(200);
    EXPECT_EQ(form->AniList[0]->aniTimeMS, 300) << "ten ticks of 30 ms";
    EXPECT_EQ(composed, 10) << "one composition a tick while animating";
    form->ClearAnis(QString());
    clock.advance(200);
    // Clearing marks the frame once, so one more composition follows and later ticks compose
    // nothing.
    EXPECT_EQ(composed, 11) << "the clear is composed once, then nothing changes";
}

TEST_F(AnimationTest, ThePreciseClockTakesAnyPeriodFromElevenMilliseconds) {
    Label();
    Animate("a", R"({"mt":1,"at":1,"len":100000000,"fq":100})");
    form->useKSTimer(10);
    EXPECT_FALSE(form->ksTimer) << "10 ms is below the precise clock's range";
    // The period is kept as given, up to an hour, with none of the clamping the paint interval
    // gets.
    for (int period : {11, 251, 1000, 3600000}) {
        form->useKSTimer(period);
        ASSERT_TRUE(form->ksTimer && form->ksTimer->isActive()) << period;
        EXPECT_EQ(form->ksTimer->interval_ms(), period);
        EXPECT_FALSE(form->PaintTimer->isActive());
    }
    form->useKSTimer(1000);
    const int64_t before = form->AniList[0]->aniTimeMS;
    clock.advance(3000);
    // Each precise tick still counts as 30 ms of animation, so three one-second ticks add 90.
    EXPECT_EQ(form->AniList[0]->aniTimeMS - before, 90) << "three ticks of a one-second clock";
}

TEST_F(AnimationTest, StatisticsBarIsThirtyOpaqueWhiteRows) {
    Label();
    // Creating zndstats.txt in the folder and initialising the frame again turns the bar on.
    QFile(folder.path() + "/zndstats.txt").open(QIODevice::WriteOnly);
    form->cFrameInit(1920, 1080, false);
    ASSERT_TRUE(form->showStats);
    const QImage frame = Compose();
    int black = 0;
    // Every third column of the top 30 rows must be fully opaque. Dark samples there are counted,
    // and row 30 must be fully transparent.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 1920; x += 3) {
            const QRgb p = frame.pixel(x, y);
            ASSERT_EQ(qAlpha(p), 255) << x << "," << y;
            black += qRed(p) < 60;
        }
    EXPECT_GT(black, 50) << "the counters are written in black";
    for (int x = 0; x < 1920; x += 7) EXPECT_EQ(qAlpha(frame.pixel(x, 30)), 0) << x;
    // A new 3 s period rolls the counters.
    form->SetLabel("a", "X", 1, "");
    const int count = form->cMsgCount;
    clock.advance(3100);
    EXPECT_EQ(form->cLast3, count);
    EXPECT_EQ(form->cMsgCount, 0);
}

TEST_F(AnimationTest, RescaledFrameTakesTheWindowSize) {
    Label();
    // The window size set before cFrameInit, with rescaling on, decides shownFrame's size, while
    // cFrame keeps the asked size. The label's left edge in the shown frame lies at half its
    // full-frame position, within 2 px.
    form->setWindowSize(960, 540);
    form->cFrameInit(1920, 1080, true);
    ASSERT_TRUE(form->rescaleFrame);
    Compose();
    EXPECT_EQ(form->shownFrame().size(), QSize(960, 540));
    EXPECT_EQ(form->cFrame.size(), QSize(1920, 1080));
    const QRect full = BoundsOf(form->cFrame.convertToFormat(QImage::Format_ARGB32), IsRed);
    const QRect half = BoundsOf(form->shownFrame().convertToFormat(QImage::Format_ARGB32), IsRed);
    EXPECT_NEAR(half.left(), full.left() / 2, 2);
}

TEST_F(AnimationTest, PictureCopyLeavesTheSourcePictureItsNotifications) {
    const QString gif = MakeAnimation("anim4.gif", 4, "gif");
    QFile::copy(gif, folder.path() + "/anim4.gif");
    // An empty font name with a picture file as the caption makes an image label.
    form->AddLabel("p", "", 10, 255, 0, 0, 0, 10, 10, 0, 1);
    form->SetLabel("p", "anim4.gif", 1, "");
    TFontObject* p = form->FindFontObject("p");
    ASSERT_TRUE(p && p->isImage);
    Animate("p", R"({"mt":1,"at":3,"len":300,"hstart":5,"hend":30})");
    // The copy points at the source's own picture object rather than one of its own.
    EXPECT_EQ(form->AniList[0]->aniLabel->curImage, p->curImage);
    // 12 ticks is 360 ms, past the 300 ms length.
    Ticks(12);
    EXPECT_TRUE(form->AniList.empty());
    EXPECT_TRUE(p->curImage && p->curImage->FNewFrame) << "the copy's end keeps the source's notifications";
    EXPECT_TRUE(p->fVisible);
}

// The callback must run on the thread that owns the application object. The loop pumps events
// until five ticks arrive or 10 s pass.
TEST(PreciseTimerTest, TicksRunOnTheCreatingThread) {
    App();
    int ticks = 0;
    bool onThread = true;
    common::PreciseTimer timer([&] {
        ++ticks;
        onThread = onThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    timer.start(10);
    QElapsedTimer waited;
    waited.start();
    while (ticks < 5 && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    timer.stop();
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(onThread);
    const int after = ticks;
    // After stop, sleeping and then pumping events may deliver at most one tick that was already
    // queued.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_LE(ticks, after + 1) << "at most the one posted before the stop";
}

}  // namespace
