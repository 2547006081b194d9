// Helpers for tests that run the real driver on an X server: the X11 window lister's view of
// a window, polling with Qt events handled, writing fixture files, generated clips, starting the
// driver, reading screen pixels.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "../support/wait_for.h"
#include "platform/endpoint.h"

namespace zindo::testing {

struct Listed {
    QRect rect;
    bool viewable = false;
};

// How the X11 window lister sees the window of that title.
inline std::optional<Listed> ListByName(const QString& title) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return std::nullopt;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    auto field = [&](const char* name) {
        const auto m = QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name))).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return Listed{QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")),
                  out.contains(QStringLiteral("IsViewable"))};
}

inline void WriteFixture(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A 4 s 160 x 90 clip of one colour (an ffmpeg colour name).
inline void MakeColourClip(const QString& file, const char* colour) {
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           QStringLiteral("color=c=%1:s=160x90:r=30:d=4").arg(colour), "-c:v", "libx264",
                                           "-pix_fmt", "yuv420p", "-preset", "ultrafast", file}),
              0);
}

// The driver's program folder and runtime folder for this test.
inline void UseDriverHome(const QTemporaryDir& home) {
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");
}

// Starts the real driver and waits for its endpoint.
inline void StartDriver(QProcess& driver) {
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    ASSERT_TRUE(driver.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([] { return zindo::platform::EndpointExists("ZindoDisplayMain"); }));
}

// A game of one screen: screen 2, 640 x 360 at (300, 40), looping a gray clip from its "Loop"
// playlist.
inline void WriteLoopGame(const QString& home, const QString& game) {
    MakeColourClip(game + "/Loop/loop.mp4", "gray");
    WriteFixture(home + "/ZindoPlayer.ini",
                 "[INFO2]\r\nScreenXPos=300\r\nScreenYPos=40\r\nScreenWidth=640\r\nScreenHeight=360\r\n");
    WriteFixture(game + "/screens.znd", "h\r\n2,\"Backglass\",Loop,,0,Show\r\n");
    WriteFixture(game + "/playlists.znd", "h\r\n2,Loop,d,0,0,100,0\r\n");
    WriteFixture(game + "/triggers.znd", "h\r\n");
}

// The pixels of a window as the X screen shows them, or a null image while the lister does not
// see it viewable.
inline QImage GrabListedWindow(const QString& title) {
    const auto l = ListByName(title);
    if (!l || !l->viewable) return QImage();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, l->rect.x(), l->rect.y(), l->rect.width(), l->rect.height())
        .toImage();
}

// The colour of one pixel of the X screen.
inline QRgb ScreenPixel(int x, int y) {
    return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0);
}

}  // namespace zindo::testing
