// Label property texts: quoting, the repeat skip, each key's value rules, drawing order, disposal,
// picture frame clocks, rotation, and bad texts - through SetLabel as label commands arrive.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "overlay/game_fonts.h"
#include "overlay/text_form.h"
#include "overlay_test_support.h"
#include "../support/line_log_capture.h"

using namespace zindo;
using namespace zindo::overlay;
using namespace zindo::overlaytest;

namespace {

class LabelUpdateTest : public ::testing::Test {
protected:
    // App() runs first so that a QGuiApplication exists before the form is built. Every test then
    // starts on a 1920 x 1080 frame.
    void SetUp() override {
        App();
        form = std::make_unique<TtextForm>(folder.path(), clock);
        form->cFrameInit(1920, 1080, false);
    }
    // A visible text label with a caption.
    TFontObject* Text(const QString& name, const QString& caption = "TEXT") {
        // SetLabel with the caption and an empty property text makes the label visible. Its
        // caption is what later maxlen checks cut down.
        TFontObject* l = form->AddLabel(name, "DejaVu Sans", 10, 0xFFFFFF, 0, 0, 0, 10, 10, 0, 1);
        form->SetLabel(name, caption, 1, "");
        return l;
    }
    // A visible picture label showing a copy of the fixture.
    TFontObject* Picture(const QString& name, const QString& fixture, const QString& file) {
        // QFile::copy does not overwrite an existing file, so an older copy is removed first.
        // Several tests copy under the same name.
        QFile::remove(folder.path() + "/" + file);
        EXPECT_TRUE(QFile::copy(fixture, folder.path() + "/" + file));
        TFontObject* l = form->AddLabel(name, "", 10, 0, 0, 1, 1, 50, 50, 0, 1);
        form->SetLabel(name, file, 1, "");
        // Fails at once if the copied file did not load as a picture. Later checks read curImage.
        EXPECT_TRUE(l->isImage && l->curImage);
        return l;
    }
    // MakeFixture writes each fixture once into the shared folder. Later calls return the same
    // path. hstack puts the two 20 x 20 squares side by side to give 40 x 20.
    static QString RedBlue() {  // 40 x 20: red left half, blue right half
        return MakeFixture("redblue.png", {"-f", "lavfi", "-i", "color=c=0xFF0000:s=20x20", "-f", "lavfi", "-i",
                                           "color=c=0x0000FF:s=20x20", "-filter_complex", "hstack", "-frames:v", "1"});
    }
    static QString Big() {  // 200 x 100
        return MakeFixture("big200.png", {"-f", "lavfi", "-i", "color=c=0x00FF00:s=200x100", "-frames:v", "1"});
    }
    QTemporaryDir folder;
    common::ManualClock clock;
    std::unique_ptr<TtextForm> form;
};

// Each pair holds one property text in double quotes and the same text in single quotes. Both are
// applied to two fresh labels, and every field read must match. The caption "`u`" leaves the
// caption as it was, so only the property text acts.
TEST_F(LabelUpdateTest, SingleQuotesReadLikeDoubleQuotes) {
    const char* pairs[][2] = {
        {R"({"mt":2,"fname":"DejaVu Serif","color":255,"xpos":"12.5","bold":1})",
         R"({'mt':2,'fname':'DejaVu Serif','color':255,'xpos':'12.5','bold':1})"},
        {R"({"mt":2,"shadowtype":2,"xoffpix":4,"maxlen":3})", R"({'mt':2,"shadowtype":2,'xoffpix':4,maxlen:3})"},
    };
    int n = 0;
    for (const auto& p : pairs) {
        SCOPED_TRACE(p[1]);
        TFontObject* a = Text(QStringLiteral("D%1").arg(n), "CAPTION");
        TFontObject* b = Text(QStringLiteral("S%1").arg(n++), "CAPTION");
        form->SetLabel(a->cName, "`u`", 1, p[0]);
        form->SetLabel(b->cName, "`u`", 1, p[1]);
        EXPECT_EQ(a->cFont.Name, b->cFont.Name);
        EXPECT_EQ(a->cFont.Color, b->cFont.Color);
        EXPECT_EQ(a->cFont.Style, b->cFont.Style);
        EXPECT_EQ(a->Xpos, b->Xpos);
        EXPECT_EQ(a->ShadowType, b->ShadowType);
        EXPECT_EQ(a->Shadow_xOffset, b->Shadow_xOffset);
        EXPECT_EQ(a->cText, b->cText);
        EXPECT_EQ(a->drawX, b->drawX);
    }
    // The quoted string "12.5" becomes the number 12.5. In the second pair, maxlen 3 cuts
    // "CAPTION" down to "CAP".
    EXPECT_EQ(form->FindFontObject("S0")->Xpos, 12.5);
    EXPECT_EQ(form->FindFontObject("S1")->cText, "CAP");
    // An apostrophe inside a double-quoted string, and a quote inside a single-quoted one.
    TFontObject* l = Text("q");
    form->SetLabel("q", "`u`", 1, R"({"mt":2,"fname":"Bob's Face"})");
    EXPECT_EQ(l->cFont.Name, "Bob's Face");
    form->SetLabel("q", "`u`", 1, R"({'mt':2,'fname':'say "hi"'})");
    EXPECT_EQ(l->cFont.Name, "say \"hi\"");
}

// A repeated property text is skipped only while the label is unchanged. Painting clears changed.
// A new caption, or a text that differs in any character, makes it apply again.
TEST_F(LabelUpdateTest, TheSameSpecialOnAnUnchangedLabelIsAppliedOnce) {
    TFontObject* l = Text("a");
    const QString special = "{'mt':2,'xoffpix':5}";
    form->SetLabel("a", "TEXT", 1, special);
    EXPECT_EQ(l->Shadow_xOffset, 5);
    form->childPaint();  // drawn: no longer changed
    ASSERT_FALSE(l->changed);
    l->Shadow_xOffset = 1;  // so that a second application shows
    form->SetLabel("a", "TEXT", 1, special);
    // Skipped too: the caption "`u`" leaves the label unchanged, and the property text is the one
    // last applied.
    form->SetLabel("a", "`u`", 1, special);
    EXPECT_EQ(l->Shadow_xOffset, 1) << "skipped: same text, label unchanged";
    form->SetLabel("a", "OTHER", 1, special);
    EXPECT_EQ(l->Shadow_xOffset, 5) << "the caption changed: applied again";
    form->childPaint();
    l->Shadow_xOffset = 1;
    // Only a space after the comma differs from the earlier text. That is enough for it to count
    // as another text.
    form->SetLabel("a", "`u`", 1, "{'mt':2, 'xoffpix':5}");
    EXPECT_EQ(l->Shadow_xOffset, 5) << "another text is applied";
}

// Every case uses a new label with the seven-letter caption "SEVENCH" and one property text. The
// value read back is checked against the expected number. Sizes are in percent of the frame: fonth
// 7.5 gives 7.5 x 10.8 = 81, and 'abc' for size falls back to 10 %, so 108.
TEST_F(LabelUpdateTest, KeyValueRules) {
    // 1920 x 1080, font scale 1: percent of the height 10.8 px per unit, of the width 19.2 px.
    using Get = std::function<double(const TFontObject&)>;
    const Get height = [](const TFontObject& l) { return l.cFont.Height; };
    struct Case {
        const char* special;
        Get get;
        double expected;
    } cases[] = {
        {"{'mt':2,'fonth':0.5}", height, 22},  // taken as 2 %
        {"{'mt':2,'fonth':'7.5'}", height, 81},
        {"{'mt':2,'size':'abc'}", [](const TFontObject& l) { return l.cFont.Size; }, 108},  // 10 %
        {"{'mt':2,'size':0}", [](const TFontObject& l) { return l.cFont.Size; }, 11},       // 1 %
        {"{'mt':2,'autow':5}", [](const TFontObject& l) { return l.autoSizeW; }, 192},    // 10 %
        {"{'mt':2,'autoh':50}", [](const TFontObject& l) { return l.autoSizeH; }, 540},
        {"{'mt':2,'xpos':'12.5'}", [](const TFontObject& l) { return l.Xpos; }, 12.5},
        {"{'mt':2,'xpos':'1,5'}", [](const TFontObject& l) { return l.Xpos; }, 10},  // "." only
        {"{'mt':2,'alpha':300}", [](const TFontObject& l) { return l.curAlpha; }, 255},
        {"{'mt':2,'alpha':100}", [](const TFontObject& l) { return l.curAlpha; }, 100},
        {"{'mt':2,'rotate':900}", [](const TFontObject& l) { return l.curRotate; }, 270},
        {"{'mt':2,'rotate':3600}", [](const TFontObject& l) { return l.curRotate; }, 0},
        {"{'mt':2,'bold':1,'italic':1,'underline':0}", [](const TFontObject& l) { return l.cFont.Style; }, 3},
        {"{'mt':2,'bold':1,'normal':1}", [](const TFontObject& l) { return l.cFont.Style; }, 0},
        {"{'mt':2,'zoom':200,'fonth':10}", [](const TFontObject& l) { return l.cZoomFactor; }, 108},
        {"{'mt':2,'maxlen':5}", [](const TFontObject& l) { return l.cText.size(); }, 5},
        {"{'mt':2,'maxlen':0}", [](const TFontObject& l) { return l.cText.size(); }, 7},
        {"{'mt':2,'filter':3}", [](const TFontObject& l) { return l.isFilterMode * 10 + l.filtermode; }, 13},
        {"{'mt':2,'width':50,'anigif':10}", [](const TFontObject& l) { return l.defWidth + l.isGif; }, 0},  // pictures only
        {"{'mt':2,'pagenum':3,'dodefault':0}", [](const TFontObject& l) { return l.cPageNum * 10 + l.dodefault; }, 30},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special);
        TFontObject* l = Text(QStringLiteral("K%1").arg(n++), "SEVENCH");
        form->SetLabel(l->cName, "`u`", 1, c.special);
        EXPECT_EQ(c.get(*l), c.expected);
    }
    // K15 is the sixteenth case, maxlen 5, so "SEVENCH" is cut to "SEVEN".
    TFontObject* m = form->FindFontObject("K15");
    EXPECT_EQ(m->cText, "SEVEN");
}

// Picture width and height are in percent of the frame. A 1 % request is expected to become 4 %:
// 76.8 px rounds to 77, and 43.2 to 43. A picture smaller than its box keeps its pixels. A larger
// one is scaled down: 5 % gives 96 x 54. zoom 50 halves the drawn size to 48 x 27.
TEST_F(LabelUpdateTest, PictureSizesInPercentOfTheFrame) {
    TFontObject* small = Picture("small", RedBlue(), "rb.png");
    form->SetLabel("small", "`u`", 1, "{'mt':2,'width':1,'height':1}");
    EXPECT_EQ(small->defWidth, 77);  // taken as 4 % of 1920
    EXPECT_EQ(small->drawWidth, 77);
    EXPECT_EQ(small->defHeight, 43);  // 4 % of 1080
    EXPECT_EQ(small->curImage->Width(), 40) << "a picture smaller than the new size keeps its pixels";
    EXPECT_FALSE(small->initRescale);
    TFontObject* big = Picture("big", Big(), "big.png");
    form->SetLabel("big", "`u`", 1, "{'mt':2,'width':5,'height':5}");
    EXPECT_EQ(big->curImage->Width(), 96);
    EXPECT_EQ(big->curImage->Height(), 54);
    form->SetLabel("big", "`u`", 1, "{'mt':2,'zoom':50}");
    EXPECT_EQ(big->drawWidth, 48);
    EXPECT_EQ(big->drawHeight, 27);
}

// Each 200 x 100 picture at 4 bytes per pixel takes 80,000 bytes. A third one would bring the
// total to 240,000, over the 200,000 budget, so it is refused. It holds no memory, and the refusal
// is written to the log. 200,000 bytes is less than one MiB, which is why the message reads 0 MiB.
TEST_F(LabelUpdateTest, PicturesOfOneOverlayShareOneBudget) {
    zindo::testing::LineLogCapture log(folder.path() + "/ZINDO.LOG");
    form->SetPictureBudget(200000);  // two 200 x 100 pictures (80,000 bytes each) fit, a third does not
    TFontObject* a = Picture("a", Big(), "a.png");
    TFontObject* b = Picture("b", Big(), "b.png");
    TFontObject* c = Picture("c", Big(), "c.png");
    EXPECT_TRUE(a->curImage->isValidImg);
    EXPECT_TRUE(b->curImage->isValidImg);
    EXPECT_FALSE(c->curImage->isValidImg);
    EXPECT_EQ(c->curImage->MemoryBytes(), 0);
    EXPECT_TRUE(log.text().contains("Picture refused, the overlay's pictures would pass 0 MiB: c.png")) << log.text().toStdString();
    // A small one still fits; a label loading again counts only its new picture.
    ASSERT_TRUE(QFile::copy(RedBlue(), folder.path() + "/small.png"));
    // The 40 x 20 picture needs 3,200 bytes. c holds nothing after its refusal, so the total stays
    // within budget.
    form->SetLabel("c", "small.png", 1, "");
    EXPECT_TRUE(c->curImage->isValidImg);
    // a swaps its 80,000-byte picture for another of the same size. It is expected to load, so a's
    // old picture is not counted as well.
    form->SetLabel("a", "b.png", 1, "");
    EXPECT_TRUE(a->curImage->isValidImg);
}

// Pixels of a 320 x 180 frame: a green full-frame background picture and a red label in its middle.
TEST_F(LabelUpdateTest, ZOrderMovesTheLabelUnderOrAboveTheBackground) {
    // The frame is made smaller so that the pixel scans of BoundsOf stay quick.
    form->cFrameInit(320, 180, false);
    const QString green = MakeFixture("green64.png", {"-f", "lavfi", "-i", "color=c=0x00FF00:s=64x36", "-frames:v", "1"});
    QFile::copy(green, folder.path() + "/back.png");
    // Setting a label that does not exist yet, with a file name as caption, creates a picture
    // label. Width and height 100 with xpos and ypos 50 make it fill the frame.
    form->SetLabel("pBACKGROUND", "back.png", 1, "{'mt':2,'width':100,'height':100,'xpos':50,'ypos':50}");
    // The label was set as "pBACKGROUND" but is found by its lower-case name.
    TFontObject* bg = form->FindFontObject("pbackground");
    ASSERT_TRUE(bg->isImage);
    // The colour 0x0000FF is expected to draw as red, so its low byte carries the red part.
    TFontObject* red = form->AddLabel("red", "DejaVu Sans", 40, 0x0000FF, 0, 1, 1, 50, 50, 0, 1);
    form->SetLabel("red", "MM", 1, "");
    // A third label after red, so that the later moves are checked with a label above both.
    Text("other");
    // Composes a frame and tells whether any red pixel with alpha of at least 128 shows in it.
    const auto redShows = [&] {
        form->childPaint();
        return !BoundsOf(form->cFrame, IsRed).isEmpty();
    };
    ASSERT_TRUE(redShows());
    // zback -1 puts the label at index 0 of LabList, below the background. Drawing goes through
    // LabList in order, so the background covers it.
    form->SetLabel("red", "`u`", 1, "{'mt':2,'zback':-1}");
    EXPECT_EQ(form->LabList[0].get(), red);
    EXPECT_EQ(form->LabList[1].get(), bg);
    EXPECT_FALSE(redShows()) << "under the background picture";
    // The middle of the frame is under the red label, yet it is expected to show the green
    // background.
    EXPECT_GT(PixelAt(form->cFrame, 160, 90).green(), 240);
    // zback 0 puts the label back just above the background, at index 1 rather than at the top.
    form->SetLabel("red", "`u`", 1, "{'mt':2,'zback':0}");
    EXPECT_EQ(form->LabList[0].get(), bg);
    EXPECT_EQ(form->LabList[1].get(), red);
    EXPECT_TRUE(redShows());
    form->SetLabel("red", "`u`", 1, "{'mt':2,'ztop':1}");
    // ztop moves the label to the end of LabList, where it is drawn last.
    EXPECT_EQ(form->LabList.back().get(), red);
}

// Disposing takes the label out of LabList. Setting its name again afterwards must not create it
// anew.
TEST_F(LabelUpdateTest, DisposeRemovesTheLabelForGood) {
    Text("keep1");
    Text("gone");
    Text("keep2");
    const size_t before = form->LabList.size();
    // Moved to the top first: the label removed is still the one disposed.
    form->SetLabel("gone", "`u`", 1, "{'mt':2,'ztop':1,'dispose':1}");
    ASSERT_EQ(form->LabList.size(), before - 1);
    EXPECT_EQ(form->FindFontObject("gone"), nullptr);
    EXPECT_NE(form->FindFontObject("keep1"), nullptr);
    EXPECT_NE(form->FindFontObject("keep2"), nullptr);
    form->SetLabel("gone", "BACK", 1, "{'mt':2,'forceshow':1}");
    EXPECT_EQ(form->LabList.size(), before - 1);
    // No label is current after the failed lookup.
    EXPECT_EQ(form->curLabListIndex, -1);
}

// The 40 x 20 red and blue picture is turned a quarter turn. That swaps the drawn size to 20 x 40
// and adds rotation margins. rotate 0 restores the original size and zeroes the margin.
TEST_F(LabelUpdateTest, RotationTurnsAnticlockwiseAndZeroRestoresTheSize) {
    form->cFrameInit(320, 180, false);
    TFontObject* l = Picture("turn", RedBlue(), "turn.png");
    form->SetLabel("turn", "`u`", 1, "{'mt':2,'rotate':900}");
    EXPECT_EQ(l->curRotate, 270);
    // drawWidth and drawHeight are checked only after a paint, so the new size is taken while
    // drawing.
    form->childPaint();
    EXPECT_EQ(l->drawWidth, 20);
    EXPECT_EQ(l->drawHeight, 40);
    // A quarter turn anticlockwise: the left (red) half is now at the bottom, the right at the top.
    const int x = l->drawX + l->marginRotX + 10;
    const int y = l->DrawY + l->marginRotY;
    EXPECT_TRUE(IsRed(PixelAt(form->cFrame, x, y + 30)));
    const QColor top = PixelAt(form->cFrame, x, y + 10);
    EXPECT_TRUE(top.blue() > 240 && top.red() < 20) << top.name().toStdString();
    form->SetLabel("turn", "`u`", 1, "{'mt':2,'rotate':0}");
    EXPECT_EQ(l->curRotate, 0);
    EXPECT_EQ(l->drawWidth, 40);
    EXPECT_EQ(l->drawHeight, 20);
    EXPECT_EQ(l->marginRotX, 0);
}

// The anigif value sets how long each frame shows: 100 gives 40 ms, 0 gives 330 ms, and a text
// that is not a number gives 300 ms. The frame must stay at 0 until one step has fully passed,
// then move by one each step.
TEST_F(LabelUpdateTest, AniGifSpeedGivesTheFrameStep) {
    struct Case {
        const char* special;
        int step_ms;
    } cases[] = {{"{'mt':2,'anigif':100}", 40}, {"{'mt':2,'anigif':0}", 330}, {"{'mt':2,'anigif':'fast'}", 300}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special);
        // All cases share one four-frame gif fixture, but each label loads its own copy under
        // another file name.
        TFontObject* l = Picture(QStringLiteral("G%1").arg(n), MakeAnimation("four.gif", 4, "gif"),
                                 QStringLiteral("g%1.gif").arg(n));
        ++n;
        form->SetLabel(l->cName, "`u`", 1, c.special);
        EXPECT_TRUE(l->isGif);
        // The manual clock moves time forward without waiting, so frame changes follow only from
        // these calls.
        clock.advance(c.step_ms - 1);
        EXPECT_EQ(l->curImage->ActiveFrame(), 0);
        clock.advance(1);
        EXPECT_EQ(l->curImage->ActiveFrame(), 1);
        clock.advance(c.step_ms);
        EXPECT_EQ(l->curImage->ActiveFrame(), 2);
        // Stops this label's animation, so it does not keep running through the clock advances of
        // the next cases.
        form->SetLabel(l->cName, "`u`", 1, "{'mt':2,'animate':0}");
    }
}

