// Label property texts through the real driver on an X server: a type-202 command whose special
// text recolours and moves a label over screen 2's playing video, as grabs of the window show.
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

// The special text used for the move. The test expects the label blue afterwards, at the place the
// model gives for this text.
constexpr const char* kMoveSpecial = "{'mt':2,'color':16711680,'xalign':0,'yalign':0,'xpos':5,'ypos':60}";

// Where the overlay lays the score label out on a 640 x 360 screen, before and after the
// special (the same model the driver runs, in this process with the same fonts).
QRect scoreRect(const QString& special) {
    // Passing the special to SetLabel lets the same layout code give the place both before and
    // after the move.
    zindo::overlay::TtextForm form(QDir::tempPath());
    form.cFrameInit(640, 360, false);
    form.AddLabel("score", "DejaVu Sans", 15, 255, 0, 1, 1, 0, 0, 0, 1);
    form.SetLabel("score", "SCORE 1000", 1, special);
    const zindo::overlay::TFontObject* l = form.FindFontObject("score");
    return QRect(l->drawX, l->DrawY, l->drawWidth, l->drawHeight);
}

// Counts from one grab of screen 2. Zeros mean the window was not viewable.
struct Counted {
    int redAnywhere = 0;
    int blueInside = 0;
    int blueOutside = 0;
};

// Red and blue pixels of screen 2's window, blue ones inside and outside the rectangle.
Counted grabScreen2(const QRect& rect) {
    Counted c;
    const auto l = ListByName("ZNDSCREEN2");
    if (!l || !l->viewable) return c;
    const QImage img = QGuiApplication::primaryScreen()
                           ->grabWindow(0, l->rect.x(), l->rect.y(), l->rect.width(), l->rect.height())
                           .toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Red is counted over the whole window, so any label left at the old place counts.
            c.redAnywhere += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
            const bool blue = qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80;
            (rect.contains(x, y) ? c.blueInside : c.blueOutside) += blue;
        }
    return c;
}

platform::SendResult send(const QString& text) { return platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, text.toUtf8(), 10000); }

}  // namespace

TEST(DriverLabelsX11, APropertyTextRecoloursAndMovesALabelOnScreen) {
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    QTemporaryDir home;
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");
    const QString game = home.path() + "/ZNDVideos/PropsGame";
    // ffmpeg writes into Loop, so the folder is made first.
    QDir().mkpath(game + "/Loop");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=160x90:r=30:d=4",
                                           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast",
                                           game + "/Loop/loop.mp4"}),
              0);
    WriteFixture(home.path() + "/ZindoPlayer.ini",
                 "[INFO2]\r\nScreenXPos=300\r\nScreenYPos=40\r\nScreenWidth=640\r\nScreenHeight=360\r\n");
    WriteFixture(game + "/screens.znd", "h\r\n2,\"Backglass\",Loop,,0,Show\r\n");
    WriteFixture(game + "/playlists.znd", "h\r\n2,Loop,d,0,0,100,0\r\n");
    WriteFixture(game + "/triggers.znd", "h\r\n");

    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    ASSERT_TRUE(driver.waitForStarted(10000));
    // The test sends nothing until the driver's endpoint exists.
    ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"PropsGame"})"), platform::SendResult::Delivered);

    const QRect before = scoreRect(QString());
    const QRect after = scoreRect(QString::fromLatin1(kMoveSpecial));
    ASSERT_TRUE(QRect(0, 0, 640, 360).contains(after));
    // Without overlap, blue inside "after" can only come from the moved label.
    ASSERT_FALSE(before.intersects(after)) << "the special moves the label clear of where it was";
    send(R"({"mt":200, "SN":2})");
    send(kScoreLabelMsg);
    send(kScoreTextMsg);
    Counted c;
    // Only redAnywhere matters here. The rectangle passed in just sorts blue pixels, and there are
    // none yet.
    EXPECT_TRUE(WaitFor([&] { return (c = grabScreen2(after)).redAnywhere > 300; })) << "the red label shows first";

    // The special uses single quotes, so it can sit inside the double-quoted "sp" string of the
    // JSON.
    QString move = QString::fromLatin1(R"({"mt":202,"SN":2,"l":"score","c":"SCORE 1000","vis":1,"sp":"%1"})")
                       .arg(QString::fromLatin1(kMoveSpecial));
    ASSERT_EQ(send(move), platform::SendResult::Delivered);
    // Blue at the new place together with almost no red shows that both the recolouring and the
    // move took effect.
    EXPECT_TRUE(WaitFor([&] { return (c = grabScreen2(after)).blueInside > 300 && c.redAnywhere < 5; }))
        << "blue inside: " << c.blueInside << ", red: " << c.redAnywhere;
    EXPECT_LT(c.blueOutside, 5) << "nothing blue outside the new place";

    // Ends the driver and waits for it, so the test leaves no process behind.
    send("ZNDX");
    ASSERT_TRUE(driver.waitForFinished(20000));
}

int main(int argc, char** argv) {
    // Offscreen lets QApplication start without an X server, so the test can skip. xcb is needed
    // for real grabs.
    qputenv("QT_QPA_PLATFORM", qgetenv("DISPLAY").isEmpty() ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
