// The label overlay on a real screen window (offscreen platform): label commands through the
// command dispatcher, the overlay drawn over the screen's own picture (no compositing manager
// here), pages, hiding during play, re-framing on resize, and game fonts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>

#include "common/clock.h"
#include "driver/dispatcher.h"
#include "game/game_init.h"
#include "factory_services.h"
#include "overlay/game_fonts.h"
#include "overlay/text_form.h"
#include "screen_test_support.h"
#include "screens/overlay_window.h"
#include "screens/screen_overlay.h"
#include "screens/screen_window.h"
#include "../support/label_messages.h"

namespace zindo::screens {
namespace {

using namespace testing;

bool IsRed(QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; }

struct RedCount {
    int inside = 0;
    int outside = 0;
};

RedCount CountRed(const QImage& img, const QRect& r) {
    RedCount c;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (IsRed(img.pixel(x, y))) (r.contains(x, y) ? c.inside : c.outside)++;
    return c;
}

class OverlayOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        testing::EnsureApp();
        testing::WriteFile(testing::TestHome() + "ZindoPlayer.ini",
                           "[INFO2]\nScreenXPos=100\nScreenYPos=50\nScreenWidth=640\nScreenHeight=360\n");
        send(R"({"mt":1, "SN":2, "root": "Game"})");
        clock.advance(1000);  // the first-run timer shows the window
        screen = dynamic_cast<TVLCForm*>(ctx.screens.at(2));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->isVisible());
    }
    void TearDown() override {
        testing::FreeAllScreens(ctx.screens);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ctx.game.Close();
    }
    void send(const char* text) { dispatcher.ProcessJSONMsg(QString::fromUtf8(text), false); }
    QImage grab() const { return screen->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRect labelRect(const char* name) const {
        const overlay::TFontObject* l = screen->curTextForm()->FindFontObject(QString::fromLatin1(name));
        return l ? QRect(l->drawX, l->DrawY, l->drawWidth, l->drawHeight) : QRect();
    }

    common::ManualClock clock;
    context::DriverContext ctx{clock};
    FactoryServices services{ctx};
    game::GameInit game{ctx, services};
    driver::CommandDispatcher dispatcher{ctx, services, game};
    TVLCForm* screen = nullptr;
};


TEST_F(OverlayOnScreen, LabelCommandsPutRedTextInsideTheLabelRectangle) {
    // Before type 200 the screen has no overlay and label commands change nothing.
    send(kScoreLabelMsg);
    send(kScoreTextMsg);
    EXPECT_FALSE(screen->HasTextOverlay());
    EXPECT_EQ(CountRed(grab(), screen->rect()).inside, 0);

    send(R"({"mt":200, "SN":2})");
    ASSERT_TRUE(screen->HasTextOverlay());
    overlay::TtextForm* form = screen->curTextForm();
    EXPECT_TRUE(form->hooking);  // no compositing manager on the offscreen platform
    EXPECT_EQ(screen->Overlay().window(), nullptr) << "hooking: no overlay window, the screen draws the frame";
    EXPECT_EQ(form->formwidth, 640);
    EXPECT_EQ(form->formheight, 360);
    send(R"({"mt":200, "SN":2})");  // a second type 200 keeps the overlay
    EXPECT_EQ(screen->curTextForm(), form);

    send(kScoreLabelMsg);
    send(kScoreTextMsg);
    const QRect r = labelRect("SCORE");
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(screen->rect().contains(r));
    const RedCount red = CountRed(grab(), r);
    EXPECT_GT(red.inside, 200) << "label rectangle " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_EQ(red.outside, 0);

    // Hidden during play: nothing drawn; shown again: the text is back.
    form->HideDuringPlay(true);
    EXPECT_EQ(CountRed(grab(), screen->rect()).inside, 0);
    form->HideDuringPlay(false);
    EXPECT_GT(CountRed(grab(), r).inside, 200);

    // An unknown label, a page far out of range and a huge size change nothing harmful.
    send(R"({"mt":202,"SN":2,"l":"nosuch","c":"X","vis":1,"sp":""})");
    send(R"({"mt":201,"SN":2,"l":"big","f":"","sz":100000,"color":255,"angle":3600,"xA":0,"yA":0,"xM":0,"yM":0,"pN":100000,"Vis":1})");
    EXPECT_GT(CountRed(grab(), r).inside, 200);
}

