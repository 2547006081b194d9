// The text mask cache: a render from kept masks equals a fresh one, labels reuse masks when only
// their colour, shadow, place or alpha change, a counter renders only its new text, and the cache
// stays within its bounds, least recently used first out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include "overlay/label_render.h"
#include "overlay/text_form.h"
#include "overlay/text_mask_cache.h"
#include "overlay_test_support.h"

using namespace zindo;
using namespace zindo::overlay;
using namespace zindo::overlaytest;

namespace {

// TextMaskCache is tested directly through mask and shadow with factory lambdas that count their
// calls, through zndRenderText with and without a cache pointer, and through a TtextForm whose
// textMasks() counters for renders and reuses show how many masks were made. Each test compares
// pixels from the cached path with a render or composition made without a cache, and reads
// renders() before and after a change to show nothing was rendered again. Bounds are checked by
// entry count and by bytes. The font-change test processes events before expecting the cache to be
// empty. RenderCase holds the parameters of one zndRenderText call after the text and colours.
struct RenderCase {
    const char* text;
    int height_px, shadowType, x, y, level, align, angle;
};

TEST(TextMaskCache, ARenderFromKeptMasksEqualsAFreshRender) {
    App();
    // The cases cover shadow types outside 1 to 4 (-1 and 7), a negative offset, a carriage-return
    // line break, turns of 90 and 45 degrees, and a level of -1.
    const RenderCase cases[] = {
        {"SCORE 1,000", 40, 0, 0, 0, 1, 0, 0},   {"SCORE 1,000", 40, 1, 3, 3, 2, 0, 0},
        {"SCORE 1,000", 40, 2, 2, 2, 1, 0, 0},   {"two\rlines", 30, 2, -2, 3, 2, 1, 0},
        {"GLOW", 36, 3, 2, 2, 0, 2, 0},          {"GLOW", 36, 4, 3, 2, 3, 0, 0},
        {"TURNED", 32, 1, 3, 3, 1, 0, 90},       {"TURNED", 32, 2, 2, 2, 1, 0, 45},
        {"ODD", 28, -1, 2, 2, -1, 0, 0},         {"NONE", 28, 7, 2, 2, 1, 0, 0},
        {"x", 350, 2, 4, 4, 2, 0, 0},  // above 300 px: no smoothing
    };
    TextMaskCache cache;
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.text + std::to_string(c.shadowType) + "/" + std::to_string(c.angle));
        const TextStyle style{"DejaVu Sans", c.height_px, 1};
        auto render = [&](uint32_t colour, uint32_t shadow, TextMaskCache* with) {
            return zndRenderText(c.text, style, colour, shadow, c.x, c.y, c.shadowType, c.level, c.align, c.angle, with);
        };
        // A null cache pointer gives the reference render.
        const QImage fresh = render(0xFFFF0000, 0xFF808080, nullptr);
        ASSERT_FALSE(fresh.isNull());
        EXPECT_EQ(render(0xFFFF0000, 0xFF808080, &cache), fresh) << "first render, masks made and kept";
        // The count is read after the first cached render, so the next two renders must add
        // nothing. A new colour pair therefore reuses the same masks.
        const uint64_t made = cache.renders();
        EXPECT_EQ(render(0xFFFF0000, 0xFF808080, &cache), fresh) << "from the kept masks";
        EXPECT_EQ(render(0xFF00FF00, 0xFF0000FF, &cache), render(0xFF00FF00, 0xFF0000FF, nullptr))
            << "another colour from the kept masks";
        EXPECT_EQ(cache.renders(), made) << "no mask rendered again";
    }
}

class LabelMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        form = std::make_unique<TtextForm>(folder.path(), clock);
        form->cFrameInit(640, 360, false);
    }
    static QImage ComposeOn(TtextForm& f) {
        f.childPaint();
        // Returns a copy because cFrame is drawn over at the next compose, and the cached and
        // fresh frames are compared side by side.
        return f.cFrame.copy();
    }
    QTemporaryDir folder;
    common::ManualClock clock;
    std::unique_ptr<TtextForm> form;
};

