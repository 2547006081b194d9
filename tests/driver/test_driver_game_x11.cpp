// A whole game through the real driver on an X server: one type-1000 message opens the screens
// of a generated game with their background, and trigger data from the "table" fires plays on
// the right screens, as the line log and grabs of the windows show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "driver_x11_support.h"
#include "overlay/text_form.h"
#include "platform/endpoint.h"
#include "../support/label_messages.h"

using namespace zindo;
using namespace zindo::testing;

namespace {

// Renders a 4 s, 160x90, 30 fps clip of one solid colour with ffmpeg's lavfi source. The folder is
// made first so ffmpeg has a place to write. An ASSERT failure here only leaves this function, so
// callers go on unless they check.
void makeClip(const QString& file, const char* colour) {
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           QStringLiteral("color=c=%1:s=160x90:r=30:d=4").arg(colour), "-c:v", "libx264",
                                           "-pix_fmt", "yuv420p", "-preset", "ultrafast", file}),
              0);
}

// The driver's program folder and runtime folder for this test.
void useHome(const QTemporaryDir& home) {
    // Set in this process before the driver starts, so the QProcess child inherits both. Keeping
    // the runtime folder under the temporary home keeps each test's files apart and removed with
    // it.
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");
}

// Starts the real driver and waits for its endpoint.
void startDriver(QProcess& driver) {
    // Forwarded channels put the driver's own output into the test's output.
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    // Commands go to the "ZindoDisplayMain" endpoint, so a started process is not enough: the test
    // also polls until that endpoint exists.
    ASSERT_TRUE(driver.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));
}

// Each call opens a fresh client and sends the text as UTF-8 copy data with id 1, waiting up to
// 10000 ms.
platform::SendResult send(const QString& text) { return platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, text.toUtf8(), 10000); }

// The colour in the middle of a screen window, once the lister sees it.
std::optional<QRgb> middleOf(const char* title) {
    // Gives nullopt while the window is missing or not yet viewable, so a WaitFor around it keeps
    // polling. Otherwise it reads the desktop pixel at the window's centre.
    const auto l = ListByName(title);
    if (!l || !l->viewable) return std::nullopt;
    return ScreenPixel(l->rect.center().x(), l->rect.center().y());
}

// Each channel must differ by less than 40, since H.264 in yuv420p need not keep exact colours.
// For grey 128, channel values 89 to 167 pass. An empty optional never matches.
bool near(std::optional<QRgb> c, QRgb want) {
    return c && std::abs(qRed(*c) - qRed(want)) < 40 && std::abs(qGreen(*c) - qGreen(want)) < 40 &&
           std::abs(qBlue(*c) - qBlue(want)) < 40;
}

}  // namespace