// gifstart and gifend set the loop range, and an end past the last frame is lowered. anistart 30
// is expected to set 30 ms frames, so reading once per 30 ms gives the frames in turn. When start
// and end are equal, the picture holds that one frame. anihide hides the label and stops its
// animation.
TEST_F(LabelUpdateTest, LoopRangeAndPlayOnceFromTheText) {
    TFontObject* l = Picture("loop", MakeAnimation("four.gif", 4, "gif"), "loop.gif");
    form->SetLabel("loop", "`u`", 1, "{'mt':2,'gifstart':1,'gifend':9,'anistart':30}");
    EXPECT_EQ(l->curImage->fLoopEnd, 3) << "lowered to the last frame";
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(l->curImage->ActiveFrame());
        clock.advance(30);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 2}));
    form->SetLabel("loop", "`u`", 1, "{'mt':2,'gifstart':2,'gifend':2}");
    EXPECT_EQ(l->curImage->ActiveFrame(), 2);
    form->SetLabel("loop", "`u`", 1, "{'mt':2,'anihide':1}");
    EXPECT_FALSE(l->fVisible);
    EXPECT_FALSE(l->curImage->Animating);
}

TEST_F(LabelUpdateTest, AWrongTypeEndsTheUpdateAndEarlierKeysStay) {
    TFontObject* l = Text("w", "SEVENCH");
    // Table order: "fonth", "xpos" apply, "xalign" is not a number, "maxlen" never comes.
    form->SetLabel("w", "`u`", 1, "{'mt':2,'maxlen':2,'xalign':'left','xpos':30,'fonth':5}");
    // fonth 5 gives 5 % of 1080, that is 54 px.
    EXPECT_EQ(l->cFont.Height, 54);
    EXPECT_EQ(l->Xpos, 30);
    EXPECT_EQ(l->xAlign, 0);
    EXPECT_EQ(l->cText, "SEVENCH");
    // Each text has a value of the wrong type: an object or array for color, null for fname, or a
    // word for alpha. None may change the colour, alpha or font name. alpha stays at its starting
    // value of 255.
    for (const char* wrong : {"{'mt':2,'color':{'r':1}}", "{'mt':2,'color':[1]}", "{'mt':2,'fname':null}",
                              "{'mt':2,'alpha':'half'}"}) {
        SCOPED_TRACE(wrong);
        const uint32_t colour = l->cFont.Color;
        form->SetLabel("w", "`u`", 1, wrong);
        EXPECT_EQ(l->cFont.Color, colour);
        EXPECT_EQ(l->curAlpha, 255);
        EXPECT_EQ(l->cFont.Name, "DejaVu Sans");
    }
}

