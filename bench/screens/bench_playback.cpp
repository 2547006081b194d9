// bench_playback: screen playback with the real player under an X server (started through
// xvfb-run when there is no display).
//  - three screens playing 1280 x 720 30 fps H.264 files at once for 20 s in software drawing:
//    frames dropped, process CPU against three "ffmpeg -f null" decodes of the same files
//    measured in the same run, peak resident memory;
//  - latency from a type-22 command handed to the driver's dispatcher to the first picture of
//    the new file painted on the screen, over 50 plays (p50, p99).
// Prints "BENCH <name> <value> <unit>" lines.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/clock.h"
#include "context/driver_context.h"
#include "context/screen_table.h"
#include "driver/dispatcher.h"
#include "game/game_init.h"
#include "screens/screen_window.h"
#include "../../tests/support/null_services.h"
#include "../../tests/support/run_ffmpeg.h"

namespace {

using namespace zindo;
using namespace zindo::screens;

using zindo::testing::RunFfmpeg;

// Adds user and system time, summing the microsecond parts of both before dividing: 600000 +
// 700000 µs gives 1.3 s. With RUSAGE_CHILDREN, getrusage counts only children that have ended and
// been waited for, so readings are taken as differences around whole ffmpeg runs.
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads the VmHWM line of /proc/self/status, which is given in kB, so "VmHWM:   204800 kB" yields
// 200 MB. Returns 0 when the file cannot be read or has no such line.
double PeakRssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Waits by running a nested event loop rather than sleeping, so players, timers and painting keep
// working during the wait.
void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns as soon as cond holds after a round of event processing. cond is tested once more after
// limit_ms, so a state reached during the last round still counts.
bool WaitUntil(const std::function<bool()>& cond, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        if (cond()) return true;
    }
    return cond();
}

void Print(const QByteArray& name, double value, const char* unit) {
    std::printf("BENCH %s %.3f %s\n", name.constData(), value, unit);
    std::fflush(stdout);
}

// The driver side of the measured screens.
context::DriverContext& Context() {
    // A function-local static, built with the system clock on the first call. Every screen, the
    // dispatcher and the game in Latency share this one context.
    static context::DriverContext ctx(common::SystemClock());
    return ctx;
}

// The form is registered in the context's screen table under n. Callers must set that entry back
// to nullptr before the form is destroyed, as ThreeScreens and Latency do after destroyPlayer.
std::unique_ptr<TVLCForm> MakeScreen(int n, QRect where, const QStringList& lists) {
    auto f = std::make_unique<TVLCForm>(Context());
    // The number is set before settings are loaded, and main's settings file gives screen 5 a
    // section of its own.
    f->setScreenNumber(n);
    f->InitRoot(QStringLiteral("Game"));
    f->loadINISettings();
    f->SetScreenEx(where.x(), where.y(), where.width(), where.height(), 0);
    // Each name is a folder under the game folder, for example "s0" for the first clip in
    // ThreeScreens.
    for (const QString& l : lists) f->addPlayList(l, 0, 0, 100);
    Context().screens.set(n, f.get());
    return f;
}

// Builds three 20 s clips tinted to different hues, so each screen shows a different picture. If
// any encode fails, it prints to stderr and returns with no BENCH lines.
void ThreeScreens(const QString& game) {
    const char* hues[] = {"0", "120", "240"};
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString file = game + QStringLiteral("s%1/clip.mp4").arg(i);
        QDir().mkpath(game + QStringLiteral("s%1").arg(i));
        if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=20", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=20", "-vf", QStringLiteral("hue=h=%1").arg(hues[i]), "-c:v",
                        "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file})) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(file));
            return;
        }
        files << file;
    }
    // Baselines: the same three files decoded by ffmpeg to nothing, and decoded and converted
    // to the 32-bit pictures software drawing needs.
    double child0 = CpuSeconds(RUSAGE_CHILDREN);
    for (const QString& f : files) RunFfmpeg({"-i", f, "-f", "null", "-"});
    const double ffmpegCpu = CpuSeconds(RUSAGE_CHILDREN) - child0;
    child0 = CpuSeconds(RUSAGE_CHILDREN);
    for (const QString& f : files) RunFfmpeg({"-i", f, "-pix_fmt", "bgra", "-f", "null", "-"});
    const double ffmpegBgraCpu = CpuSeconds(RUSAGE_CHILDREN) - child0;

    std::vector<std::unique_ptr<TVLCForm>> screens;
    // The screens tile the top row at x = 0, 640 and 1280, each 640 x 360.
    for (int i = 0; i < 3; ++i)
        screens.push_back(MakeScreen(i, QRect(i * 640, 0, 640, 360), {QStringLiteral("s%1").arg(i)}));
    // Own CPU is counted from just before the plays start, so clip making and screen setup are
    // excluded.
    const double self0 = CpuSeconds(RUSAGE_SELF);
    for (int i = 0; i < 3; ++i)
        screens[i]->PlayListEx(QStringLiteral("s%1").arg(i), QStringLiteral("clip.mp4"), 100, 1, definitions::paNormal, 0, QString());
    // 20 s of clip plus 0.5 s for start-up.
    RunEventsFor(20500);
    const double playCpu = CpuSeconds(RUSAGE_SELF) - self0;
    int dropped = 0;
    uint64_t painted = 0;
    for (auto& s : screens) {
        if (s->Player()) dropped += s->Player()->DroppedFrames();
        painted += s->framesPainted();
    }
    Print("screens3.dropped", dropped, "frames");
    Print("screens3.painted", static_cast<double>(painted), "frames");
    // Each 20 s clip at 30 fps has 600 frames, so 1800 paints is a share of 1.0.
    Print("screens3.painted_share", static_cast<double>(painted) / (3 * 600), "ratio");
    Print("screens3.cpu_s", playCpu, "s");
    Print("screens3.ffmpeg_cpu_s", ffmpegCpu, "s");
    // A zero baseline prints 0 instead of dividing by zero.
    Print("screens3.cpu_vs_ffmpeg", ffmpegCpu > 0 ? playCpu / ffmpegCpu : 0, "ratio");
    Print("screens3.cpu_vs_ffmpeg_bgra", ffmpegBgraCpu > 0 ? playCpu / ffmpegBgraCpu : 0, "ratio");
    Print("screens3.rss_mb", PeakRssMb(), "MB");
    // Players are torn down before the table entries are cleared and before the vector frees the
    // forms.
    for (auto& s : screens) s->destroyPlayer();
    for (int n = 0; n < 3; ++n) Context().screens.set(n, nullptr);
}

