// zindo-effects-demo VIDEO OUTDIR: plays VIDEO looping on one screen window with the OpenGL
// panel (in this process, on the X display in DISPLAY) and saves a picture of each of the
// panel's full-screen effects over it to OUTDIR as "6-effect-<number>-<name>.png". The screen's
// effect call is the one the custom screen commands use. Exit code 0 when every picture was
// saved, 1 when the screen could not show the video, 64 on a wrong command line.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "common/clock.h"
#include "context/driver_context.h"
#include "screens/screen_window.h"
#include "video/video_panel.h"

namespace {

void RunEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

QImage GrabPanel(const QWidget& panel) {
    const QPoint at = panel.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), panel.width(), panel.height()).toImage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zindo-effects-demo VIDEO OUTDIR\n");
        return 64;
    }
    const QString video = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QString::fromLocal8Bit(argv[2]);
    // A private program folder: one screen on the OpenGL panel and the video in its playlist.
    QTemporaryDir home;
    qputenv("ZINDO_HOME", (home.path() + "/").toUtf8());
    QDir().mkpath(home.path() + "/ZNDVideos/Demo/clips");
    QFile::link(video, home.path() + "/ZNDVideos/Demo/clips/" + QFileInfo(video).fileName());
    QFile ini(home.path() + "/ZindoPlayer.ini");
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write("[INFO]\r\nZnDVideoDriver=1\r\n");
    ini.close();
    if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    // The context deletes the screen window in its table when it goes, on every way out.
    zindo::context::DriverContext ctx(zindo::common::SystemClock());
    zindo::screens::TVLCForm& screen = *new zindo::screens::TVLCForm(ctx);
    ctx.screens.set(0, &screen);
    screen.setScreenNumber(0);
    screen.InitRoot("Demo");
    screen.loadINISettings();
    screen.SetScreenEx(0, 0, 640, 360, 0);
    screen.addPlayList("clips", 0, 0, 100);
    if (!screen.PlayListEx("clips", QFileInfo(video).fileName(), 100, 1, zindo::definitions::paLoop, 0, QString())) return 1;
    RunEventsFor(1500);
    zindo::video::TCustomVideoPanel* panel = screen.OpenGLPanel();
    if (!panel || !panel->Initialized()) {
        std::fprintf(stderr, "zindo-effects-demo: the screen shows no OpenGL panel\n");
        return 1;
    }
    QDir().mkpath(out);
    static const char* const kNames[12] = {"none", "smoke", "explosion", "heat-haze", "film-grain", "fire",
                                           "fireworks", "shake", "lightning", "fireworks2", "dmd", "dmd-old"};
    // Each effect untimed at intensity 0.8, pictured once it has run for a while (the explosion
    // at a bright moment of its pulse).
    static const int kShowMs[12] = {0, 1500, 1800, 800, 800, 1500, 2600, 500, 1300, 1700, 500, 500};
    int saved = 0;
    for (int type = 1; type <= 11; ++type) {
        screen.StartPanelEffect(type, 0.8, 0);
        RunEventsFor(kShowMs[type]);
        const QString file = QStringLiteral("%1/6-effect-%2-%3.png").arg(out).arg(type, 2, 10, QLatin1Char('0')).arg(kNames[type]);
        if (GrabPanel(*panel).save(file)) ++saved;
        std::printf("%s\n", qPrintable(file));
        screen.StopPanelEffects(0);
    }
    return saved == 11 ? 0 : 1;
}