TEST(DriverGameX11, TriggerDataFiresPlaysOnTheRightScreens) {
    // Window grabs and pixel reads need a real X server, so the test skips without DISPLAY.
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    QTemporaryDir home;
    useHome(home);
    // The game is the folder under ZNDVideos that the type-1000 message names in "RN".
    const QString game = home.path() + "/ZNDVideos/E2EGame";
    // The clip folders carry the playlist names of playlists.znd. Their colours are what near()
    // later looks for: grey 128, pure blue, pure red.
    makeClip(game + "/Loop/loop.mp4", "gray");
    makeClip(game + "/Splash/splash.mp4", "blue");
    makeClip(game + "/Alarm/alarm.mp4", "red");
    // An empty log exists before the driver starts, so what is read back at the end is only this
    // run's output.
    WriteFixture(home.path() + "/ZINDODebug.LOG", "");
    // Places screens 0 and 2 side by side, at x 20 and x 400, each 320x180, so their windows do
    // not overlap.
    WriteFixture(home.path() + "/ZindoPlayer.ini",
                 "[INFO]\r\nScreenXPos=20\r\nScreenYPos=20\r\nScreenWidth=320\r\nScreenHeight=180\r\n"
                 "[INFO2]\r\nScreenXPos=400\r\nScreenYPos=20\r\nScreenWidth=320\r\nScreenHeight=180\r\n");
    // After the header line come screens 0, 2 and 4. Only screen 2 names a background playlist
    // (Loop), and screen 4 is "off".
    WriteFixture(game + "/screens.znd", "h\r\n0,\"Topper\",,,0,Show\r\n2,\"Backglass\",Loop,,0,Show\r\n4,\"Unused\",,,0,off\r\n");
    // Splash plays on screen 0, while Loop and Alarm both belong to screen 2.
    WriteFixture(game + "/playlists.znd", "h\r\n0,Splash,d,0,0,100,0\r\n2,Loop,d,0,0,100,0\r\n2,Alarm,d,0,0,100,0\r\n");
    // Trigger 1 needs only W25. Trigger 2 needs both D3=1 and W30 and targets screen 2 with Alarm.
    WriteFixture(game + "/triggers.znd",
                 "h\r\n1,1,\"splash\",W25,0,Splash,,100,1,0,0,0,normal,0\r\n"
                 "2,1,\"alarm\",\"D3=1,W30\",2,Alarm,,100,5,0,0,0,normal,0\r\n");

    QProcess driver;
    startDriver(driver);
    // A fatal failure inside startDriver only returned from that helper, so the test has to stop
    // here itself.
    if (::testing::Test::HasFatalFailure()) return;

    // The open message must be delivered before any window can be checked, hence ASSERT rather
    // than EXPECT.
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"E2EGame"})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([] { return near(middleOf("ZNDSCREEN2"), qRgb(128, 128, 128)); })) << "background on screen 2";
    EXPECT_FALSE(ListByName("ZNDSCREEN4")) << "an \"off\" screen gets no window";

    // Trigger data is a bare "*name=value" text rather than JSON.
    send("*W25=1");
    EXPECT_TRUE(WaitFor([] { return near(middleOf("ZNDSCREEN0"), qRgb(0, 0, 255)); })) << "splash on screen 0";
    send("*W30=1");  // D3 is still 0: the alarm's first condition fails
    send("*D3=1");   // now both hold, and D3 is one of its switches
    EXPECT_TRUE(WaitFor([] { return near(middleOf("ZNDSCREEN2"), qRgb(255, 0, 0)); })) << "alarm interrupts screen 2";

    // "ZNDX" asks the driver to end. The log is read only after the process has exited.
    send("ZNDX");
    ASSERT_TRUE(driver.waitForFinished(20000));
    QFile log(home.path() + "/ZINDODebug.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    for (const char* line : {"B2S IniTMsg E2EGame", "Sending B2S D0 Event", "B2S Event Fired ** splash", "B2S Event Fired ** alarm"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    // Exactly one alarm shows that W30 arriving alone did not fire it, and that D3 then fired it
    // once.
    EXPECT_EQ(text.count("B2S Event Fired ** alarm"), 1);
}

// The label a table puts on screen 2, and where the overlay lays it out on a 640 x 360 screen
// (the same model the driver runs, in this process with the same fonts).

QRect scoreRect() {
    // Lays the label out with the overlay model itself, at the driver's 640x360 screen size, so
    // expected pixel places come from the same code and fonts rather than fixed numbers.
    zindo::overlay::TtextForm form(QDir::tempPath());
    form.cFrameInit(640, 360, false);
    form.AddLabel("score", "DejaVu Sans", 15, 255, 0, 1, 1, 0, 0, 0, 1);
    form.SetLabel("score", "SCORE 1000", 1, QString());
    const zindo::overlay::TFontObject* l = form.FindFontObject("score");
    // The rectangle is in screen-local coordinates, which match the grabbed window image when the
    // window is 640x360.
    return QRect(l->drawX, l->DrawY, l->drawWidth, l->drawHeight);
}

// Pixel counts of one grab of screen 2. Zeros mean the window was not viewable.
struct Grabbed {
    int redInside = 0;
    int redOutside = 0;
    int greyOutside = 0;
};

// Red pixels of screen 2's window inside and outside the label rectangle, and grey video
// pixels around it.
Grabbed grabScreen2(const QRect& label) {
    Grabbed g;
    const auto l = ListByName("ZNDSCREEN2");
    // Returning zero counts makes every WaitFor condition below fail, so polling goes on until the
    // window shows.
    if (!l || !l->viewable) return g;
    // Grabs the desktop over the window's rectangle, so image coordinates start at the window's
    // top left, as the label rectangle does.
    const QImage img = QGuiApplication::primaryScreen()
                           ->grabWindow(0, l->rect.x(), l->rect.y(), l->rect.width(), l->rect.height())
                           .toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Red means a high red channel with low green and blue. Anti-aliased glyph edges fall
            // outside this and are not counted.
            const bool red = qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
            // Grey is counted only outside the label, so video hidden behind the text does not
            // count.
            if (label.contains(x, y))
                g.redInside += red;
            else
                g.redOutside += red, g.greyOutside += near(p, qRgb(128, 128, 128));
        }
    return g;
}

