// Label rendering read back from the composed frame: shadow, outline, gradient, filters,
// master alpha, line breaks, colour suffix, an animated picture, game fonts, and the caches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <tuple>

#include "overlay/game_fonts.h"
#include "overlay/label_render.h"
#include "overlay/text_form.h"
#include "overlay_test_support.h"

using namespace zindo;
using namespace zindo::overlay;
using namespace zindo::overlaytest;

namespace {

// Each test builds a 400 by 200 overlay in a fresh TtextForm, places labels through AddLabel and
// SetLabel, composes with childPaint and reads pixels back from cFrame, judging the output by the
// bounding box of the pixels that pass a colour test. Other tests call zndRenderText directly to
// check one bitmap alone, or use GameFonts to register and later drop a game's font folder. Label
// fields set after SetLabel take effect at the next Compose; where a field changes the layout, the
// test sets changed and calls UpdatePos first. Label colours put red in the low byte, so 0x0000FF
// is red and 0xFF0000 blue, as the gradient test confirms by expecting pure red from kRed.
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGrey = 0x808080;

// Each test gets its own temporary folder as the form's base path, so a picture copied there is
// found by its file name. A manual clock means animation time moves only when a test advances it.
class OverlayRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        form = std::make_unique<TtextForm>(folder.path(), clock);
        // The frame size matters below: the point (200, 100) is the middle of the frame and the
        // rectangle (200, 100, 200, 100) is its lower right quarter.
        form->cFrameInit(400, 200, false);
    }
    // A crisp (unsmoothed) text label at 20 %, 20 % of the frame.
    TFontObject* Label(const QString& caption, uint32_t colour = kWhite, int size = 20) {
        TFontObject* l = form->AddLabel("L", "DejaVu Sans", size, colour, 0, 0, 0, 20, 20, 0, 1);
        // Smoothing is off, so the tests can require alpha 255 on every text pixel.
        l->curAA = 0;
        // A third argument of 1 shows the label and 0 takes it away, as the removal test below
        // relies on.
        form->SetLabel("L", caption, 1, "");
        return l;
    }
    // The returned reference is to the form's own frame, whose pixels change at the next Compose,
    // so tests take bounds or colours before composing again.
    const QImage& Compose() {
        form->childPaint();
        return form->cFrame;
    }
    QTemporaryDir folder;
    common::ManualClock clock;
    std::unique_ptr<TtextForm> form;
};

// Shadow type 1 in grey with no offsets set here: the shadow's right and bottom edges must lie 3
// px past the text's, and the text must not start left of drawX.
TEST_F(OverlayRenderTest, DropShadowLiesThreePixelsRightAndBelow) {
    TFontObject* l = Label("SHADOW");
    l->ShadowType = 1;
    l->shadowcolor = kGrey;
    const QImage& f = Compose();
    // The last argument is the least alpha a pixel needs to count: 255 means fully opaque only,
    // and 1 means any visible pixel.
    const QRect text = BoundsOf(f, IsWhite, 255);
    const QRect shadow = BoundsOf(f, IsGrey, 255);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(shadow.right(), text.right() + 3);
    EXPECT_EQ(shadow.bottom(), text.bottom() + 3);
    EXPECT_GE(text.left(), l->drawX);
}

TEST_F(OverlayRenderTest, OutlineRingsTheTextTwoPixelsWideWhereItWasLaidOut) {
    TFontObject* l = Label("RING");
    // The plain bounds are taken before the outline is switched on, to compare against afterwards.
    const QRect plain = BoundsOf(Compose(), IsWhite, 255);
    l->ShadowType = 2;
    l->shadowcolor = kRed;
    l->Shadow_xOffset = l->Shadow_yOffset = 2;
    l->changed = true;
    // Setting changed and calling UpdatePos make the label render and place itself again with the
    // new shadow before the next compose.
    form->UpdatePos(*l);
    const QImage& f = Compose();
    EXPECT_EQ(BoundsOf(f, IsWhite, 255), plain) << "the text stays at its laid-out place";
    // With offsets of 2 the red ring must reach exactly 2 px past the white on all four sides.
    EXPECT_EQ(BoundsOf(f, IsRed, 255), plain.adjusted(-2, -2, 2, 2)) << "a full ring, 2 px on every side";
}

