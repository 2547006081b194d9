// Score labels over a playing video through the real ZindoDisplay on an X server of its own: a
// 1080p30 clip on a full-screen software screen with 20 score labels whose texts all change ten
// times a second (as a table's score timer sends them), against the same clip without labels in
// the same run. The CPU of the driver and the X server (and of the compositing manager, where
// one runs) over the same stretch of playback:
//   overlay.scores20.sw.vs_plain   the screen draws the labels into its video (no compositing
//                                  manager)
//   overlay.scores20.own.vs_plain  the labels in the overlay's own translucent window, with
//                                  xcompmgr running (the baseline runs under it too)
// Rounds alternate between plain and labelled runs; the figures are sums over the rounds.
// Prints "BENCH name value unit". SCORES_SECONDS sets the measured stretch (default 8 s).
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>

#include "../support/driver_process.h"
#include "../support/run_for_cpu.h"

using namespace zindo::bench;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kLabels = 20;
constexpr int kUpdate_ms = 100;

struct RunCpu {
    bool ok = false;
    double cpu_s = 0;  // driver + X server (+ compositing manager)
    double driver_s = 0, x_s = 0, compositor_s = 0;  // the same, each apart
    int updates = 0;   // rounds of label changes delivered
    bool ownWindow = false;  // the overlay showed in a window of its own
};

bool MakeClip(const QString& path, int seconds) {
    const std::string d = std::to_string(seconds);
    return RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc2=size=1920x1080:rate=30:duration=" + d, "-c:v", "libx264", "-preset", "veryfast",
                      "-pix_fmt", "yuv420p", path.toStdString()}) >= 0;
}

double CpuOf(pid_t pid) { return pid > 0 ? ProcCpuSeconds(pid) : 0; }

// Whether the display shows a window of that name (the overlay's own window).
bool WindowShown(const XServer& x, const QString& name) {
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    search.setProcessEnvironment(env);
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name});
    return search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty();
}

void AddScoreLabels() {
    SendToDriver(QStringLiteral("{\"mt\":200, \"SN\":2}"));
    for (int i = 0; i < kLabels; ++i)
        SendToDriver(QStringLiteral("{\"mt\":201,\"SN\":2,\"l\":\"score%1\",\"f\":\"DejaVu Sans\",\"sz\":4,"
                                    "\"color\":65535,\"angle\":0,\"xA\":0,\"yA\":0,\"xM\":%2,\"yM\":%3,\"pN\":0,\"Vis\":1}")
                         .arg(i)
                         .arg(5 + (i % 4) * 24)
                         .arg(5 + (i / 4) * 19));
}

void SetScores(int round) {
    for (int i = 0; i < kLabels; ++i)
        SendToDriver(QStringLiteral("{\"mt\":202,\"SN\":2,\"l\":\"score%1\",\"c\":\"%2\",\"vis\":1,\"sp\":\"\"}")
                         .arg(i)
                         .arg((round * 7 + i) * 1130));
}

