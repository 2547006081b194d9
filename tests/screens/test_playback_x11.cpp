// Screen playback end to end with the real FFmpeg player on generated files, under a real X
// server: the OpenGL panel by default and the software path, read back from the screen's
// pixels; a background interrupted by a higher-priority clip and coming back; a transparent
// window that never makes a panel.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <memory>
#include <sys/stat.h>

#include "common/clock.h"
#include "context/driver_modes.h"
#include "context/screen_table.h"
#include "screen_test_support.h"
#include "screens/screen_window.h"
#include "video/opengl_panel.h"

namespace zindo::screens {
namespace {

using testing::EnsureApp;
using testing::RemovePath;
using testing::TestHome;
using testing::WriteFile;

// Runs ffmpeg quietly with overwrite on. Success means it finished within 60 seconds, exited
// normally and returned 0, so a hang, a crash and an error code all count as failure.
bool Ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Handles events until cond holds or limit_ms passed (waiting for the player, not timing it).
bool WaitUntil(const std::function<bool()>& cond, int limit_ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limit_ms) {
        // Handling events for up to 5 ms lets queued player and paint work run before cond is
        // checked; the 5 ms sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (cond()) return true;
        QThread::msleep(5);
    }
    // One last check after the limit, so a condition that became true during the final sleep still
    // counts.
    return cond();
}

QColor ScreenPixel(QPoint p) {
    // Grabs one pixel of the whole desktop (window 0) on the primary screen, so it reads what the
    // X server shows, including whatever window is on top, rather than what a widget believes it
    // painted.
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
}

// Each channel is compared on its own. The default tolerance of 48 absorbs conversion error from
// the compressed clips: for example (250, 8, 3) still counts as Qt::red (255, 0, 0).
bool Near(const QColor& c, const QColor& want, int tol = 48) {
    return std::abs(c.red() - want.red()) <= tol && std::abs(c.green() - want.green()) <= tol &&
           std::abs(c.blue() - want.blue()) <= tol;
}

class PlaybackX11 : public ::testing::Test {
protected:
    // Runs once for the whole suite and builds three 320x180, 30 fps clips with a tone: red for 30
    // s, blue for 2 s and lime for 1 s. Red outlasts every test. Blue is short enough to loop
    // inside one wait. Green ends quickly, so its priority lapses within a test.
    static void SetUpTestSuite() {
        EnsureApp();
        const QString dir = TestHome() + "ZNDVideos/Game/";
        auto clip = [&](const QString& file, const char* colour, const char* secs) {
            QDir().mkpath(QFileInfo(dir + file).path());
            // The lavfi colour and sine sources take their length from the same secs value;
            // -shortest ends the file with the shorter stream. ffmpeg's lime is full green, which
            // is why the tests compare it with Qt::green.
            return Ffmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=320x180:r=30:d=%2").arg(colour, secs), "-f",
                           "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(secs), "-c:v", "libx264",
                           "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", dir + file});
        };
        // The && chain stops at the first failing clip and leaves ok_ false; every test then fails
        // in SetUp with a message instead of using missing files.
        ok_ = clip("clips/red.mp4", "red", "30") && clip("bg/blue.mp4", "blue", "2") &&
              clip("clips/green.mp4", "lime", "1");
    }
    void SetUp() override {
        ASSERT_TRUE(ok_) << "ffmpeg could not make the fixtures";
        // The tests rely on this file: screen 2 (driver 0) draws in software and screen 3 (driver
        // 1) gets an OpenGL panel.
        WriteFile(TestHome() + "ZindoPlayer.ini", "[INFO2]\nZnDVideoDriver=0\n[INFO3]\nZnDVideoDriver=1\n");
    }
    void TearDown() override {
        // Windows go first. Sending the deferred deletes then destroys anything scheduled with
        // deleteLater, so no object from one test survives into the next.
        forms_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Builds a window owned by forms_ in a fixed order: number, game root, settings, geometry,
    // then the clips and bg playlists at volume 100. It is then registered in ctx_.screens under
    // n, which is how a child's ParentZnD finds it. The returned reference stays valid while
    // forms_ grows, because the vector moves only the unique_ptrs.
    TVLCForm& screen(int n, QRect where) {
        forms_.push_back(std::make_unique<TVLCForm>(ctx_));
        TVLCForm& f = *forms_.back();
        f.setScreenNumber(n);
        f.InitRoot("Game");
        f.loadINISettings();
        f.SetScreenEx(where.x(), where.y(), where.width(), where.height(), 0);
        for (const char* l : {"clips", "bg"}) f.addPlayList(l, 0, 0, 100);
        ctx_.screens.set(n, &f);
        return f;
    }
    static QPoint centre(const TVLCForm& f) { return f.windowRectPx().center(); }

    // Shared by every test; set once in SetUpTestSuite and checked in each SetUp.
    static inline bool ok_ = false;
    // Members are destroyed in reverse order, so forms_ is always emptied before ctx_ goes.
    context::DriverContext ctx_{common::SystemClock()};  // declared before the windows, which use it
    std::vector<std::unique_ptr<TVLCForm>> forms_;
};

