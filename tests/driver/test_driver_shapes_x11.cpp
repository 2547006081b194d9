// The real ZindoDisplay on an Xvfb of the test's own: a "ZNDSHAPES" play cuts a screen to its
// mask (a window behind shows through), a "ZNDFRAMES" picture shows around a smaller video
// area, a key colour cuts the edges around it away, and the label overlay is drawn into the video without a compositing manager but gets
// a translucent window of its own over the playing video once one (xcompmgr) runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "driver_x11_support.h"
#include "overlay/text_form.h"
#include "platform/compositor.h"
#include "platform/endpoint.h"
#include "../support/desktop_session.h"
#include "../support/label_messages.h"

using namespace zindo;
using namespace zindo::testing;

namespace {

// The display of this binary's own Xvfb (started in main, before the application connects).
std::unique_ptr<PrivateXServer> g_desktop;

void makeClip(const QString& file, const char* colour) {
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           QStringLiteral("color=c=%1:s=160x90:r=30:d=30").arg(colour), "-c:v",
                                           "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast", file}),
              0);
}

void savePicture(const QImage& img, const QString& path, const char* format) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(img.save(path, format));
}

platform::SendResult send(const QString& text) { return platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, text.toUtf8(), 10000); }

bool near(QRgb c, QRgb want) {
    return std::abs(qRed(c) - qRed(want)) < 40 && std::abs(qGreen(c) - qGreen(want)) < 40 &&
           std::abs(qBlue(c) - qBlue(want)) < 40;
}

constexpr QRgb kGreenVideo = 0xFF008000;  // the clip's colour ("green")
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;

// A game with three screens: 2 (labels) at 300,40, 3 (framed, its video in the middle half)
// at 1000,40 and 5 (shaped) at 300,500, each 640 x 360 and playing the green loop.
class DriverShapes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_desktop || g_desktop->display().isEmpty()) GTEST_SKIP() << "no private Xvfb";
        ASSERT_TRUE(home_.isValid());
        qputenv("ZINDO_HOME", home_.path().toLocal8Bit());
        qputenv("ZINDO_RUNTIME_DIR", home_.path().toLocal8Bit() + "/rt");
        const QString game = home_.path() + "/ZNDVideos/ShapeGame";
        makeClip(game + "/Loop/loop.mp4", "green");
        QImage mask(64, 36, QImage::Format_RGB32);  // magenta all round a white middle half
        mask.fill(QColor(255, 0, 255));
        QPainter(&mask).fillRect(16, 9, 32, 18, Qt::white);
        savePicture(mask, game + "/ZNDSHAPES/mask.bmp", "BMP");
        QImage frame(64, 36, QImage::Format_RGB32);
        frame.fill(Qt::red);
        savePicture(frame, game + "/ZNDFRAMES/frame.png", "PNG");
        WriteFixture(home_.path() + "/ZindoPlayer.ini",
                     "[INFO2]\r\nScreenXPos=300\r\nScreenYPos=40\r\nScreenWidth=640\r\nScreenHeight=360\r\n"
                     "[INFO3]\r\nScreenXPos=1000\r\nScreenYPos=40\r\nScreenWidth=640\r\nScreenHeight=360\r\n"
                     "[INFO5]\r\nScreenXPos=300\r\nScreenYPos=500\r\nScreenWidth=640\r\nScreenHeight=360\r\n");
        WriteFixture(game + "/screens.znd",
                     "h\r\n2,\"Labels\",Loop,,0,Show\r\n3,\"Framed\",Loop,,0,Show,100,\"99,25,25,50,50\"\r\n"
                     "5,\"Shaped\",Loop,,0,Show\r\n");
        WriteFixture(game + "/playlists.znd",
                     "h\r\n2,Loop,d,0,0,100,0\r\n3,Loop,d,0,0,100,0\r\n3,ZNDFRAMES,d,0,0,100,0\r\n"
                     "5,Loop,d,0,0,100,0\r\n5,ZNDSHAPES,d,0,0,100,0\r\n");
        WriteFixture(game + "/triggers.znd", "h\r\n");
    }
    void TearDown() override {
        if (driver_.state() != QProcess::NotRunning) {
            send("ZNDX");
            if (!driver_.waitForFinished(20000)) driver_.kill();
        }
        EndProcess(compositor_);
    }
    void startGame() {
        driver_.setProcessChannelMode(QProcess::ForwardedChannels);
        driver_.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
        ASSERT_TRUE(driver_.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));
        ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"Some Table", "RN":"ShapeGame"})"), platform::SendResult::Delivered);
        for (int sn : {2, 3, 5})
            ASSERT_TRUE(WaitFor([&] { return near(ScreenPixel(screenRect(sn).center().x(), screenRect(sn).center().y()), kGreenVideo); }))
                << "video on screen " << sn;
    }
    static QRect screenRect(int sn) {
        return sn == 2 ? QRect(300, 40, 640, 360) : sn == 3 ? QRect(1000, 40, 640, 360) : QRect(300, 500, 640, 360);
    }
    // Label pixels (red) inside the score label's rectangle on screen 2, and video pixels
    // (green) outside it.
    struct LabelGrab {
        int redInside = 0;
        int greenOutside = 0;
    };
    static LabelGrab grabLabels() {
        zindo::overlay::TtextForm form(QDir::tempPath());
        form.cFrameInit(640, 360, false);
        form.AddLabel("score", "DejaVu Sans", 15, 255, 0, 1, 1, 0, 0, 0, 1);
        form.SetLabel("score", "SCORE 1000", 1, QString());
        const zindo::overlay::TFontObject* l = form.FindFontObject("score");
        const QRect label(l->drawX, l->DrawY, l->drawWidth, l->drawHeight);
        const QRect r = screenRect(2);
        const QImage img = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
        LabelGrab g;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (label.contains(x, y))
                    g.redInside += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
                else
                    g.greenOutside += near(p, kGreenVideo);
            }
        return g;
    }
    void putLabels() {
        send(R"({"mt":200, "SN":2})");
        send(kScoreLabelMsg);
        send(kScoreTextMsg);
    }

    // A white window behind the screens (made before the driver's windows, so they lie above
    // it); null when it does not show.
    static std::unique_ptr<QWidget> showWhiteBackdrop() {
        auto backdrop = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        backdrop->setStyleSheet(QStringLiteral("background: white"));
        backdrop->setGeometry(0, 0, 1920, 1080);
        backdrop->show();
        if (!WaitFor([] { return ScreenPixel(10, 1000) == kWhite; })) return nullptr;
        return backdrop;
    }

    QTemporaryDir home_;
    QProcess driver_;
    QProcess compositor_;
};