// Label commands only mark the frame: in its own window the overlay composes at the paint tick,
// once for a whole burst, and a tick without a change composes nothing.
TEST(OverlayPaintTick, ABurstOfLabelChangesComposesOnceInItsOwnWindow) {
    testing::EnsureApp();
    common::ManualClock clock;
    ScreenOverlay overlay(clock, overlay::kBuiltInLabelDefaults, [] {});
    overlay.create(testing::TestHome(), "ZNDOVERLAY7", QRect(0, 0, 320, 180), true, /*ownWindow=*/true);
    ASSERT_NE(overlay.window(), nullptr);
    overlay::TtextForm& form = *overlay.form();
    form.AddLabel("score", "DejaVu Sans", 15, 255, 0, 1, 1, 0, 0, 0, 1);
    overlay.refresh();
    clock.advance(overlay::TtextForm::kPaintTimerInterval_ms);
    const uint64_t before = form.compositions;
    EXPECT_EQ(before, 1u);

    struct Step {
        int changes;
        uint64_t composed;  // compositions at the tick that follows
    };
    for (const Step step : {Step{100, 1}, Step{0, 0}, Step{1, 1}, Step{0, 0}}) {
        const uint64_t start = form.compositions;
        for (int i = 0; i < step.changes; ++i) {
            form.SetLabel("score", QString::number(1000 + i), 1, "");
            overlay.refresh();
        }
        EXPECT_EQ(form.compositions, start) << "a change composes nothing by itself";
        clock.advance(overlay::TtextForm::kPaintTimerInterval_ms);
        EXPECT_EQ(form.compositions - start, step.composed) << step.changes << " changes";
    }
    EXPECT_FALSE(form.fFrameNeedsUpdate);
    EXPECT_GT(form.usedRegion().boundingRect().width(), 20) << "the last text is composed";
}

// Drawn by the screen (no compositing manager), the burst is composed at the screen's next
// paint, once; a paint without a change composes nothing.
TEST_F(OverlayOnScreen, ABurstOfLabelChangesComposesOnceAtTheScreensPaint) {
    send(R"({"mt":200, "SN":2})");
    send(kScoreLabelMsg);
    overlay::TtextForm& form = *screen->curTextForm();
    grab();
    const uint64_t start = form.compositions;
    for (int i = 0; i < 100; ++i)
        dispatcher.ProcessJSONMsg(QStringLiteral(R"({"mt":202,"SN":2,"l":"score","c":"%1","vis":1,"sp":""})").arg(i), false);
    EXPECT_EQ(form.compositions, start);
    const QRect r = labelRect("SCORE");
    EXPECT_GT(CountRed(grab(), r).inside, 50);
    EXPECT_EQ(form.compositions, start + 1);
    grab();
    clock.advance(overlay::TtextForm::kPaintTimerInterval_ms);
    EXPECT_EQ(form.compositions, start + 1);
}