TEST_F(PlaybackX11, EachScreenShowsItsOwnVideoThroughTheOpenGLPanel) {
    TVLCForm& a = screen(0, QRect(10, 10, 320, 180));
    TVLCForm& b = screen(1, QRect(400, 10, 320, 180));
    ASSERT_TRUE(a.PlayListEx("clips", "red.mp4", 100, 1, definitions::paNormal, 0, QString()));
    // paLoop keeps the 2 s blue clip on screen for the whole wait; the red clip lasts long enough
    // without it.
    ASSERT_TRUE(b.PlayListEx("bg", "blue.mp4", 100, 1, definitions::paLoop, 0, QString()));
    // On failure the streamed message prints the pixel actually read, as a hex colour name.
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(a)), Qt::red); })) << ScreenPixel(centre(a)).name().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(b)), Qt::blue); })) << ScreenPixel(centre(b)).name().toStdString();
    ASSERT_NE(a.OpenGLPanel(), nullptr);
    EXPECT_NE(dynamic_cast<video::TOpenGLVideoControl*>(a.OpenGLPanel()), nullptr);
    // Screen 0's panel reports the name ZND0.
    EXPECT_EQ(a.OpenGLPanel()->ZnDName(), "ZND0");
}

TEST_F(PlaybackX11, ChildScreenDrawsOverItsParentsPanelUntilItEnds) {
    TVLCForm& parent = screen(3, QRect(400, 250, 320, 180));  // OpenGL panel (settings file)
    TVLCForm& child = screen(6, QRect(800, 250, 160, 90));
    child.FrameState().ParentZnD = 3;
    ASSERT_TRUE(parent.PlayListEx("clips", "red.mp4", 100, 1, definitions::paNormal, 0, QString()));
    // Waits for the parent's panel and red picture first, so the child starts over a live panel.
    ASSERT_TRUE(WaitUntil([&] { return parent.OpenGLPanel() && Near(ScreenPixel(centre(parent)), Qt::red); }));
    ASSERT_TRUE(child.PlayListEx("clips", "green.mp4", 100, 1, definitions::paNormal, 0, QString()));
    // Read at the parent's centre: the child's picture must cover that point to turn it green.
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(parent)), Qt::green); }))
        << ScreenPixel(centre(parent)).name().toStdString();
    EXPECT_FALSE(child.isVisible());
    EXPECT_TRUE(parent.OpenGLPanel()->HasAniOverlay());
    // The child's clip ends: its picture leaves the parent at once.
    EXPECT_TRUE(WaitUntil([&] { return !parent.OpenGLPanel()->HasAniOverlay(); }));
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(parent)), Qt::red); }));
}

TEST_F(PlaybackX11, BackgroundInterruptedByAHigherPriorityClipComesBackInSoftware) {
    TVLCForm& f = screen(2, QRect(10, 250, 320, 180));
    // Priority 0 with paSetBG sets blue as the background.
    ASSERT_TRUE(f.PlayListEx("bg", "blue.mp4", 100, 0, definitions::paSetBG, 0, QString()));
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(f)), Qt::blue); }));
    EXPECT_EQ(f.OpenGLPanel(), nullptr);  // driver 0 draws in software
    EXPECT_EQ(f.settledPictures(), 0);     // converted straight into the window
    // Priority 5 interrupts the background with green.
    ASSERT_TRUE(f.PlayListEx("clips", "green.mp4", 100, 5, definitions::paNormal, 0, QString()));
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(f)), Qt::green); }));
    EXPECT_EQ(f.curPriority(), 5);
    // A request at priority 3 while priority 5 plays returns false and leaves green playing.
    EXPECT_FALSE(f.PlayListEx("clips", "red.mp4", 100, 3, definitions::paNormal, 0, QString()));  // lower: refused
    // The clip ends by itself and the background loops again.
    EXPECT_TRUE(WaitUntil([&] { return f.curMedia() && f.curMedia()->isBackground; }));
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(f)), Qt::blue); }));
    EXPECT_EQ(f.curPriority(), 0);
    // The background loops past its own end.
    const int plays = f.curMedia()->playcount;
    EXPECT_TRUE(WaitUntil([&] { return f.curMedia() && f.curMedia()->playcount > plays; }));
}