TEST_F(OverlayRenderTest, ShadowStampsOfTheThickOutlineAndGlowSurroundTheText) {
    for (int type : {3, 4}) {
        // Here colours are full ARGB, so 0xFFFF0000 is opaque red, unlike the label colours above.
        // The arguments after the colours are the x and y offsets, the shadow type, the smoothing
        // level, the alignment and the angle.
        const QImage img = zndRenderText("O", {"DejaVu Sans", 40, 0}, 0xFFFFFFFF, 0xFFFF0000, 3, 3, type, 0, 0, 0);
        ASSERT_FALSE(img.isNull());
        const QRect white = BoundsOf(img, IsWhite, 255), red = BoundsOf(img, IsRed, 255);
        EXPECT_LT(red.left(), white.left()) << type;
        EXPECT_GT(red.right(), white.right()) << type;
        EXPECT_LT(red.top(), white.top()) << type;
        EXPECT_GT(red.bottom(), white.bottom()) << type;
    }
    // At type 5 not even one red pixel of any alpha may appear.
    EXPECT_TRUE(BoundsOf(zndRenderText("O", {"DejaVu Sans", 40, 0}, 0xFFFFFFFF, 0xFFFF0000, 3, 3, 5, 0, 0, 0), IsRed, 1)
                    .isEmpty())
        << "types above 4 stamp nothing";
}

TEST_F(OverlayRenderTest, GradientFiftyOneKeepsTheUpperHalf) {
    TFontObject* l = Label("HHH", kRed, 40);
    l->gradientMode = 51;
    l->GradientCol = kBlue;
    const QImage& f = Compose();
    // A predicate that accepts every colour gives the bounds of all opaque pixels, red and blue
    // alike.
    const QRect text = BoundsOf(f, [](const QColor&) { return true; }, 255);
    ASSERT_GT(text.height(), 20);
    // Returns the first fully opaque pixel in a row, or an invalid QColor if the row has none,
    // which fails any colour comparison.
    auto rowColour = [&](int y) {
        for (int x = text.left(); x <= text.right(); ++x)
            if (f.pixelColor(x, y).alpha() == 255) return f.pixelColor(x, y);
        return QColor();
    };
    // The split is taken at the middle of the label's cached bitmap, not at the middle of the
    // glyph bounds.
    const int mid = l->DrawY + l->fCacheTxt.height() / 2;
    for (int y = text.top(); y < mid; ++y) EXPECT_EQ(rowColour(y), QColor(255, 0, 0)) << y;
    const QColor bottom = rowColour(text.bottom());
    EXPECT_GT(bottom.blue(), bottom.red());
    // The bottom row must be bluer than a row just past the split, so the blend grows toward the
    // bottom.
    EXPECT_GT(rowColour(text.bottom()).blue(), rowColour(mid + 2).blue());
}

TEST_F(OverlayRenderTest, FilterFiveHidesUntilSwitchedOff) {
    TFontObject* l = Label("FILTER");
    l->isFilterMode = true;
    l->filtermode = 5;
    // With filter 5 no white pixel of any alpha is drawn, although the label still counts as
    // visible.
    EXPECT_TRUE(BoundsOf(Compose(), IsWhite, 1).isEmpty());
    EXPECT_TRUE(l->fVisible);
    l->isFilterMode = false;
    // changed is set so that the label is drawn again without the filter.
    l->changed = true;
    EXPECT_FALSE(BoundsOf(Compose(), IsWhite, 255).isEmpty());
}

// One pixel of (200, 100, 50) is turned premultiplied like a rendered bitmap, filtered, then read
// back unpremultiplied. Filter 1 inverts each channel (255 - 200 = 55, 155, 205). Filter 3 gives
// 119 on all three channels, 4 gives opaque white, 5 gives full transparency, and 9 leaves the
// pixel as it was.
TEST_F(OverlayRenderTest, PixelFilters) {
    QImage px(1, 1, QImage::Format_ARGB32);
    px.setPixel(0, 0, qRgba(200, 100, 50, 255));
    struct Case {
        int fm;
        QRgb want;
    } cases[] = {{1, qRgba(55, 155, 205, 255)}, {3, qRgba(119, 119, 119, 255)}, {4, qRgba(255, 255, 255, 255)},
                 {5, qRgba(0, 0, 0, 0)},        {9, qRgba(200, 100, 50, 255)}};
    for (const Case& c : cases) {
        QImage img = px.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ApplyPixelFilter(img, c.fm);
        EXPECT_EQ(img.convertToFormat(QImage::Format_ARGB32).pixel(0, 0), c.want) << c.fm;
    }
    // A single white dot in a 21 by 21 image is spread by filter 6. The diagonal point (15, 15), 5
    // px away on both axes, gets alpha, while (16, 10), 6 px away on one axis, stays empty. So the
    // spread reaches a square of radius 5.
    QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
    dot.fill(0);
    dot.setPixel(10, 10, 0xFFFFFFFF);
    ApplyPixelFilter(dot, 6);
    EXPECT_GT(qAlpha(dot.pixel(15, 15)), 0);
    EXPECT_EQ(qAlpha(dot.pixel(16, 10)), 0) << "radius 5";
}