TEST_F(DriverShapes, ShapeMaskCutsTheScreenAndAFrameShowsAroundTheVideo) {
    const std::unique_ptr<QWidget> backdrop = showWhiteBackdrop();
    ASSERT_TRUE(backdrop);
    startGame();
    if (HasFatalFailure()) return;

    const QRect shaped = screenRect(5);
    const QPoint corner = shaped.topLeft() + QPoint(20, 20), middle = shaped.center();
    EXPECT_TRUE(near(ScreenPixel(corner.x(), corner.y()), kGreenVideo)) << "before the mask";
    ASSERT_EQ(send(R"({"mt":22, "SN":5, "play":"ZNDSHAPES","file":"mask.bmp","Vol":100,"Force":5})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(corner.x(), corner.y()) == kWhite; }))
        << "the backdrop through the cut corner: " << std::hex << ScreenPixel(corner.x(), corner.y());
    EXPECT_TRUE(WaitFor([&] { return near(ScreenPixel(middle.x(), middle.y()), kGreenVideo); }))
        << "the video inside the shape: " << std::hex << ScreenPixel(middle.x(), middle.y());

    const QRect framed = screenRect(3);
    ASSERT_EQ(send(R"({"mt":22, "SN":3, "play":"ZNDFRAMES","file":"frame.png","Vol":100,"Force":5})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return near(ScreenPixel(framed.x() + 20, framed.y() + 20), kRed); }))
        << "the frame around the video: " << std::hex << ScreenPixel(framed.x() + 20, framed.y() + 20);
    EXPECT_TRUE(near(ScreenPixel(framed.center().x(), framed.center().y()), kGreenVideo));
}

// FN 19's key colour is the window's background too: the edges around the framed screen's
// smaller video area are painted in it and cut away with it, so the window behind shows there,
// while the video stays.
TEST_F(DriverShapes, KeyColourIsTheBackgroundAroundASmallerVideo) {
    const std::unique_ptr<QWidget> backdrop = showWhiteBackdrop();
    ASSERT_TRUE(backdrop);
    startGame();
    if (HasFatalFailure()) return;
    const QRect framed = screenRect(3);
    const QPoint edge = framed.topLeft() + QPoint(20, 20), middle = framed.center();
    EXPECT_EQ(ScreenPixel(edge.x(), edge.y()), 0xFF000000) << "black edges before";
    // The key colour red (0x00BBGGRR): no pixel of the green video has it.
    ASSERT_EQ(send(R"({"mt":301, "SN":3, "FN":19, "TM":1, "TC":255})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(edge.x(), edge.y()) == kWhite; }))
        << "the backdrop through the edges: " << std::hex << ScreenPixel(edge.x(), edge.y());
    EXPECT_TRUE(WaitFor([&] { return near(ScreenPixel(middle.x(), middle.y()), kGreenVideo); }))
        << "the video stays: " << std::hex << ScreenPixel(middle.x(), middle.y());
}

TEST_F(DriverShapes, LabelOverlayIsDrawnIntoTheVideoWithoutACompositor) {
    ASSERT_FALSE(zindo::platform::CompositorRunning());
    startGame();
    if (HasFatalFailure()) return;
    putLabels();
    LabelGrab g;
    EXPECT_TRUE(WaitFor([&] { return (g = grabLabels()).redInside > 300; })) << g.redInside;
    EXPECT_GT(g.greenOutside, 640 * 360 / 2);
    const auto overlay = ListByName("ZNDOVERLAY2");
    EXPECT_FALSE(overlay && overlay->viewable) << "hooking: no overlay window of its own";
}

TEST_F(DriverShapes, LabelOverlayHasItsOwnTranslucentWindowWithACompositor) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_desktop->display());
    compositor_.setProcessEnvironment(env);
    EndWithTest(compositor_);
    compositor_.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor_.waitForStarted(5000)) << "xcompmgr";
    ASSERT_TRUE(WaitFor([] { return zindo::platform::CompositorRunning(); }));
    startGame();
    if (HasFatalFailure()) return;
    putLabels();
    std::optional<Listed> overlay;
    EXPECT_TRUE(WaitFor([&] { return (overlay = ListByName("ZNDOVERLAY2")) && overlay->viewable; }));
    if (overlay) {
        EXPECT_EQ(overlay->rect, screenRect(2));
    }
    LabelGrab g;
    EXPECT_TRUE(WaitFor([&] { return (g = grabLabels()).redInside > 300; })) << g.redInside;
    EXPECT_GT(g.greenOutside, 640 * 360 / 2) << "the video shows through the overlay around the label";

    // Only the changed part of the overlay window is painted again: a shorter text leaves no
    // red where the longer one was, a hidden label none at all.
    const QRect r = screenRect(2);
    const auto countRed = [&](const QRect& area, bool inside) {
        const QImage img = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                red += area.contains(x, y) == inside && qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        return red;
    };
    const auto redOutside = [&](const QRect& keep) { return countRed(keep, false); };
    const QRect middle(r.width() / 2 - 40, 0, 80, r.height());  // where a centred "1" lies
    ASSERT_EQ(send(R"({"mt":202,"SN":2,"l":"score","c":"1","vis":1,"sp":""})"), platform::SendResult::Delivered);
    int stale = 0;
    EXPECT_TRUE(WaitFor([&] { return (stale = redOutside(middle)) == 0; })) << stale << " red pixels left of the old text";
    ASSERT_EQ(send(R"({"mt":202,"SN":2,"l":"score","c":"1","vis":0,"sp":""})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return (stale = redOutside(QRect())) == 0; })) << stale << " red pixels of the hidden label";
    ASSERT_EQ(send(kScoreTextMsg), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return (g = grabLabels()).redInside > 300; })) << "shown again: " << g.redInside;
    // A label in a part of the window no label covered before shows there too.
    ASSERT_EQ(send(R"({"mt":201,"SN":2,"l":"corner","f":"DejaVu Sans","sz":15,"color":255,"angle":0,"xA":0,"yA":0,)"
                   R"("xM":0,"yM":0,"pN":0,"Vis":1})"),
              platform::SendResult::Delivered);
    ASSERT_EQ(send(R"({"mt":202,"SN":2,"l":"corner","c":"88","vis":1,"sp":""})"), platform::SendResult::Delivered);
    const QRect corner(0, 0, 160, 90);
    EXPECT_TRUE(WaitFor([&] { return countRed(corner, true) > 300; })) << countRed(corner, true) << " red pixels in the corner";

    // The overlay window follows its screen.
    ASSERT_EQ(send(R"({"mt":3,"SN":2,"x":360,"y":60,"width":640,"height":360,"popup":0})"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return (overlay = ListByName("ZNDOVERLAY2")) && overlay->rect == QRect(360, 60, 640, 360); }));
}

}  // namespace

int main(int argc, char** argv) {
    // Not every machine has an Xvfb; without one the tests skip.
    if (MissingPrograms({"Xvfb", "xwininfo"}).isEmpty()) {
        g_desktop = std::make_unique<PrivateXServer>();
        if (!g_desktop->display().isEmpty()) {
            qputenv("DISPLAY", g_desktop->display().toLocal8Bit());
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }
    if (!g_desktop || g_desktop->display().isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    g_desktop.reset();
    return rc;
}