TEST_F(PlaybackX11, SplashResumeSeeksTheRealPlayerBackAndSplashResetStartsOver) {
    // Each pass builds a fresh screen 2 and clears forms_ at the end, so the two actions never
    // share a window.
    for (int action : {definitions::paSplashResume, definitions::paSplashReset}) {
        SCOPED_TRACE(action);
        TVLCForm& f = screen(2, QRect(10, 250, 320, 180));
        ASSERT_TRUE(f.PlayListEx("clips", "red.mp4", 100, 1, definitions::paNormal, 0, QString()));
        // At least 1200 ms into red, so resuming and restarting give clearly different positions.
        ASSERT_TRUE(WaitUntil([&] { return f.curMedia() && f.curMedia()->curPosition >= 1200; }));
        ASSERT_TRUE(f.PlayListEx("clips", "green.mp4", 100, 2, action, 0, QString()));
        // Takes the last queue entry to be the interrupted red clip and saves its position at the
        // moment of the splash request.
        const int64_t left_ms = f.Queue().at(f.Queue().size() - 1)->curPosition;
        EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(f)), Qt::green); }));
        ASSERT_TRUE(WaitUntil([&] { return f.curMedia() && f.curMedia()->playfile.endsWith("red.mp4"); }));
        const int64_t at_ms = f.Player()->PositionMS();
        if (action == definitions::paSplashResume) {
            // Resume must continue from where red stopped, with 100 ms slack.
            EXPECT_GE(at_ms, left_ms - 100);
        } else {
            // Reset must start red over, so it is still within its first second.
            EXPECT_LT(at_ms, 1000);
        }
        EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(f)), Qt::red); }));
        forms_.clear();
    }
}

TEST_F(PlaybackX11, FileThatCannotBeOpenedEndsAtOnceAndLeavesTheScreenUsable) {
    // 4096 bytes of one letter, which is no media container.
    WriteFile(TestHome() + "ZNDVideos/Game/clips/broken.mp4", QByteArray(4096, 'x'));
    WriteFile(TestHome() + "ZNDVideos/Game/bg/broken.mp4", QByteArray(4096, 'y'));
    TVLCForm& f = screen(2, QRect(10, 250, 320, 180));
    ASSERT_TRUE(f.PlayListEx("bg", "blue.mp4", 100, 0, definitions::paSetBG, 0, QString()));
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(f)), Qt::blue); }));
    ASSERT_TRUE(f.PlayListEx("clips", "broken.mp4", 100, 5, definitions::paNormal, 0, QString()));
    // The broken priority-5 clip must end at once, with the background becoming current again.
    EXPECT_TRUE(WaitUntil([&] { return f.curMedia() && f.curMedia()->isBackground; }));  // the background is back
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(f)), Qt::blue); }));
    // A pipe named like a clip does not hold the window: it ends like a broken file.
    const QString fifo = TestHome() + "ZNDVideos/Game/clips/x.mp4";
    // Opening a FIFO for reading blocks until a writer appears. Nothing writes here, so the screen
    // must give up on it as it does with a broken file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(f.PlayListEx("clips", "x.mp4", 100, 5, definitions::paNormal, 0, QString()));
    EXPECT_TRUE(WaitUntil([&] { return f.curMedia() && f.curMedia()->isBackground; }));
    RemovePath(fifo);
    // A broken background does not spin: the screen stays open for the next request.
    ASSERT_TRUE(f.PlayListEx("bg", "broken.mp4", 100, 0, definitions::paSetBG, 0, QString()));
    // One event pass lets the broken background fail before the next request arrives.
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.PlayListEx("clips", "red.mp4", 100, 1, definitions::paNormal, 0, QString()));
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(centre(f)), Qt::red); }));
    RemovePath(TestHome() + "ZNDVideos/Game/clips/broken.mp4");
    RemovePath(TestHome() + "ZNDVideos/Game/bg/broken.mp4");
}

