// Screen windows on a real X server (run under Xvfb with QT_QPA_PLATFORM=xcb): windows placed
// from the settings file are seen by an X11 window lister at their rectangles, type 3 moves
// one, and a mode-101 geometry cuts a hole that shows what lies beneath.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <functional>
#include <optional>

#include "common/clock.h"
#include "context/driver_modes.h"
#include "context/screen_table.h"
#include "screen_test_support.h"
#include "screens/screen_factory.h"
#include "screens/screen_window.h"
#include "x11_support.h"

namespace zindo::screens {
namespace {

using testing::EnsureApp;
using testing::TestHome;
using testing::WriteFile;
using testing::WaitFor;
using testing::ListWindow;
using testing::RootTreeLists;

TEST(ScreenWindowsOnX11, PlacedListedMovedAndCut) {
    EnsureApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the xcb platform (Xvfb)";
    WriteFile(TestHome() + "ZindoPlayer.ini",
              "[INFO]\nScreenXPos=0\nScreenYPos=0\nScreenWidth=320\nScreenHeight=200\n"
              "[INFO2]\nScreenXPos=400\nScreenYPos=100\nScreenWidth=640\nScreenHeight=360\n"
              "[INFO5]\nScreenXPos=1100\nScreenYPos=500\nScreenWidth=500\nScreenHeight=300\n");

    // A white backdrop beneath the screens, to see through a hole.
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    QPalette pal = backdrop.palette();
    pal.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(pal);
    backdrop.setAutoFillBackground(true);
    backdrop.setWindowTitle(QStringLiteral("backdrop"));
    backdrop.setGeometry(0, 0, 1920, 1080);
    backdrop.show();
    ASSERT_TRUE(WaitFor([&] { return ListWindow(backdrop.winId()).has_value(); }));

    common::ManualClock clock;
    context::DriverContext ctx{clock};
    for (int n : {0, 2, 5}) {
        context::ScreenWindowApi* w = CreateScreenWindow(n, ctx);
        ctx.screens.set(n, w);
        w->InitRoot(QStringLiteral("Game"));
        w->loadINISettings();
    }
    clock.advance(1000);  // the first-run timer shows screens in state 0

    const std::vector<std::pair<QString, QRect>> expected = {
        {"ZNDSCREEN0", QRect(0, 0, 320, 200)},
        {"ZNDSCREEN2", QRect(400, 100, 640, 360)},
        {"ZNDSCREEN5", QRect(1100, 500, 500, 300)},
    };
    auto idOf = [&ctx](int n) { return dynamic_cast<TVLCForm*>(ctx.screens.at(n))->winId(); };
    auto listedAs = [&](int n, const QString& title, const QRect& rect) {
        return WaitFor([&] {
            const auto l = ListWindow(idOf(n));
            return l && l->title == title && l->rect == rect;
        });
    };
    const int numbers[] = {0, 2, 5};
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [title, rect] = expected[i];
        SCOPED_TRACE(title.toStdString());
        EXPECT_TRUE(listedAs(numbers[i], title, rect));
        EXPECT_TRUE(RootTreeLists(title));
    }

    // No taskbar entry (a transient utility window) and never the input focus.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(idOf(0))});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    const QString props = QString::fromUtf8(xprop.readAllStandardOutput());
    EXPECT_TRUE(props.contains(QStringLiteral("Client accepts input or input focus: False"))) << props.toStdString();
    EXPECT_TRUE(props.contains(QStringLiteral("WM_TRANSIENT_FOR")));
    EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")));

    // Type 3 moves screen 2.
    ctx.screens.at(2)->SetScreenEx(700, 150, 0, 0, 0);
    EXPECT_TRUE(listedAs(2, QStringLiteral("ZNDSCREEN2"), QRect(700, 150, 640, 360)));

    // Mode 101 on screen 5 (500 x 300): a 250 x 150 hole at (125, 75) shows the backdrop.
    ctx.screens.at(5)->CustomScreenSize(QStringLiteral("101,25,25,50,50"));
    // Other tests may share this X server: put the backdrop and the screen on top of them.
    backdrop.raise();
    ctx.screens.at(5)->bringToFront();
    const QPoint inHole(1100 + 125 + 10, 500 + 75 + 10);
    const QPoint onScreen(1100 + 10, 500 + 10);
    const QPoint belowHole(1100 + 125 + 10, 500 + 75 + 150 + 10);
    auto pixel = [](QPoint p) {
        return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    EXPECT_TRUE(WaitFor([&] { return pixel(inHole) == QColor(Qt::white); })) << pixel(inHole).name().toStdString();
    EXPECT_EQ(pixel(onScreen), QColor(Qt::black));
    EXPECT_EQ(pixel(belowHole), QColor(Qt::black));

    for (int n : {0, 2, 5}) {
        context::ScreenWindowApi* w = ctx.screens.at(n);
        ctx.screens.set(n, nullptr);
        FreeScreenWindow(w);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace zindo::screens
