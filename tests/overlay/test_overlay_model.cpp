// The overlay model: labels, captions, pictures and their cache, layout, pages with the page
// timer on a manual clock, hiding during play, and bad commands.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "overlay/text_form.h"
#include "overlay_test_support.h"

using namespace zindo;
using namespace zindo::overlay;
using namespace zindo::overlaytest;

namespace {

// Same fixture as the animation tests, without a frame listener.
class OverlayModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        form = std::make_unique<TtextForm>(folder.path(), clock);
        form->cFrameInit(1920, 1080, false);
    }
    // A label with text on page `page`, visible.
    TFontObject* Text(const QString& name, int page = 0) {
        TFontObject* l = form->AddLabel(name, "DejaVu Sans", 10, 255, 0, 0, 0, 10, 10, page, 1);
        form->SetLabel(name, "TEXT", 1, "");
        return l;
    }
    void CopyToFolder(const QString& from, const QString& name) {
        // Removing the file first lets the copy succeed when a test reuses the name.
        QFile::remove(folder.path() + "/" + name);
        ASSERT_TRUE(QFile::copy(from, folder.path() + "/" + name));
    }
    QTemporaryDir folder;
    common::ManualClock clock;
    std::unique_ptr<TtextForm> form;
};

// 1280 × 1024 gives 1280 ÷ 1.7777777 ÷ 1024. 4000 × 500 gives 1.5, though that formula would give
// 4.5. 1900 × 1080 still gives 1.0. For 5 × 5, both sides are raised to 10, as formwidth shows.
TEST_F(OverlayModelTest, FrameInitScalesFontsAndMakesTheBackgroundLabel) {
    struct Case {
        int w, h;
        double yScale;
    } cases[] = {{1920, 1080, 1.0}, {1280, 1024, 1280 / 1.7777777 / 1024}, {4000, 500, 1.5}, {1900, 1080, 1.0}, {5, 5, 10 / 1.7777777 / 10}};
    for (const Case& c : cases) {
        form->cFrameInit(c.w, c.h, false);
        EXPECT_DOUBLE_EQ(form->yScale, c.yScale) << c.w << "x" << c.h;
    }
    EXPECT_EQ(form->formwidth, 10);
    form->cFrameInit(1920, 1080, false);
    // Font sizes are percents of the frame height: 10 gives 108 px at 1080. A size of 0 gives 1
    // px, and huge sizes stop at 2048.
    EXPECT_EQ(form->FontPixels(10), 108);
    EXPECT_EQ(form->FontPixels(0), 1);
    EXPECT_LE(form->FontPixels(100000), 2048);
    // cFrameInit has run several times by now, yet only one background label exists. It is named
    // PBACKGROUND and sits on page −1, outside every numbered page.
    ASSERT_EQ(form->LabList.size(), 1u) << "one background label, however often the frame is set";
    const TFontObject& bg = *form->LabList[0];
    EXPECT_EQ(bg.cName, "PBACKGROUND");
    EXPECT_EQ(bg.cPageNum, -1);
    EXPECT_TRUE(bg.fVisible);
    EXPECT_EQ(bg.xAlign, 1);
    EXPECT_FALSE(form->showStats);
    // The statistics switch is read again at each cFrameInit, and this uppercase file name turns
    // it on as well.
    QFile(folder.path() + "/ZNDSTATS.TXT").open(QIODevice::WriteOnly);
    form->cFrameInit(1920, 1080, false);
    EXPECT_TRUE(form->showStats);
}