TEST_F(OverlayOnScreen, PageSwitchesShowTheLabelsOfThePage) {
    send(R"({"mt":200, "SN":2})");
    send(kScoreLabelMsg);
    send(kScoreTextMsg);
    send(kBallLabelMsg);
    send(kBallTextMsg);
    const QRect score = labelRect("SCORE");
    const QRect ball = labelRect("BALL");
    ASSERT_FALSE(ball.isEmpty());
    EXPECT_GT(CountRed(grab(), score).inside, 200);

    struct Step {
        const char* message;
        int advance_ms;
        bool scoreShows;
    };
    const Step steps[] = {
        {R"({"mt":204,"SN":2,"pN":1,"sec":3,"sp":""})", 0, false},  // page 1 for 3 s
        {"", 2900, false},
        {"", 300, true},                                             // back on page 0
        {R"({"mt":204,"SN":2,"pN":1,"sec":0,"sp":""})", 5000, false}, // untimed: page 1 stays
        {R"({"mt":204,"SN":2,"pN":0,"sec":0,"sp":""})", 0, true},
    };
    for (const Step& s : steps) {
        if (*s.message) send(s.message);
        clock.advance(s.advance_ms);
        const QImage img = grab();
        EXPECT_EQ(CountRed(img, score).inside > 200, s.scoreShows) << s.message << " +" << s.advance_ms;
        if (!s.scoreShows && screen->curTextForm()->curPageNum == 1) {
            EXPECT_GT(CountRed(img, ball).inside, 200);
        }
    }
}

TEST_F(OverlayOnScreen, ResizeReframesTheOverlay) {
    send(R"({"mt":200, "SN":2})");
    send(kScoreLabelMsg);
    send(kScoreTextMsg);
    screen->resize(800, 450);
    EXPECT_EQ(screen->curTextForm()->formwidth, 800);
    EXPECT_EQ(screen->curTextForm()->formheight, 450);
    const QRect r = labelRect("SCORE");
    EXPECT_GT(r.center().x(), 350);  // centred on the new width
    EXPECT_GT(CountRed(grab(), r).inside, 200);
}

TEST_F(OverlayOnScreen, WorkspaceRefitMakesTheFramePictureFillTheNewFrame) {
    send(R"({"mt":200, "SN":2})");
    overlay::TtextForm* form = screen->curTextForm();
    QImage red(64, 36, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(QDir().mkpath(form->imageFolder()));
    ASSERT_TRUE(red.save(form->imageFolder() + "frame.png", "PNG"));
    form->assignAlphaFramePNG("frame.png");
    const overlay::TFontObject* background = form->FindFontObject("pBackground");
    ASSERT_TRUE(background && background->isImage);
    ASSERT_EQ(QRect(background->drawX, background->DrawY, background->drawWidth, background->drawHeight),
              QRect(0, 0, 640, 360));

    screen->SetWorkspace(4, 3);  // 640 x 360 becomes 640 x 480
    ASSERT_EQ(screen->height(), 480);
    EXPECT_EQ(form->formheight, 480);
    background = form->FindFontObject("pBackground");
    ASSERT_TRUE(background && background->isImage);
    EXPECT_TRUE(background->fVisible);
    EXPECT_EQ(QRect(background->drawX, background->DrawY, background->drawWidth, background->drawHeight),
              QRect(0, 0, 640, 480));
    EXPECT_EQ(QSize(background->curImage->Width(), background->curImage->Height()), QSize(640, 480));
    form->childPaint();
    for (QPoint p : {QPoint(2, 2), QPoint(320, 240), QPoint(637, 477)})
        EXPECT_TRUE(IsRed(form->frame().pixel(p))) << p.x() << "," << p.y();
}

TEST_F(OverlayOnScreen, GameFontsComeFromTheFontsFolderAndGoWithTheGame) {
    const QString fonts = testing::TestHome() + "ZNDVideos/Game/FONTS/";
    // Any installed TrueType file serves as the game's font.
    const QString dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!QFile::exists(dejavu)) GTEST_SKIP() << "no DejaVu font file";
    QDir().mkpath(fonts);
    QFile::copy(dejavu, fonts + "GameFont.ttf");
    send(R"({"mt":200, "SN":2})");
    EXPECT_TRUE(ctx.game.Fonts().Families().contains("DejaVu Sans"));
    ctx.game.Close();  // the game's end
    EXPECT_TRUE(ctx.game.Fonts().Families().isEmpty());
    testing::RemovePath(fonts);
}

}  // namespace
}  // namespace zindo::screens