TEST_F(LabelMaskTest, ColourShadowPlaceAndAlphaChangesReuseTheMask) {
    form->AddLabel("S", "DejaVu Sans", 12, 0x00FFFF, 0, 0, 0, 10, 10, 0, 1);
    form->SetLabel("S", "SCORE 12,345", 1, R"({"mt":2,"outline":1,"xoffpix":2,"yoffpix":2})");
    ComposeOn(*form);
    const uint64_t made = form->textMasks().renders();
    ASSERT_GE(made, 1u);
    const char* changes[] = {
        R"({"mt":2,"color":255})",          R"({"mt":2,"shadowcolor":65280})", R"({"mt":2,"shadowtype":1})",
        R"({"mt":2,"xpos":40,"ypos":50})", R"({"mt":2,"alpha":128})",          R"({"mt":2,"pagenum":-1})",
    };
    for (const char* special : changes) {
        SCOPED_TRACE(special);
        // Each change is applied in turn to the same label, and none may cause another mask
        // render.
        form->SetLabel("S", "`u`", 1, special);
        const QImage cached = ComposeOn(*form);
        EXPECT_EQ(form->textMasks().renders(), made);
        // The same label on an overlay that has never drawn it.
        TtextForm fresh(folder.path(), clock);
        fresh.cFrameInit(640, 360, false);
        TFontObject* copy = fresh.AddLabel("S", "DejaVu Sans", 12, 0x00FFFF, 0, 0, 0, 10, 10, 0, 1);
        fresh.SetLabel("S", "SCORE 12,345", 1, R"({"mt":2,"outline":1,"xoffpix":2,"yoffpix":2})");
        const TFontObject& now = *form->FindFontObject("S");
        // These fields are copied so that every change in the list is reflected, whichever one was
        // just applied.
        copy->cFont.Color = now.cFont.Color, copy->shadowcolor = now.shadowcolor, copy->ShadowType = now.ShadowType;
        copy->Xpos = now.Xpos, copy->YPos = now.YPos, copy->curAlpha = now.curAlpha, copy->cPageNum = now.cPageNum;
        fresh.UpdatePos(*copy);
        EXPECT_EQ(cached, ComposeOn(fresh)) << "same pixels as without the cache";
    }
}

TEST_F(LabelMaskTest, ACounterRendersOnlyItsNewText) {
    // Ten small labels, 9 apart, each with its own text.
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("L%1").arg(i);
        form->AddLabel(name, "DejaVu Sans", 5, 0x00FFFF, 0, 0, 0, 5, 5 + i * 9, 0, 1);
        form->SetLabel(name, QStringLiteral("PLAYER %1").arg(i), 1, "");
    }
    ComposeOn(*form);
    const uint64_t made = form->textMasks().renders();
    form->SetLabel("L3", "PLAYER 3 100", 1, "");
    ComposeOn(*form);
    // Only the label whose text changed needs a new mask.
    EXPECT_EQ(form->textMasks().renders(), made + 1) << "one new text, one new mask";
    form->SetLabel("L3", "PLAYER 3", 1, "");  // back to a text drawn before
    ComposeOn(*form);
    // The earlier text's mask is still kept, so going back renders nothing.
    EXPECT_EQ(form->textMasks().renders(), made + 1);
}

// Texts large enough to be drawn as outlines are rendered together before the labels are drawn:
// each distinct text once, and the frame is the one composed label by label.
TEST_F(LabelMaskTest, TheNewTextsOfACompositionAreRenderedOnceEachWithTheSamePixels) {
    struct Label {
        const char* text;
        int xAlign;
        const char* special;
    };
    // Six labels but five distinct text and alignment pairs, because the two "BALL 3" labels share
    // one, hence the expected size minus one renders.
    const Label labels[] = {
        {"SCORE 12,345", 0, ""}, {"BALL 3", 1, ""}, {"two\rlines", 2, ""},
        {"BALL 3", 1, ""},  // the same text and alignment as another label
        {"OUTLINED", 0, R"({"mt":2,"outline":1,"xoffpix":2,"yoffpix":2})"},
        {"GRADIENT", 1, R"({"mt":2,"gradcolor":255,"gradstate":50})"},
    };
    const auto add = [&](TtextForm& f, size_t i) {
        // Labels alternate between x 2 and 52, two to a row, 30 apart, so label 5 sits at (52,
        // 62).
        f.AddLabel(QStringLiteral("L%1").arg(i), "DejaVu Sans", 12, 0x00FFFF, 0, labels[i].xAlign, 0, 2 + (i % 2) * 50,
                   2 + (i / 2) * 30, 0, 1);
    };
    for (size_t i = 0; i < std::size(labels); ++i) {
        add(*form, i);
        form->SetLabel(QStringLiteral("L%1").arg(i), labels[i].text, 1, labels[i].special);
    }
    const QImage together = ComposeOn(*form);
    EXPECT_EQ(form->textMasks().renders(), std::size(labels) - 1) << "each distinct text rendered once";
    EXPECT_GE(form->textMasks().reuses(), std::size(labels)) << "every label found its mask made before it was drawn";

    // This form composes after every label is added, and its final frame must equal the frame
    // composed in one pass.
    TtextForm oneByOne(folder.path(), clock);
    oneByOne.cFrameInit(640, 360, false);
    QImage last;
    for (size_t i = 0; i < std::size(labels); ++i) {
        add(oneByOne, i);
        oneByOne.SetLabel(QStringLiteral("L%1").arg(i), labels[i].text, 1, labels[i].special);
        last = ComposeOn(oneByOne);
    }
    EXPECT_EQ(together, last);
}