TEST(DriverGameX11, LabelsShowOverThePlayingVideoAndSwitchPages) {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    QTemporaryDir home;
    useHome(home);
    const QString game = home.path() + "/ZNDVideos/LabelGame";
    makeClip(game + "/Loop/loop.mp4", "gray");
    // Screen 2 is exactly 640x360 so that scoreRect's layout applies to its window.
    WriteFixture(home.path() + "/ZindoPlayer.ini",
                 "[INFO2]\r\nScreenXPos=300\r\nScreenYPos=40\r\nScreenWidth=640\r\nScreenHeight=360\r\n");
    WriteFixture(game + "/screens.znd", "h\r\n2,\"Backglass\",Loop,,0,Show\r\n");
    WriteFixture(game + "/playlists.znd", "h\r\n2,Loop,d,0,0,100,0\r\n");
    // A header-only triggers file gives the game no triggers.
    WriteFixture(game + "/triggers.znd", "h\r\n");

    QProcess driver;
    startDriver(driver);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"LabelGame"})"), platform::SendResult::Delivered);
    ASSERT_TRUE(WaitFor([] { return near(middleOf("ZNDSCREEN2"), qRgb(128, 128, 128)); })) << "video on screen 2";

    const QRect label = scoreRect();
    // A label reaching past the screen could not be fully seen in the grab, so the test stops
    // here.
    ASSERT_TRUE(QRect(0, 0, 640, 360).contains(label));
    send(R"({"mt":200, "SN":2})");
    send(kScoreLabelMsg);
    send(kScoreTextMsg);
    send(kBallLabelMsg);
    send(kBallTextMsg);
    Grabbed g;
    // The grab is stored in g on every poll, so the failure message and the checks below see the
    // last one.
    EXPECT_TRUE(WaitFor([&] { return (g = grabScreen2(label)).redInside > 300; }))
        << "red text inside the label: " << g.redInside;
    EXPECT_LT(g.redOutside, 5) << "no red outside the label";
    // More than 640 * 360 / 2 = 115200 grey pixels outside the label means the video still plays
    // around it.
    EXPECT_GT(g.greyOutside, 640 * 360 / 2) << "the video around the label";

    // Page 1 (untimed) shows only the ball label, at the top left; page 0 brings the score back.
    send(R"({"mt":204,"SN":2,"pN":1,"sec":0,"sp":""})");
    // On page 1 the score's rectangle loses its red, while more than 100 red pixels appear
    // elsewhere.
    EXPECT_TRUE(WaitFor([&] { return (g = grabScreen2(label)).redInside < 5 && g.redOutside > 100; }))
        << g.redInside << " " << g.redOutside;
    send(R"({"mt":204,"SN":2,"pN":0,"sec":0,"sp":""})");
    // Back on page 0 the red returns to the score's rectangle and leaves the rest of the screen.
    EXPECT_TRUE(WaitFor([&] { return (g = grabScreen2(label)).redInside > 300 && g.redOutside < 5; }));

    send("ZNDX");
    ASSERT_TRUE(driver.waitForFinished(20000));
}

// The bounding box of red pixels in screen 2's window, and whether the video shows around it.
struct RedBox {
    // Union of 1x1 rectangles, one per red pixel. It stays empty when no red pixel is found.
    QRect box;
    // Counts grey pixels among those that are not red.
    int grey = 0;
};

RedBox redOnScreen2() {
    RedBox r;
    const auto l = ListByName("ZNDSCREEN2");
    // An empty box and zero grey make the WaitFor conditions below fail until the window is
    // viewable.
    if (!l || !l->viewable) return r;
    const QImage img = QGuiApplication::primaryScreen()
                           ->grabWindow(0, l->rect.x(), l->rect.y(), l->rect.width(), l->rect.height())
                           .toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80)
                r.box |= QRect(x, y, 1, 1);
            else
                r.grey += near(p, qRgb(128, 128, 128));
        }
    return r;
}