// With shadowOn set in the defaults, a new label gets shadow type 1, grey 0x808080 and offset 3.
// Its name is stored in uppercase and size 5 becomes 54 px. The last argument 0 leaves it hidden
// on page 3.
TEST_F(OverlayModelTest, NewLabelsTakeTheirDefaults) {
    LabelDefaults defaults;
    defaults.shadowOn = true;
    form->setLabelDefaults(&defaults);
    TFontObject* l = form->AddLabel("score", "", 5, 0x00FF00, 450, 2, 1, 0, 0, 3, 0);
    form->setLabelDefaults(nullptr);
    EXPECT_EQ(l->cName, "SCORE");
    EXPECT_EQ(l->ShadowType, 1);
    EXPECT_EQ(l->shadowcolor, 0x808080u);
    EXPECT_EQ(l->Shadow_xOffset, 3);
    EXPECT_EQ(l->curAA, 1);
    EXPECT_EQ(l->curRotate, 315);
    EXPECT_EQ(l->cFont.Height, 54);
    EXPECT_EQ(l->cFont.Quality, 3);
    EXPECT_FALSE(l->fVisible);
    EXPECT_EQ(l->cPageNum, 3);
    EXPECT_EQ(l->curAlpha, 255);
    EXPECT_TRUE(l->dodefault);
    EXPECT_TRUE(l->initRescale);
    EXPECT_EQ(l->GifstartFrame, -1);
    // A rotation of 3600.0 comes out as a whole number of turns.
    EXPECT_EQ(form->AddLabel("turn", "", 5, 0, 3600.0, 0, 0, 0, 0, 0, 1)->curRotate % 360, 0);
}