// Ten texts are not property updates and must change neither position nor caption. These are: bad
// JSON, an array, a first key "mt" missing or not the number 2, an unclosed object, a bare string,
// and "mt":1 texts.
TEST_F(LabelUpdateTest, TextsThatAreNotPropertyUpdatesChangeNothing) {
    TFontObject* l = Text("n", "CAPTION");
    for (const char* text : {"not json {", "[1,2]", "{'mt':3,'xpos':40}", "{'xpos':40}", "{'mt':'2x','xpos':40}", "",
                             "{'mt':2", "\"text\"", "{'mt':1,'at':99,'ad':'x'}", "{'mt':1,'xpos':40}"}) {
        SCOPED_TRACE(text);
        form->SetLabel("n", "`u`", 1, text);
        EXPECT_EQ(l->Xpos, 10);
        EXPECT_EQ(l->cText, "CAPTION");
    }
    // Out-of-range numbers are kept within bounds and the frame still composes.
    form->SetLabel("n", "`u`", 1,
                   "{'mt':2,'fonth':1e300,'xpos':-1e308,'zoom':1e300,'rotate':-2147483648,'xoffpix':9e18,"
                   "'yoffset':1e200,'autow':1e300,'qual':99,'gradstate':-5,'maxlen':9e18}");
    EXPECT_LE(l->cFont.Height, kMaxLabelFontHeight_px);
    TFontObject* p = Picture("p", MakeAnimation("four.gif", 4, "gif"), "p.gif");
    // The same kind of values for the picture keys. A negative gifstart is expected as loop start
    // 0. The closing paint must compose the frame with all these values in place.
    form->SetLabel("p", "`u`", 1,
                   "{'mt':2,'width':1e300,'height':-1e300,'gifstart':-99,'gifend':-99,'anigif':-1e300,"
                   "'anistart':1e18,'zoom':-50,'rescale':1}");
    EXPECT_EQ(p->curImage->fLoopStart, 0);
    form->childPaint();
}