TEST(DriverGameX11, AnimatedLabelTravelsAcrossThePlayingVideo) {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    QTemporaryDir home;
    useHome(home);
    const QString game = home.path() + "/ZNDVideos/MoveGame";
    makeClip(game + "/Loop/loop.mp4", "gray");
    WriteFixture(home.path() + "/ZindoPlayer.ini",
                 "[INFO2]\r\nScreenXPos=300\r\nScreenYPos=40\r\nScreenWidth=640\r\nScreenHeight=360\r\n");
    WriteFixture(game + "/screens.znd", "h\r\n2,\"Backglass\",Loop,,0,Show\r\n");
    WriteFixture(game + "/playlists.znd", "h\r\n2,Loop,d,0,0,100,0\r\n");
    WriteFixture(game + "/triggers.znd", "h\r\n");

    QProcess driver;
    startDriver(driver);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"MoveGame"})"), platform::SendResult::Delivered);
    ASSERT_TRUE(WaitFor([] { return near(middleOf("ZNDSCREEN2"), qRgb(128, 128, 128)); })) << "video on screen 2";
    const QRect label = scoreRect();
    send(R"({"mt":200, "SN":2})");
    send(kScoreLabelMsg);
    send(kScoreTextMsg);
    RedBox r;
    // A box wider than 50 px means the label text is drawn, not just a stray red pixel.
    ASSERT_TRUE(WaitFor([&] { return (r = redOnScreen2()).box.width() > 50; })) << "the label shows";
    // Before any animation, the label's left edge lies within 12 px of where the model puts it.
    EXPECT_NEAR(r.box.left(), label.left(), 12);

    // Slide from 5 % to 50 % of the width over 5 s (quad in-out), then stay until 8 s.
    send(R"({"mt":202,"SN":2,"l":"score","c":"`u`","vis":1,)"
         R"("sp":"{'mt':1,'at':2,'len':8000,'mlen':5000,'tt':3,'xps':5,'xpe':50,'yps':0,'ype':0}"})");
    // 5 % and 50 % of the 640 px width give 32 and 320.
    const int startX = 32, endX = 320;
    // Left edges seen at each checkpoint, in the order they were seen.
    std::vector<int> lefts;
    // Polls until the red box's left edge falls in [lo, hi], keeping the last grab in r. On
    // success it records that left edge.
    auto seenAt = [&](int lo, int hi) {
        const bool ok = WaitFor([&] {
            r = redOnScreen2();
            return !r.box.isEmpty() && r.box.left() >= lo && r.box.left() <= hi;
        });
        if (ok) lefts.push_back(r.box.left());
        return ok;
    };
    // The window for the start is 20 to 92 px, which allows for the first frames of the move.
    EXPECT_TRUE(seenAt(startX - 12, startX + 60)) << "near the start: " << r.box.left();
    EXPECT_LT(std::abs(r.box.center().y() - label.center().y()), 12) << "on the label's row";
    // A left edge between 132 and 220 px lies clearly between the two ends.
    EXPECT_TRUE(seenAt(startX + 100, endX - 100)) << "on the way: " << r.box.left();
    // The end window is 308 to 332 px, 12 px either side of 320.
    EXPECT_TRUE(seenAt(endX - 12, endX + 12)) << "at the end of the move: " << r.box.left();
    EXPECT_GT(r.grey, 640 * 360 / 2) << "the video plays around the label";
    // The recorded edges only move right, as a move from 5 % to 50 % does.
    EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
    // After the animation the label is back in its own place.
    EXPECT_TRUE(WaitFor([&] { return std::abs((r = redOnScreen2()).box.left() - label.left()) <= 12; }, 15000))
        << r.box.left();

    // Ends the driver so the test does not leave it running on the display.
    send("ZNDX");
    ASSERT_TRUE(driver.waitForFinished(20000));
}

int main(int argc, char** argv) {
    // Without DISPLAY the offscreen platform still lets QApplication start so the tests can skip.
    // With DISPLAY, xcb gives real window grabs.
    qputenv("QT_QPA_PLATFORM", qgetenv("DISPLAY").isEmpty() ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The QApplication must exist before any test runs, because scoreRect's fonts and the screen
    // grabs need it.
    return RUN_ALL_TESTS();
}