// An opaque one-byte-per-pixel mask, so a 100 by 100 mask takes 10,000 bytes.
QImage Mask(int w, int h) {
    QImage m(w, h, QImage::Format_Alpha8);
    m.fill(255);
    return m;
}

// Keys differ only in their text.
TextMaskKey KeyOf(const QString& text) { return TextMaskKey{text, "DejaVu Sans", 20, 0, 1, 0}; }

TEST(TextMaskCache, KeepsAtMostItsBoundLeastRecentlyUsedGoingFirst) {
    // The cache is bounded at 1 MiB and 3 entries. After A, B, C and another A, B is the oldest,
    // so D pushes B out: 4 renders. A, C and D are then hits, and B must be rendered again, making
    // 5.
    TextMaskCache cache(1 << 20, 3);
    int rendered = 0;
    auto get = [&](const char* text) { return cache.mask(KeyOf(text), [&] { ++rendered; return Mask(10, 10); }); };
    get("A"), get("B"), get("C");
    get("A");  // used again: B is now the least recently used
    get("D");
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(rendered, 4);
    get("A"), get("C"), get("D");
    EXPECT_EQ(rendered, 4) << "A, C and D were kept";
    get("B");
    EXPECT_EQ(rendered, 5) << "B had gone";

    TextMaskCache small(64 * 1024, 1000);
    // Under 64 KiB, masks of 10,000 bytes each fit six times with room for bookkeeping (65,536 /
    // 10,000 is about 6.5).
    for (int i = 0; i < 100; ++i) small.mask(KeyOf(QString::number(i)), [] { return Mask(100, 100); });
    EXPECT_LE(small.bytes(), 64 * 1024);
    EXPECT_EQ(small.size(), 6u) << "six masks of 10,000 bytes and their bookkeeping";
    // A 300 by 300 mask takes 90,000 bytes, more than the whole bound, so it is returned to the
    // caller without being stored.
    const QImage huge = small.mask(KeyOf("huge"), [] { return Mask(300, 300); });
    EXPECT_EQ(huge.size(), QSize(300, 300)) << "handed out";
    EXPECT_LE(small.bytes(), 64 * 1024) << "but not kept";
    // A factory that fails with a null image gets a null image back, and the cache does not grow.
    EXPECT_TRUE(small.mask(KeyOf("null"), [] { return QImage(); }).isNull());
    EXPECT_LE(small.size(), 6u);
}

TEST(TextMaskCache, ForgetsEverythingWhenTheFontsChange) {
    App();
    const QString file = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!QFile::exists(file)) GTEST_SKIP() << "no DejaVu font file";
    TextMaskCache cache;
    cache.mask(KeyOf("A"), [] { return Mask(4, 4); });
    ASSERT_EQ(cache.size(), 1u);
    const int id = QFontDatabase::addApplicationFont(file);
    ASSERT_GE(id, 0);
    // Events are processed so that the font change reaches the cache before it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0);
    // The font is removed so later tests see the fonts as before.
    QFontDatabase::removeApplicationFont(id);
}

TEST(TextMaskCache, KeepsTheShadowOfTheLastOffsetsWithTheMask) {
    TextMaskCache cache;
    int stamped = 0;
    const QImage m = cache.mask(KeyOf("S"), [] { return Mask(8, 8); });
    auto shadow = [&](int type, int x) {
        // Each stamp returns a mask 2 px larger per offset on each side, so sizes tell the shadows
        // apart.
        return cache.shadow(KeyOf("S"), m, type, x, x, [&](const QImage&) { ++stamped; return Mask(8 + 2 * x, 8 + 2 * x); });
    };
    // The same type and offsets twice cost one stamp.
    shadow(2, 2), shadow(2, 2);
    EXPECT_EQ(stamped, 1);
    // A new offset of 3 stamps again, and so does a new type 3. Repeating type 3 at 3 is a hit,
    // making 3 stamps.
    shadow(2, 3), shadow(3, 3), shadow(3, 3);
    EXPECT_EQ(stamped, 3);
    // The key "other" was never stored with a mask, so its shadow is stamped on every call and
    // never kept.
    EXPECT_EQ(cache.shadow(KeyOf("other"), m, 2, 2, 2, [&](const QImage&) { ++stamped; return Mask(1, 1); }).size(),
              QSize(1, 1))
        << "a mask not kept is stamped each time";
    EXPECT_EQ(stamped, 4);
}

}  // namespace