// Same cases as the ApplyLabelProperties test, but through SetLabel on labels of a form. Two keys
// in one text are applied in table order, not text order: shadowtype 4 followed by shadowstate 0
// leaves 0.
TEST_F(LabelUpdateTest, ShadowAndOutlineKeys) {
    struct Case {
        int typeBefore;
        const char* special;
        int typeAfter;
    } cases[] = {
        {0, R"({"mt":2,"outline":1})", 2},
        {1, R"({"mt":2,"outline":3})", 1},  // a drop shadow stays
        {0, R"({"mt":2,"outline":3})", 3},
        {2, R"({"mt":2,"shadowstate":0})", 0},
        {0, R"({"mt":2,"shadowstate":7})", 1},
        {0, R"({"mt":2,"shadowtype":4})", 4},
        {0, R"({"mt":2,"shadowq":3})", 3},
        {0, R"({"mt":2,"shadowtype":4,"shadowstate":0})", 0},  // applied in table order
        {0, R"({"mt":1,"outline":1})", 0},                     // an animation text
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special);
        TFontObject* l = Text(QStringLiteral("O%1").arg(n++));
        l->ShadowType = c.typeBefore;
        form->SetLabel(l->cName, "`u`", 1, c.special);
        EXPECT_EQ(l->ShadowType, c.typeAfter);
    }
    TFontObject* l = Text("offsets");
    form->SetLabel("offsets", "`u`", 1, R"({"mt":2,"shadowcolor":16777215,"xoffpix":2,"yoffpix":5})");
    EXPECT_EQ(l->shadowcolor, 0xFFFFFFu);
    EXPECT_EQ(l->Shadow_xOffset, 2);
    EXPECT_EQ(l->Shadow_yOffset, 5);
    // fonth 10 makes the height 108 px, and yoffset is a percent of that height: 10.8 rounds to
    // 11.
    form->SetLabel("offsets", "`u`", 1, R"({"mt":2,"fonth":10,"yoffset":10})");
    EXPECT_EQ(l->Shadow_yOffset, 11) << "10 % of the height \"fonth\" just set";
}

// Some keys sent with one label change the whole form. showstats 1 turns the statistics on and
// sets cMsgMax to 0. transcolor sets both TransparentColorValue and Color.
TEST_F(LabelUpdateTest, OverlayWideKeys) {
    Text("s");
    form->cMsgMax = 9;
    form->SetLabel("s", "`u`", 1, "{'mt':2,'showstats':1,'transcolor':255}");
    EXPECT_TRUE(form->showStats);
    EXPECT_EQ(form->cMsgMax, 0);
    EXPECT_EQ(form->TransparentColorValue, 255u);
    EXPECT_EQ(form->Color, 255u);
    // Only 1 turns the statistics on. 2 turns them off.
    form->SetLabel("s", "`u`", 1, "{'mt':2,'showstats':2}");
    EXPECT_FALSE(form->showStats);
}

}  // namespace