TEST_F(OverlayRenderTest, MasterAlphaHalvesAnOpaqueLabel) {
    // A solid white 40 by 20 picture, made from arguments in ffmpeg's lavfi form.
    const QString png =
        MakeFixture("white.png", {"-f", "lavfi", "-i", "color=c=0xFFFFFF:s=40x20", "-frames:v", "1"});
    ASSERT_TRUE(QFile::copy(png, folder.path() + "/white.png"));
    // A caption that names a file in the form's folder makes an image label.
    TFontObject* l = Label("white.png");
    ASSERT_TRUE(l->isImage);
    form->myAlphaBlendMode = true;
    form->myAlphaBlend = 128;
    const QImage& f = Compose();
    // A master alpha of 128 on an opaque picture should give alpha 128, allowing 1 for rounding,
    // while the red channel stays 255, so only alpha is scaled.
    EXPECT_NEAR(f.pixelColor(l->drawX + 5, l->DrawY + 5).alpha(), 128, 1);
    EXPECT_EQ(f.pixelColor(l->drawX + 5, l->DrawY + 5).red(), 255);
}

TEST_F(OverlayRenderTest, TildeMakesTwoLines) {
    Label("AB");
    const QRect one = BoundsOf(Compose(), IsWhite, 255);
    form->SetLabel("L", "AB~AB", 1, "");
    const QImage& f = Compose();
    // The same two letters on two lines keep the width of one line. The height exceeds twice a
    // single line because of the gap between them.
    const QRect two = BoundsOf(f, IsWhite, 255);
    EXPECT_EQ(two.width(), one.width());
    EXPECT_GT(two.height(), 2 * one.height());
    int emptyRows = 0;
    for (int y = two.top(); y <= two.bottom(); ++y)
        if (BoundsOf(f.copy(two.left(), y, two.width(), 1), IsWhite, 1).isEmpty()) ++emptyRows;
    EXPECT_GT(emptyRows, 0) << "a gap between the lines";
}

TEST_F(OverlayRenderTest, ColourSuffixDrawsRed) {
    // The number after the bar is a colour, and 255 is red in the label colour order.
    TFontObject* l = Label("SCORE 1000|255");
    const QImage& f = Compose();
    const QRect red = BoundsOf(f, IsRed, 255);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_TRUE(QRect(l->drawX, l->DrawY, l->drawWidth, l->drawHeight).contains(red));
    // No white pixel at any alpha remains, so the whole caption is drawn in red, inside the
    // label's draw rectangle.
    EXPECT_TRUE(BoundsOf(f, IsWhite, 1).isEmpty());
}

// A six-frame picture with a loop from 2 to 5 and a 30 ms timer. Four composes, 30 ms apart, show
// frames 2, 3 and 4 and then 2 again, so frame 5 is never shown.
TEST_F(OverlayRenderTest, AnimatedPictureLabelShowsItsLoopRange) {
    ASSERT_TRUE(QFile::copy(MakeAnimation("six.gif", 6, "gif"), folder.path() + "/six.gif"));
    TFontObject* l = Label("six.gif");
    ASSERT_TRUE(l->curImage);
    l->curImage->fLoopStart = 2;
    l->curImage->fLoopEnd = 5;
    l->curImage->StartAnimationTimer(30);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        // FrameIndexOf maps the colour sampled 8 px inside the picture back to a frame number.
        shown.push_back(FrameIndexOf(Compose().pixel(l->drawX + 8, l->DrawY + 8)));
        clock.advance(30);
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 2}));
}

