// The real ZindoDisplay on a real X server: type-1 messages open the screen windows where
// ZindoPlayer.ini places them, a type-3 message moves one, and a game whose screens file gives
// a mode-101 geometry cuts a hole through its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <optional>
#include <thread>

#include "driver_x11_support.h"
#include "platform/endpoint.h"

using namespace zindo;
using namespace zindo::testing;

namespace {

// Sends text as a kind-1 copy-data message from the calling thread, waiting up to 10000 ms; no
// endpoint server runs in this test, so nothing here collects the driver's answers.
platform::SendResult send(const QString& text) { return platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, text.toUtf8(), 10000); }

}  // namespace

TEST(DriverScreensX11, TypeOneOpensPlacedWindowsThatMoveAndGetHoles) {
    // main switches to the offscreen platform in this case, so the application still starts and
    // only this test skips.
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    QTemporaryDir home;
    // Set before the driver starts so the child inherits them and reads ZindoPlayer.ini from this
    // temporary home.
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");
    // Screen 0 takes its place from the bare [INFO] section and screen n from [INFO<n>], as the
    // expected rectangles below show.
    WriteFixture(home.path() + "/ZindoPlayer.ini",
              "[INFO]\r\nScreenXPos=0\r\nScreenYPos=0\r\nScreenWidth=320\r\nScreenHeight=200\r\n"
              "[INFO2]\r\nScreenXPos=400\r\nScreenYPos=100\r\nScreenWidth=640\r\nScreenHeight=360\r\n"
              "[INFO5]\r\nScreenXPos=1100\r\nScreenYPos=500\r\nScreenWidth=500\r\nScreenHeight=300\r\n");

    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    ASSERT_TRUE(driver.waitForStarted(10000));
    // Waits for the endpoint itself, since no server listens here for the driver's greeting.
    ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));

    // For each screen, the type-1 message opens its window and the "show" message then makes it
    // viewable.
    for (int sn : {0, 2, 5}) {
        ASSERT_EQ(send(QStringLiteral("{\"mt\":1, \"SN\":%1, \"root\": \"Demo\"}").arg(sn)), platform::SendResult::Delivered);
        ASSERT_EQ(send(QStringLiteral("{\"mt\":23, \"SN\":%1, \"Func\":\"show\"}").arg(sn)), platform::SendResult::Delivered);
    }
    const std::pair<const char*, QRect> placed[] = {{"ZNDSCREEN0", QRect(0, 0, 320, 200)},
                                                     {"ZNDSCREEN2", QRect(400, 100, 640, 360)},
                                                     {"ZNDSCREEN5", QRect(1100, 500, 500, 300)}};
    for (const auto& [title, rect] : placed) {
        std::optional<Listed> l;
        // l is reassigned on every poll, so a failure reports the last geometry seen, or -1 when
        // the window was never listed.
        EXPECT_TRUE(WaitFor([&] { return (l = ListByName(title)) && l->viewable && l->rect == rect; }))
            << title << " at " << (l ? l->rect.x() : -1) << "," << (l ? l->rect.y() : -1) << " " << (l ? l->rect.width() : -1)
            << "x" << (l ? l->rect.height() : -1);
    }

    // Moves and resizes screen 2 to 320 x 240 at (700, 150).
    ASSERT_EQ(send(R"({"mt":3,"SN":2,"x":700,"y":150,"width":320,"height":240,"popup":0})"), platform::SendResult::Delivered);
    std::optional<Listed> moved;
    EXPECT_TRUE(WaitFor([&] { return (moved = ListByName("ZNDSCREEN2")) && moved->rect == QRect(700, 150, 320, 240); }));

    // A game whose screens file cuts a 250 x 150 hole at (125, 75) into screen 5 (500 x 300).
    const QString game = home.path() + "/ZNDVideos/HoleGame";
    // The geometry 25,25,50,50 is taken as percentages of 500 x 300: the origin is (125, 75) and
    // the size is 250 x 150.
    WriteFixture(game + "/screens.znd", "h\r\n5,\"Hole\",,,0,Show,100,\"101,25,25,50,50\"\r\n");
    QWidget backdrop;  // white behind screen 5, so the hole shows white
    backdrop.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    backdrop.setStyleSheet(QStringLiteral("background: white"));
    backdrop.setGeometry(1100, 500, 500, 300);
    backdrop.show();
    // TN names the game folder under ZNDVideos whose screens file supplies the hole.
    ASSERT_EQ(send(R"({"mt":1000, "SN":0, "TN":"HoleGame", "RN":""})"), platform::SendResult::Delivered);
    ASSERT_EQ(send(R"({"mt":23, "SN":5, "Func":"show"})"), platform::SendResult::Delivered);
    auto pixel = ScreenPixel;
    // The hole's centre is (125 + 125, 75 + 75) = (250, 150) on the screen and must show the white
    // backdrop; (20, 20) lies outside the hole and must stay black.
    EXPECT_TRUE(WaitFor([&] { return pixel(1100 + 250, 500 + 150) == qRgb(255, 255, 255) && pixel(1100 + 20, 500 + 20) == qRgb(0, 0, 0); }))
        << "inside the hole " << std::hex << pixel(1100 + 250, 500 + 150) << ", outside " << pixel(1100 + 20, 500 + 20);

    send("ZNDX");
    ASSERT_TRUE(driver.waitForFinished(20000));
    EXPECT_EQ(driver.exitCode(), 0);
}

int main(int argc, char** argv) {
    // An empty DISPLAY overrides this with offscreen, so QApplication never needs an X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qgetenv("DISPLAY").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