TEST_F(PlaybackX11, TransparentWindowNeverMakesAPanelAndShowsThroughItsKeyColour) {
    // A white window behind a keyed screen playing a clip that is black on the left, red on
    // the right: the black half shows the white window, the red half stays.
    QWidget behind(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // Tool, frameless and shown without activation, so the white window sits under screen 3
    // without taking focus.
    behind.setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = behind.palette();
    pal.setColor(QPalette::Window, Qt::white);
    behind.setPalette(pal);
    behind.setAutoFillBackground(true);
    behind.setGeometry(400, 250, 320, 180);
    behind.show();
    const QString dir = TestHome() + "ZNDVideos/Game/clips/";
    // drawbox fills x 160–319 red, so the left half stays black.
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x180:r=30:d=10", "-vf",
                        "drawbox=x=160:y=0:w=160:h=180:color=red:t=fill", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                        dir + "halves.mp4"}));
    TVLCForm& f = screen(3, QRect(400, 250, 320, 180));
    f.setTransparent(true);
    ASSERT_TRUE(f.PlayListEx("clips", "halves.mp4", 100, 1, definitions::paNormal, 0, QString()));
    // Waits until a full 320-wide frame has been decoded.
    EXPECT_TRUE(WaitUntil([&] { return f.FrameState().hasFrame && f.currentFrame()->Width() == 320; }));
    EXPECT_EQ(f.OpenGLPanel(), nullptr);
    EXPECT_EQ(f.Player()->ZnDDriver(), video::TZnDDriver::pdSoftware);
    // (640, 340) is 240 px into the window at 400,250, in the red half. (480, 340) is 80 px in, in
    // the black half, where the white window must show through.
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(QPoint(640, 340)), Qt::red); }));
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(QPoint(480, 340)), Qt::white); }))
        << ScreenPixel(QPoint(480, 340)).name().toStdString();
    f.setTransparent(false);  // the whole window again
    f.update();
    // With transparency off, the black half is drawn as black again.
    EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(QPoint(480, 340)), Qt::black); }));
    RemovePath(dir + "halves.mp4");
}

// The same labels over the same clip on a software screen and on an OpenGL screen: the screens
// show the same pixels (the video's own conversion differs by a few levels at most).
TEST_F(PlaybackX11, LabelsOverTheVideoLookTheSameInSoftwareAndOnTheOpenGLPanel) {
    TVLCForm& sw = screen(2, QRect(10, 500, 320, 180));   // software drawing (settings file)
    TVLCForm& gpu = screen(3, QRect(400, 500, 320, 180));  // OpenGL panel
    for (TVLCForm* f : {&sw, &gpu}) {
        f->initTextoverlay();
        // Streamed message: "no compositing manager: the screen draws the labels".
        ASSERT_TRUE(f->Overlay().hooking()) << "no compositing manager: the screen draws the labels";
        f->AddLabel("score", "DejaVu Sans", 20, 0xFFFF00, 0, 1, 1, 0, 0, 0, 1);
        f->SetLabel("score", "SCORE 12,345", 1, "");
        f->AddLabel("ball", "DejaVu Sans", 12, 0xFFFFFF, 0, 0, 0, 5, 5, 0, 1);
        // The second label gets extra options as JSON text.
        f->SetLabel("ball", "BALL 2", 1, R"({"mt":2, "alpha":128})");
        ASSERT_TRUE(f->PlayListEx("clips", "red.mp4", 100, 1, definitions::paNormal, 0, QString()));
    }
    auto grab = [](const TVLCForm& f) {
        const QRect r = f.windowRectPx();
        // Converts both grabs to RGB32, so the pixel-by-pixel comparison reads one format.
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Both show the clip at full opacity with the labels over it.
    const QPoint corner(300, 170);  // no label there
    ASSERT_TRUE(WaitUntil([&] {
        // FadeAlpha at 255 on both means any fade-in has ended, so the pixels compared are at full
        // opacity.
        return gpu.OpenGLPanel() && sw.FrameState().FadeAlpha >= 255 && gpu.FrameState().FadeAlpha >= 255 &&
               Near(grab(sw).pixelColor(corner), Qt::red, 24) && Near(grab(gpu).pixelColor(corner), Qt::red, 24);
    }));
    // A further 200 ms and one event pass let both screens finish drawing their labels before the
    // grabs.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    const QImage a = grab(sw), b = grab(gpu);
    int labelPixels = 0, over = 0, worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // Counts software pixels more than 60 away from red, which are taken to be label
            // pixels.
            labelPixels += !Near(p, Qt::red, 60);
            // d is the largest channel difference between the two screens at one pixel; over
            // counts pixels where it exceeds 8.
            const int d = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
            worst = std::max(worst, d);
            over += d > 8;
        }
    EXPECT_GT(labelPixels, 500) << "the labels show in software";
    EXPECT_EQ(over, 0) << "largest difference " << worst;
}

}  // namespace
}  // namespace zindo::screens