// fCacheTxt's cacheKey identifies the image. Setting the same caption again must keep the same
// image, while a new caption must replace it.
TEST_F(OverlayRenderTest, LabelsAreRenderedAgainOnlyWhenChanged) {
    TFontObject* l = Label("CACHE");
    Compose();
    const qint64 key = l->fCacheTxt.cacheKey();
    Compose();
    form->SetLabel("L", "CACHE", 1, "");
    Compose();
    EXPECT_EQ(l->fCacheTxt.cacheKey(), key);
    form->SetLabel("L", "CACHED", 1, "");
    Compose();
    EXPECT_NE(l->fCacheTxt.cacheKey(), key);
}

// The composition keeps where each label was drawn, label by label: the next one clears only
// those places, and the space between labels is never touched.
TEST_F(OverlayRenderTest, ALabelTakenAwayLeavesNothingBehindAndTheSpaceBetweenIsUnused) {
    // Positions are percentages of the 400 by 200 frame, so A starts near (8, 4) and B near (240,
    // 120), leaving the middle point (200, 100) between them.
    for (const auto& [name, x, y] : {std::tuple{"A", 2, 2}, std::tuple{"B", 60, 60}}) {
        form->AddLabel(name, "DejaVu Sans", 20, kWhite, 0, 0, 0, x, y, 0, 1)->curAA = 0;
        form->SetLabel(name, "WIDE", 1, "");
    }
    const QRect both = BoundsOf(Compose(), IsWhite, 255);
    const QRegion used = form->usedRegion();
    // The region used holds at least one rectangle per label, not a single box around both.
    EXPECT_GE(used.rectCount(), 2);
    EXPECT_FALSE(used.contains(QPoint(200, 100)));  // the middle of the frame lies between them

    // Taking B away must clear its old pixels. Afterwards only A's text remains, ending above
    // where B's did, and nothing of any alpha is left in the lower right quarter.
    form->SetLabel("B", "WIDE", 0, "");
    const QImage& f = Compose();
    const QRect onlyA = BoundsOf(f, IsWhite, 255);
    EXPECT_LT(onlyA.bottom(), both.bottom());
    EXPECT_TRUE(BoundsOf(f, [](const QColor&) { return true; }, 1).intersected(QRect(200, 100, 200, 100)).isEmpty());
}

TEST_F(OverlayRenderTest, RotationTurnsTheBitmap) {
    const QImage flat = zndRenderText("WIDE", {"DejaVu Sans", 30, 0}, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 0);
    const QImage turned = zndRenderText("WIDE", {"DejaVu Sans", 30, 0}, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 270);
    // A quarter turn swaps width and height, allowing 2 px for rounding.
    EXPECT_NEAR(turned.width(), flat.height(), 2);
    EXPECT_NEAR(turned.height(), flat.width(), 2);
    // 3600 degrees is ten full turns, so the size matches the unturned bitmap.
    const QImage whole = zndRenderText("WIDE", {"DejaVu Sans", 30, 0}, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 3600);
    EXPECT_EQ(whole.size(), flat.size());
}

TEST_F(OverlayRenderTest, SmoothingAveragesBlocksIntoPartialAlpha) {
    // Counts the pixels that are neither empty nor fully opaque.
    auto partial = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0 && qAlpha(img.pixel(x, y)) < 255;
        return n;
    };
    EXPECT_EQ(partial(zndRenderText("SMOOTH", {"DejaVu Sans", 30, 0}, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0)), 0);
    // Level 0 leaves no partial alpha, while level 2 must leave more than 20 partially transparent
    // pixels.
    EXPECT_GT(partial(zndRenderText("SMOOTH", {"DejaVu Sans", 30, 0}, 0xFFFFFFFF, 0, 0, 0, 0, 2, 0, 0)), 20);
}