// Names compare without case and both labels are kept. Lookups and SetLabel take the first in
// LabList, whose index is 1 because the background label is at 0.
TEST_F(OverlayModelTest, DuplicateNamesAddTwoLabelsAndSetLabelAddressesTheFirst) {
    TFontObject* first = form->AddLabel("Dup", "", 5, 0, 0, 0, 0, 0, 0, 0, 1);
    TFontObject* second = form->AddLabel("DUP", "", 5, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_NE(first, second);
    form->SetLabel("dup", "ONE", 1, "");
    EXPECT_EQ(first->cText, "ONE");
    EXPECT_TRUE(second->cText.isEmpty());
    EXPECT_EQ(form->FindFontObject("dUp"), first);
    EXPECT_EQ(first->cLabIndex, 1);
    EXPECT_EQ(form->FindFontObject("nothing"), nullptr);
}

// "~" splits lines with "\r", and padTextAlways puts a blank on each side of every line. "|"
// followed by a decimal or "$" hex number sets the colour. Text after "|" that is not a number
// gives 0xFF8000.
TEST_F(OverlayModelTest, CaptionRules) {
    TFontObject* l = Text("cap");
    struct Case {
        bool pad;
        QString caption;
        QString text;
        uint32_t colour;
    } cases[] = {
        {false, "A~B", "A\rB", 255},
        {true, "A~B", " A \r B ", 255},
        {false, "WORD|255", "WORD", 255},
        {false, "WORD|16711680", "WORD", 0xFF0000},
        {false, "WORD|abc", "WORD", 0xFF8000},
        {false, "WORD|$FF00", "WORD", 0xFF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        form->padTextAlways = c.pad;
        // Resetting the colour on each pass keeps each case independent of the one before.
        l->cFont.Color = 255;
        form->SetLabel("CAP", c.caption, 1, "");
        EXPECT_EQ(l->cText, c.text);
        EXPECT_EQ(l->cFont.Color, c.colour);
    }
    form->padTextAlways = false;
    // "`u`" changes visibility only, and still applies the special.
    l->changed = false;
    // With "`u`" and visibility 0 the label is hidden, while its text and the changed flag are
    // left alone.
    form->SetLabel("cap", "`u`", 0, "");
    EXPECT_EQ(l->cText, "WORD");
    EXPECT_FALSE(l->fVisible);
    EXPECT_FALSE(l->changed);
    // A special given with "`u`" is still applied: "mt" 2 with "alpha" 7 sets curAlpha directly.
    form->SetLabel("cap", "`u`", 0, "{\"mt\":2,\"alpha\":7}");
    EXPECT_EQ(l->cText, "WORD");
    EXPECT_FALSE(l->fVisible);
    EXPECT_EQ(l->curAlpha, 7);
    l->changed = false;
    // The same caption again is no change; another one is.
    form->SetLabel("cap", "WORD", 1, "");
    EXPECT_FALSE(l->changed);
    form->SetLabel("cap", "WORDS", 1, "");
    EXPECT_TRUE(l->changed);
}

TEST_F(OverlayModelTest, PictureCaptionsLoadOnceAndMissingOnesHide) {
    // The file is saved as Logo.GIF and found through the lower-case caption. The generated
    // picture is 16 px wide.
    CopyToFolder(MakeAnimation("four.gif", 4, "gif"), "Logo.GIF");
    TFontObject* l = Text("pic");
    form->SetLabel("pic", "logo.gif", 1, "");
    ASSERT_TRUE(l->isImage);
    EXPECT_TRUE(l->cText.isEmpty());
    EXPECT_EQ(l->drawWidth, 16);
    ASSERT_TRUE(l->curImage);
    const TVampImage* loaded = l->curImage.get();
    l->curImage->SetFrame(2);
    // Naming the same picture in other case keeps the loaded object and its current frame.
    form->SetLabel("pic", "LOGO.GIF", 1, "");
    EXPECT_EQ(l->curImage.get(), loaded);
    EXPECT_EQ(l->curImage->ActiveFrame(), 2) << "the same picture is not loaded again";
    // A picture caption whose file is missing drops the image and leaves empty text, not the file
    // name.
    form->SetLabel("pic", "gone.png", 1, "");
    EXPECT_FALSE(l->isImage);
    EXPECT_TRUE(l->cText.isEmpty());
    EXPECT_FALSE(l->curImage);
    // A name that only looks like a file stays text.
    form->SetLabel("pic", "3.50", 1, "");
    EXPECT_EQ(l->cText, "3.50");
}

// The first load caches the picture under the caption name. The file is then replaced with an
// empty one, yet the second label still gets all four frames from the cache.
TEST_F(OverlayModelTest, CachedPicturesAreDecodedOnce) {
    CopyToFolder(MakeAnimation("four.gif", 4, "gif"), "ball_.gif");
    Text("a");
    Text("b");
    form->SetLabel("a", "ball_.gif", 1, "");
    ASSERT_EQ(form->filecacheImages.count("ball_.gif"), 1u);
    QFile::remove(folder.path() + "/ball_.gif");  // from now on only the cache has it
    QFile(folder.path() + "/ball_.gif").open(QIODevice::WriteOnly);
    form->SetLabel("b", "ball_.gif", 1, "");
    EXPECT_EQ(form->FindFontObject("b")->curImage->GetImgCount(), 4);
}

TEST_F(OverlayModelTest, LayoutAlignmentsMarginsAndOutline) {
    TFontObject* l = form->AddLabel("pos", "", 5, 0, 0, 0, 0, 0, 0, 0, 1);
    // Marking the label as a picture keeps UpdatePos on the set size instead of measuring text.
    l->isImage = true;  // fixed size 100 x 50
    l->drawWidth = 100;
    l->drawHeight = 50;
    struct Case {
        int align;
        double pos;
        bool v2;
        int x;
    } cases[] = {{0, 0, false, 0}, {0, 10, false, 192}, {1, 0, false, 910}, {1, 25, false, 430}, {2, 0, false, 1820},
                 {2, 50, false, 860}, {3, 0, true, 0}, {1, 0, true, -50}};
    // Align 0 puts the left edge at pos % of 1920 (10 gives 192). Align 1 centres at (1920 − 100)
    // / 2 = 910, then moves left by pos % (25 gives 910 − 480 = 430). Align 2 gives 1820 − pos %
    // (50 gives 860). With v2, align 1 centres on the position: 0 − 50.
    for (const Case& c : cases) {
        l->xAlign = c.align;
        l->Xpos = c.pos;
        l->v2 = c.v2;
        form->UpdatePos(*l, false);
        EXPECT_EQ(l->drawX, c.x) << c.align << " " << c.pos;
    }
    // Shadow type 2 with offsets 2 and 3 moves the draw origin back by twice each offset, to −4
    // and −6.
    l->ShadowType = 2;
    l->Shadow_xOffset = 2;
    l->Shadow_yOffset = 3;
    l->xAlign = l->YAlign = 0;
    l->Xpos = l->YPos = 0;
    l->v2 = false;
    form->UpdatePos(*l, false);
    EXPECT_EQ(l->drawX, -4);
    EXPECT_EQ(l->DrawY, -6);
    l->drawWidth = 1;
    form->UpdatePos(*l, false);
    // With this shadow, a width of 1 comes back as 4.
    EXPECT_EQ(l->drawWidth, 4);
}

TEST_F(OverlayModelTest, AutoSizeShrinksTextToTheWidth) {
    TFontObject* l = form->AddLabel("fit", "DejaVu Sans", 10, 0, 0, 0, 0, 0, 0, 0, 1);
    // autoSizeW caps the drawn width, and the text is shrunk through a negative cZoomFactor.
    l->autoSizeW = 200;
    form->SetLabel("fit", "A RATHER LONG SCORE TEXT", 1, "");
    EXPECT_LE(l->drawWidth, 200);
    EXPECT_LT(l->cZoomFactor, 0);
}

// For both 3 and 3000 the page stays at 2900 ms and returns to the default at 3000 ms on the
// clock. The page timer then stops.
TEST_F(OverlayModelTest, TimedPagesReturnToTheDefaultPage) {
    for (int seconds : {3, 3000}) {
        SCOPED_TRACE(seconds);
        form->SetPageNum(0, 0, "");
        form->SetPageNum(2, seconds, "");
        EXPECT_EQ(form->curPageNum, 2);
        clock.advance(2900);
        EXPECT_EQ(form->curPageNum, 2);
        clock.advance(100);
        EXPECT_EQ(form->curPageNum, 0);
        EXPECT_FALSE(form->PageTimer->isActive());
    }
    // A page given with no time becomes the new default, so a later timed page returns to 2.
    form->SetPageNum(2, 0, "");
    EXPECT_EQ(form->DefPageNum, 2);
    form->SetPageNum(4, 1, "");
    clock.advance(1000);
    EXPECT_EQ(form->curPageNum, 2);
}

// Asking for the current page again adds to the time left. At 2000 ms, 1000 ms remain; adding 2 s
// ends the page at 5000 ms rather than 4000.
TEST_F(OverlayModelTest, RepeatingTheCurrentPageExtendsItsTimer) {
    form->SetPageNum(2, 3, "");
    clock.advance(2000);
    form->SetPageNum(2, 2, "");
    clock.advance(2000);
    EXPECT_EQ(form->curPageNum, 2);
    clock.advance(1000);
    EXPECT_EQ(form->curPageNum, 0);
}

// The lower-case keywords change the visibility of page 3's labels while curPageNum stays 0.
// Labels on other pages are untouched.
TEST_F(OverlayModelTest, ForceShowAndForceHideKeepThePage) {
    TFontObject* a = Text("a", 3);
    TFontObject* b = Text("b", 3);
    TFontObject* other = Text("c", 4);
    form->SetPageNum(3, 0, "forcehide");
    EXPECT_EQ(form->curPageNum, 0);
    EXPECT_FALSE(a->fVisible);
    EXPECT_FALSE(b->fVisible);
    EXPECT_TRUE(other->fVisible);
    // forceshow restores each label's default visibility, so one with defVisible false stays
    // hidden.
    b->defVisible = false;
    form->SetPageNum(3, 0, "forceshow");
    EXPECT_TRUE(a->fVisible);
    EXPECT_FALSE(b->fVisible);
    form->SetPageNum(3, 0, "ForceShow");  // case matters: this one switches
    EXPECT_EQ(form->curPageNum, 3);
}

TEST_F(OverlayModelTest, PageSwitchRestoresDefaultsAndClears) {
    TFontObject* a = Text("a", 2);
    a->SetVisible(false);
    // A switch with "clear" makes the page's labels visible again and sets their text to one
    // blank.
    form->SetPageNum(2, 0, "clear");
    EXPECT_TRUE(a->fVisible);
    EXPECT_EQ(a->cText, " ");
}

// "HideHudPlay" hides the background and sets stopFeature 1. ZndMediaStopped then returns to page
// 1, the page shown before, shows the background and resets stopFeature. "returnplay" sets
// stopFeature 2 and returns the same way.
TEST_F(OverlayModelTest, HideHudDuringPlayAndReturnAfterIt) {
    form->SetPageNum(1, 0, "");
    form->SetPageNum(5, 10, "HideHudPlay");
    EXPECT_FALSE(form->FindFontObject("pbackground")->fVisible);
    EXPECT_EQ(form->stopFeature, 1);
    form->ZndMediaStopped();
    EXPECT_EQ(form->curPageNum, 1);
    EXPECT_TRUE(form->FindFontObject("pbackground")->fVisible);
    EXPECT_EQ(form->stopFeature, 0);
    form->SetPageNum(6, 10, "returnplay");
    EXPECT_EQ(form->stopFeature, 2);
    form->ZndMediaStopped();
    EXPECT_EQ(form->curPageNum, 1);
    EXPECT_EQ(form->stopFeature, 0);
}

TEST_F(OverlayModelTest, CommandsWhileHiddenDuringPlayHaveNoEffect) {
    TFontObject* l = Text("a");
    std::vector<bool> shown;
    form->setShowListener([&](bool v) { shown.push_back(v); });
    // While hidden for play, SetLabel and SetPageNum are ignored. The show listener gets false on
    // hiding and true on returning.
    form->HideDuringPlay(true);
    form->SetLabel("a", "OTHER", 0, "");
    form->SetPageNum(7, 0, "");
    EXPECT_EQ(l->cText, "TEXT");
    EXPECT_EQ(form->curPageNum, 0);
    form->HideDuringPlay(false);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(OverlayModelTest, MutationsOnlyMarkTheFrameAndTicksComposeOnce) {
    int composed = 0;
    form->setFrameListener([&] { ++composed; });
    // The first tick composes the frame SetUp left dirty. Later label changes only set
    // fFrameNeedsUpdate, and one 32 ms tick composes them together.
    clock.advance(100);
    EXPECT_EQ(composed, 1);
    Text("a");
    Text("b");
    EXPECT_EQ(composed, 1);
    EXPECT_TRUE(form->fFrameNeedsUpdate);
    clock.advance(32);
    EXPECT_EQ(composed, 2);
    clock.advance(320);
    EXPECT_EQ(composed, 2) << "nothing changed, nothing composed";
}

TEST_F(OverlayModelTest, StatisticsCountMessagesAndRedraws) {
    // Every call counts as a message, including AddLabel, a SetLabel on an unknown name and
    // SetPageNum. The two calls inside Text plus three here make 5.
    const int before = form->cMsgCount;
    Text("a");
    form->SetLabel("a", "NEW", 1, "");
    form->SetLabel("none", "X", 1, "");
    form->SetPageNum(1, 0, "");
    EXPECT_EQ(form->cMsgCount - before, 5);
    EXPECT_GE(form->cMsgRedraws, 2);
}

TEST_F(OverlayModelTest, BadCommandsChangeNothingOrHaveClearOutcomes) {
    TFontObject* a = Text("a");
    // An unknown name leaves curLabListIndex at −1.
    form->SetLabel("nosuch", "X", 1, "");
    EXPECT_EQ(form->curLabListIndex, -1);
    form->SetPageNum(-5, 0, "");
    EXPECT_EQ(form->DefPageNum, 0) << "a negative page never becomes the default";
    // A very large page number is accepted as the current page.
    form->SetPageNum(100000, 0, "");
    EXPECT_EQ(form->curPageNum, 100000);
    form->SetPageNum(0, 0, "");
    // A negative time starts no page timer.
    form->SetPageNum(0, -5, "");
    EXPECT_FALSE(form->PageTimer->isActive());
    for (double size : {0.0, 100000.0}) {
        TFontObject* l = form->AddLabel("size", "", size, 0, 0, 0, 0, 0, 0, 0, 1);
        EXPECT_GE(l->cFont.Height, 1);
        EXPECT_LE(l->cFont.Height, 2048);
    }
    // The 30000-character text is stored in full. Only rendering turns it down, which sets
    // renderRefused.
    form->SetLabel("a", QString(30000, QLatin1Char('W')), 1, "");
    EXPECT_EQ(a->cText.size(), 30000);
    form->childPaint();  // too wide to render: refused, logged, nothing drawn
    EXPECT_TRUE(a->renderRefused);
    QFile corrupt(folder.path() + "/bad.png");
    corrupt.open(QIODevice::WriteOnly);
    corrupt.write("not a picture");
    corrupt.close();
    // A file that fails to decode still makes an image label, with isValidImg false. Composing it
    // must not fail.
    form->SetLabel("a", "bad.png", 1, "");
    EXPECT_TRUE(a->isImage);
    EXPECT_FALSE(a->curImage->isValidImg);
    form->childPaint();
    // Extreme size, rotation and positions only need to compose without failing.
    form->AddLabel("big", "", 100000, 0, 3600.0, 7, -3, 1e12, -1e12, 0, 1);
    form->SetLabel("big", "HUGE", 1, "");
    form->childPaint();
}

TEST_F(OverlayModelTest, DisposeDeletesTheLabelAfterTheSetLabel) {
    Text("gone");
    const size_t before = form->LabList.size();
    // The dispose special removes the label from LabList once SetLabel has finished with it.
    form->SetLabel("gone", "X", 1, "{\"mt\":2,\"dispose\":1}");
    EXPECT_EQ(form->LabList.size(), before - 1);
    EXPECT_EQ(form->FindFontObject("gone"), nullptr);
}

// With looping off and disposeAni set, a four-frame picture at 30 ms a frame has run out by 200
// ms. HideGifOnStop then hides the label and the picture is dropped.
TEST_F(OverlayModelTest, AnimationEndHidesOrDisposesThePicture) {
    CopyToFolder(MakeAnimation("four.gif", 4, "gif"), "once.gif");
    TFontObject* l = Text("p");
    form->SetLabel("p", "once.gif", 1, "");
    ASSERT_TRUE(l->curImage);
    l->HideGifOnStop = true;
    l->curImage->fLoopAni = false;
    l->curImage->disposeAni = true;
    l->curImage->StartAnimationTimer(30);
    clock.advance(200);
    EXPECT_FALSE(l->fVisible);
    EXPECT_FALSE(l->isImage);
    EXPECT_FALSE(l->curImage);
    clock.advance(100);  // the retired picture is freed at the next composition
}

}  // namespace

namespace zindo::overlay {
namespace {

TEST_F(OverlayModelTest, PictureAnimationStartsAndStopsFromThePropertyText) {
    CopyToFolder(MakeAnimation("four.gif", 4, "gif"), "spin.gif");
    TFontObject* l = Text("spin");
    form->SetLabel("spin", "spin.gif", 1, "");
    ASSERT_TRUE(l->curImage);
    clock.advance(500);
    // Loading alone starts no frame timer. "anistart" 100 steps one frame every 100 ms, and
    // "animate" 0 stops on the current frame.
    EXPECT_EQ(l->curImage->ActiveFrame(), 0) << "a picture does not animate by itself";
    form->SetLabel("spin", "spin.gif", 1, R"({"mt":2,"anistart":100})");
    EXPECT_TRUE(l->isGif);
    clock.advance(100);
    EXPECT_EQ(l->curImage->ActiveFrame(), 1);
    clock.advance(100);
    EXPECT_EQ(l->curImage->ActiveFrame(), 2);
    form->SetLabel("spin", "spin.gif", 1, R"({"mt":2,"animate":0})");
    clock.advance(300);
    EXPECT_EQ(l->curImage->ActiveFrame(), 2);
    // A delay far out of range is kept within bounds, a delay as text works.
    form->SetLabel("spin", "spin.gif", 1, R"({"mt":2,"anistart":1e15})");
    form->SetLabel("spin", "spin.gif", 1, R"({"mt":2,"animate":"100"})");
    EXPECT_TRUE(l->fVisible);
}

}  // namespace
}  // namespace zindo::overlay