// One run of the driver playing the clip; labels or not; compositor: the pid of a compositing
// manager already running on the display (its CPU counts), or 0.
RunCpu RunDriver(const XServer& x, const QString& clip, bool labels, pid_t compositor, int seconds) {
    RunCpu r;
    QTemporaryDir home;
    WriteFile(home.path() + "/ZindoPlayer.ini", "[SYSTEM]\r\nZnDVideoDriver=0\r\n[INFO2]\r\nScreenXPos=0\r\n"
                                                "ScreenYPos=0\r\nScreenWidth=1920\r\nScreenHeight=1080\r\n");
    QDir().mkpath(home.path() + "/ZNDVideos/Scores/Clips");
    QFile::link(clip, home.path() + "/ZNDVideos/Scores/Clips/clip.mp4");
    QProcessEnvironment env = zindo::bench::DriverEnvironment(home.path(), x.Display());
    QProcess driver;
    driver.setProcessEnvironment(env);
    driver.setStandardErrorFile(QProcess::nullDevice());
    driver.setStandardOutputFile(QProcess::nullDevice());
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    if (!driver.waitForStarted(10000)) return r;
    for (int i = 0; i < 500 && !zindo::platform::EndpointExists("ZindoDisplayMain"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SendToDriver(QStringLiteral("{\"mt\":1, \"SN\":2, \"root\": \"Scores\"}"));
    SendToDriver(QStringLiteral("{\"mt\":20, \"SN\":2, \"play\":\"Clips\",\"Sort\":0,\"Rest\":0}"));
    SendToDriver(QStringLiteral("{\"mt\":23, \"SN\":2, \"Func\":\"show\"}"));
    if (labels) {
        AddScoreLabels();
        SetScores(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // window mapped, first paints done
    SendToDriver(QStringLiteral("{\"mt\":22, \"SN\":2, \"play\":\"Clips\",\"file\":\"clip.mp4\",\"Vol\":100,\"Force\":1}"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the player is up

    const bool staticLabels = qEnvironmentVariableIntValue("SCORES_STATIC") > 0;
    r.ownWindow = labels && WindowShown(x, QStringLiteral("ZNDOVERLAY2"));
    const pid_t pid = static_cast<pid_t>(driver.processId());
    const double d0 = CpuOf(pid), x0 = CpuOf(x.Pid()), m0 = CpuOf(compositor);
    const auto t0 = SteadyClock::now();
    auto next = t0;
    while (SteadyClock::now() - t0 < std::chrono::seconds(seconds)) {
        next += std::chrono::milliseconds(kUpdate_ms);
        if (labels && !staticLabels) {
            SetScores(r.updates + 1);
            ++r.updates;
        }
        std::this_thread::sleep_until(next);
    }
    r.driver_s = CpuOf(pid) - d0;
    r.x_s = CpuOf(x.Pid()) - x0;
    r.compositor_s = CpuOf(compositor) - m0;
    r.cpu_s = r.driver_s + r.x_s + r.compositor_s;
    r.ok = driver.state() == QProcess::Running && r.driver_s >= 0 && r.x_s >= 0 && r.compositor_s >= 0;
    SendToDriver(QStringLiteral("ZNDX"));
    if (!driver.waitForFinished(10000)) driver.kill();
    driver.waitForFinished(5000);
    return r;
}

// Plain and labelled runs alternating; labelled CPU / plain CPU, -1 when a run failed.
double Ratio(const char* name, const XServer& x, const QString& clip, pid_t compositor, int seconds) {
    double plain = 0, labelled = 0;
    bool ok = true;
    for (int round = 0; round < 2; ++round) {
        const RunCpu p = RunDriver(x, clip, false, compositor, seconds);
        const RunCpu l = RunDriver(x, clip, true, compositor, seconds);
        std::printf("%s round %d: plain %.2f s CPU (driver %.2f, X %.2f, compositor %.2f), labels %.2f s CPU (driver %.2f, "
                    "X %.2f, compositor %.2f; %d label rounds, %s)\n",
                    name, round, p.cpu_s, p.driver_s, p.x_s, p.compositor_s, l.cpu_s, l.driver_s, l.x_s, l.compositor_s,
                    l.updates, l.ownWindow ? "own window" : "drawn by the screen");
        std::fflush(stdout);
        ok = ok && p.ok && l.ok;
        plain += p.cpu_s;
        labelled += l.cpu_s;
    }
    return ok && plain > 0 ? labelled / plain : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("SCORES_SECONDS") > 0 ? qEnvironmentVariableIntValue("SCORES_SECONDS") : 8;
    const QString clip = QCoreApplication::applicationDirPath() + QStringLiteral("/scores_1080p30.mp4");
    if (!QFileInfo::exists(clip) && !MakeClip(clip, seconds + 10)) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    XServer x;
    if (!x.Start()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const double sw = Ratio("sw", x, clip, 0, seconds);
    std::printf("BENCH overlay.scores20.sw.vs_plain %.3f ratio\n", sw);
    std::fflush(stdout);

    QProcess compositor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    compositor.setProcessEnvironment(env);
    compositor.start(QStringLiteral("xcompmgr"), {});
    if (!compositor.waitForStarted(5000)) {
        std::fprintf(stderr, "could not start xcompmgr\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // it owns the compositing selection
    const double own = Ratio("own", x, clip, static_cast<pid_t>(compositor.processId()), seconds);
    std::printf("BENCH overlay.scores20.own.vs_plain %.3f ratio\n", own);
    compositor.terminate();
    compositor.waitForFinished(5000);
    return sw > 0 && own > 0 ? 0 : 1;
}