// A copy of Liberation Mono renamed "Zindo Game Mono", so that only the game's folder has it.
// A copy of an installed Liberation face (its family name of 15 letters given) in dir/FONTS,
// renamed "Zindo Game Mono".
QString MakeGameFont(const QString& dir, const QString& file = "LiberationMono-Regular.ttf",
                     const QString& from = "Liberation Mono") {
    // This is the system path of the fonts-liberation package. An empty result when it is missing
    // lets callers fail with a message.
    QFile in("/usr/share/fonts/truetype/liberation/" + file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QByteArray data = in.readAll();
    const QString to = QStringLiteral("Zindo Game Mono");
    // The Latin-1 copy of the name is replaced first. Both names have 15 letters, so every byte
    // offset in the file stays the same.
    data.replace(from.toLatin1(), to.toLatin1());
    // Names stored as UTF-16 big-endian carry a zero byte before each Latin-1 letter, so that form
    // is built and replaced too.
    QByteArray f16, t16;
    for (int i = 0; i < from.size(); ++i) {
        // Both loops index by the length of from, which works only because both names are the same
        // length.
        f16 += '\0', f16 += from[i].toLatin1();
        t16 += '\0', t16 += to[i].toLatin1();
    }
    data.replace(f16, t16);
    QDir().mkpath(dir + "/FONTS");
    QFile out(dir + "/FONTS/game.TTF");
    out.open(QIODevice::WriteOnly);
    out.write(data);
    return out.fileName();
}

TEST_F(OverlayRenderTest, GameFontIsUsedByNameWhileRegistered) {
    ASSERT_FALSE(MakeGameFont(folder.path()).isEmpty()) << "fonts-liberation is needed";
    // Before registration the name must not resolve to itself, so any later match comes from the
    // game's file.
    EXPECT_NE(QFontInfo(QFont("Zindo Game Mono")).family(), "Zindo Game Mono");
    auto fonts = std::make_unique<GameFonts>();
    // Registering the same folder a second time adds nothing.
    ASSERT_EQ(fonts->Register(folder.path() + "/fonts"), 1);
    EXPECT_EQ(fonts->Register(folder.path() + "/fonts"), 0) << "registered once per game";
    EXPECT_TRUE(fonts->Families().contains("Zindo Game Mono"));
    // The game font is a monospaced face: a narrow and a wide word of the same length measure
    // the same, which the default proportional face does not.
    const TextStyle game{"Zindo Game Mono", 30, 0}, other{"DejaVu Sans", 30, 0};
    auto width = [](const TextStyle& st, const char* text) {
        return zndRenderText(text, st, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 0).width();
    };
    EXPECT_EQ(QFontInfo(MakeLabelFont("Zindo Game Mono", 30, 0, false)).family(), "Zindo Game Mono");
    // Monospaced: four i and four W measure the same width in the game face, but not in DejaVu
    // Sans.
    EXPECT_EQ(width(game, "iiii"), width(game, "WWWW"));
    EXPECT_LT(width(other, "iiii"), width(other, "WWWW"));
    const QImage withGame = zndRenderText("Score 42", game, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 0);
    fonts.reset();  // the game's fonts go with it
    // Once the GameFonts object is destroyed, the name no longer resolves and the same text
    // renders differently.
    EXPECT_NE(QFontInfo(QFont("Zindo Game Mono")).family(), "Zindo Game Mono");
    EXPECT_NE(zndRenderText("Score 42", game, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 0), withGame)
        << "after the game the name falls back";
}

// Outline text is drawn on a thread of Qt's pool, and Qt keeps font caches per thread: once a
// game's font is gone and the next game's file has the same family name, the thread that drew
// the first draws with the new file, as a thread that never drew does.
TEST_F(OverlayRenderTest, AnotherGamesFontUnderTheSameFamilyNameDrawsWithItsOwnFile) {
    // A second game's folder, holding the Sans face under the same family name.
    QTemporaryDir secondGame;
    ASSERT_FALSE(MakeGameFont(folder.path()).isEmpty()) << "fonts-liberation is needed";
    ASSERT_FALSE(MakeGameFont(secondGame.path(), "LiberationSans-Regular.ttf", "Liberation Sans").isEmpty());
    const TextStyle game{"Zindo Game Mono", 40, 0};  // drawn as outlines at 2x smoothing
    auto render = [&] { return zndRenderText("Wide iiii 42", game, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 0); };
    auto first = std::make_unique<GameFonts>();
    ASSERT_EQ(first->Register(folder.path() + "/fonts"), 1);
    QThreadPool::globalInstance()->waitForDone();  // one thread draws, and then draws again
    // Rendered while the first game's monospaced file is registered.
    const QImage mono = render();
    // The first game's font is removed before the second game registers a file under the same
    // family name.
    first.reset();
    GameFonts second;
    ASSERT_EQ(second.Register(secondGame.path() + "/fonts"), 1);
    const QImage sans = render();
    QThreadPool::globalInstance()->waitForDone();  // only threads that never drew
    // A render on pool threads that never drew must match the one from the thread that drew the
    // first face.
    EXPECT_EQ(sans, render());
    // The widths of the monospaced and proportional faces differ, so a stale face would show in
    // the size.
    EXPECT_NE(sans.size(), mono.size()) << "the two faces differ";
}

}  // namespace