// Makes two 5 s clips of solid red and solid lime, so every switch between them changes the
// painted picture. Returns false if either encode fails.
bool MakeLatencyClips(const QString& game) {
    const char* colours[] = {"red", "lime"};
    for (int i = 0; i < 2; ++i) {
        QDir().mkpath(game + QStringLiteral("lat%1").arg(i));
        if (!RunFfmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=1280x720:r=30:d=5").arg(colours[i]), "-c:v",
                        "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                        game + QStringLiteral("lat%1/clip.mp4").arg(i)}))
            return false;
    }
    return true;
}

// Screen 4 draws in software, screen 5 through the OpenGL panel (see the settings file).
void Latency(int n, const char* prefix) {
    // Both playlists sit on one screen, so each command switches folders on the same form.
    auto screen = MakeScreen(n, QRect(0, 400, 640, 360), {QStringLiteral("lat0"), QStringLiteral("lat1")});
    zindo::testing::NullServices services;
    game::GameInit game(Context(), services);
    driver::CommandDispatcher dispatcher(Context(), services, game);
    std::vector<double> ms;
    // 51 plays: the first is dropped, leaving up to 50 samples.
    for (int i = 0; i < 51; ++i) {
        const QString text =
            QStringLiteral(R"({"mt":22,"SN":%1,"play":"lat%2","file":"clip.mp4","Vol":100,"Force":1})").arg(n).arg(i % 2);
        // The paint count is taken before dispatch, so only a paint after the command ends the
        // wait.
        const uint64_t before = screen->framesPainted();
        QElapsedTimer t;
        t.start();
        dispatcher.ProcessJSONMsg(text, false);
        // A play with no new paint within 3 s is left out of the samples rather than counted as
        // 3000 ms.
        const bool shown = WaitUntil([&] { return screen->FrameState().hasFrame && screen->framesPainted() > before; }, 3000);
        const double took = t.nsecsElapsed() / 1e6;
        if (i > 0 && shown) ms.push_back(took);  // the first play also warms the decoder libraries
        // Pauses between plays so the new file is running before the next command.
        RunEventsFor(150);
    }
    screen->destroyPlayer();
    Context().screens.set(n, nullptr);
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::fprintf(stderr, "%s slowest:", prefix);
    for (size_t i = ms.size() > 5 ? ms.size() - 5 : 0; i < ms.size(); ++i) std::fprintf(stderr, " %.1f", ms[i]);
    std::fprintf(stderr, "\n");
    const QByteArray p(prefix);
    // With 50 samples, p50 is ms[25].
    Print(p + ".p50_ms", ms[ms.size() / 2], "ms");
    // With 50 samples, 50 * 0.99 truncates to 49, the last index, so p99 is the slowest play. min
    // keeps the index in range for any count.
    Print(p + ".p99_ms", ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.99))], "ms");
    Print(p + ".count", static_cast<double>(ms.size()), "plays");
}

}  // namespace

int main(int argc, char** argv) {
    // ZINDO_BENCH_XVFB is set before exec and is inherited by the relaunched copy, so that copy
    // does not relaunch again even without DISPLAY.
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("ZINDO_BENCH_XVFB")) {
        qputenv("ZINDO_BENCH_XVFB", "1");
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1920x1080x24")};
        // argv[0] is passed on, so xvfb-run runs this same program with the same arguments.
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        // execvp returns only when it fails.
        execvp("xvfb-run", args.data());
        std::fprintf(stderr, "bench_playback: no display and no xvfb-run\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    // The temporary home, with its settings and clips, is removed when home goes out of scope at
    // the end of main.
    QTemporaryDir home;
    qputenv("ZINDO_HOME", (home.path() + QStringLiteral("/")).toUtf8());
    // Software drawing on every screen: this machine renders OpenGL on the CPU.
    QFile ini(home.path() + QStringLiteral("/ZindoPlayer.ini"));
    // Written before QApplication exists and before any screen loads settings, so every screen
    // reads it.
    if (ini.open(QIODevice::WriteOnly)) ini.write("[SYSTEM]\nZnDVideoDriver=0\n[INFO5]\nZnDVideoDriver=1\n");
    ini.close();
    QApplication app(argc, argv);
    const QString game = home.path() + QStringLiteral("/ZNDVideos/Game/");
    // ZINDO_BENCH_LATENCY_ONLY skips the 20 s three-screen run.
    if (!qEnvironmentVariableIsSet("ZINDO_BENCH_LATENCY_ONLY")) ThreeScreens(game);
    if (MakeLatencyClips(game)) {
        Latency(4, "play.latency");
        Latency(5, "play.latency.opengl");
    }
    return 0;
}
