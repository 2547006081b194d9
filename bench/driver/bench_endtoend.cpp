// The whole path from a play command to pixels on an X server: the real ZindoDisplay on an Xvfb
// of its own, screens placed by a settings file, generated clips played through type-22
// commands. For each case: the CPU seconds of the driver and the X server's CPU over the clip,
// against the CPU of `ffmpeg -f null` decoding the same files in the same run; frames dropped
// as the player counts them (its "Video Ended" trace line); the CPU of three open screens with
// nothing playing; and the longest gap between passes of a looping clip (from the screens'
// "Frame shown" trace lines), also against the 99th percentile of the intervals between its
// frames within a pass.
// Prints "BENCH name value unit". E2E_ONLY=<case name part> runs only matching cases;
// E2E_DRIVER=<program> runs another build of the driver (a before/after comparison); E2E_KEEP=1
// keeps each case's home folder and driver trace.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/endpoint.h"
#include "../support/driver_process.h"
#include "../support/run_for_cpu.h"

using namespace zindo;
using Clock = std::chrono::steady_clock;

namespace {

void Bench(const std::string& name, double value, const char* unit) {
    std::printf("BENCH %s %.3f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

// CPU seconds of a process's living threads to the nanosecond (the scheduler's own count): an
// idle driver's few milliseconds a second are lost in the 10 ms ticks of /proc/<pid>/stat.
// Threads that have ended are not counted, so this is for a process whose threads stay.
double ThreadsCpuSeconds(pid_t pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ns = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly)) ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e9;
}

using zindo::bench::ProcCpuSeconds;
using zindo::bench::RunForCpu;
using zindo::bench::WriteFile;
using zindo::bench::XServer;
using zindo::bench::SendToDriver;

bool MakeClip(const QString& path, const char* size, int seconds) {
    if (QFileInfo::exists(path)) return true;
    std::fprintf(stderr, "making %s\n", qPrintable(path));
    const std::string d = std::to_string(seconds);
    return RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      std::string("testsrc2=size=") + size + ":rate=30:duration=" + d, "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=48000:duration=" + d, "-ac", "2", "-c:v", "libx264", "-preset",
                      "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path.toStdString()}) >= 0;
}

struct Screen {
    int sn;
    int x, y, w, h;
};

struct Case {
    std::string name;
    int driver;  // 0 software, 1 OpenGL
    std::vector<Screen> screens;
    QString clip;     // file name in the clip folder; empty: nothing plays
    int passes = 1;   // >1: the clip loops (play type 1) for that many passes
};

struct CaseResult {
    bool ok = false;
    double driver_cpu_s = 0;
    double x_cpu_s = 0;
    double wall_s = 0;
    int dropped = 0;
    double max_gap_ms = 0;
    double frame_p99_ms = 0;
};

// Trace lines of the driver: "NNNNN  text" with the millisecond stamp modulo 100000.
struct TraceLine {
    int stamp_ms;
    QString text;
};

std::vector<TraceLine> ReadTrace(const QString& path) {
    std::vector<TraceLine> lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(raw);
        if (l.size() < 8 || !l[0].isDigit()) continue;
        bool ok = false;
        const int stamp = l.left(5).toInt(&ok);
        if (ok) lines.push_back({stamp, l.mid(7)});
    }
    return lines;
}

int CountEnded(const std::vector<TraceLine>& lines, int* dropped) {
    static const QRegularExpression re(QStringLiteral("Video Ended .*dropped (\\d+)"));
    int n = 0;
    for (const TraceLine& l : lines) {
        const auto m = re.match(l.text);
        if (!m.hasMatch()) continue;
        ++n;
        if (dropped) *dropped += m.captured(1).toInt();
    }
    return n;
}

// Longest time between the last frame of one pass and the first frame of the next.
// The intervals between frames shown of a looping clip: at its restarts (a frame counter
// lower than the one before), the worst of the first passes - 1; and within its passes, the
// 99th percentile, the baseline a restart is measured against (the same screen, the same run).
struct LoopIntervals {
    double max_gap_ms = 0;
    double frame_p99_ms = 0;
};

LoopIntervals MeasureLoop(const std::vector<TraceLine>& lines, int passes) {
    static const QRegularExpression re(QStringLiteral("Frame shown (\\d+)"));
    int last = -1, lastStamp = 0, boundaries = 0;
    LoopIntervals r;
    std::vector<double> within;
    for (const TraceLine& l : lines) {
        const auto m = re.match(l.text);
        if (!m.hasMatch()) continue;
        const int counter = m.captured(1).toInt();
        const int gap = (l.stamp_ms - lastStamp + 100000) % 100000;
        if (last >= 0 && counter < last && boundaries < passes - 1) {
            r.max_gap_ms = std::max(r.max_gap_ms, static_cast<double>(gap));
            ++boundaries;
        } else if (last >= 0 && counter > last) {
            within.push_back(gap);
        }
        last = counter;
        lastStamp = l.stamp_ms;
    }
    if (!within.empty()) {
        std::sort(within.begin(), within.end());
        r.frame_p99_ms = within[std::min(within.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(within.size())))];
    }
    return r;
}

CaseResult RunCase(const Case& c, const XServer& x, const QString& clipDir) {
    CaseResult r;
    QTemporaryDir home;
    QByteArray ini = "[SYSTEM]\r\nZnDVideoDriver=" + QByteArray::number(c.driver) + "\r\n";
    for (const Screen& s : c.screens) {
        ini += "[INFO" + (s.sn ? QByteArray::number(s.sn) : QByteArray()) + "]\r\n";
        ini += "ScreenXPos=" + QByteArray::number(s.x) + "\r\nScreenYPos=" + QByteArray::number(s.y) + "\r\n";
        ini += "ScreenWidth=" + QByteArray::number(s.w) + "\r\nScreenHeight=" + QByteArray::number(s.h) + "\r\n";
    }
    WriteFile(home.path() + "/ZindoPlayer.ini", ini);
    WriteFile(home.path() + "/SendDebugMsgs.txt", "");
    QDir().mkpath(home.path() + "/ZNDVideos/E2E/Clips");
    if (!c.clip.isEmpty()) QFile::link(clipDir + "/" + c.clip, home.path() + "/ZNDVideos/E2E/Clips/" + c.clip);
    QProcessEnvironment env = zindo::bench::DriverEnvironment(home.path(), x.Display());
    const QString trace = home.path() + "/trace.txt";
    QProcess driver;
    driver.setProcessEnvironment(env);
    driver.setStandardErrorFile(trace);
    driver.setStandardOutputFile(QProcess::nullDevice());
    driver.start(qEnvironmentVariable("E2E_DRIVER", QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay")), {});
    if (!driver.waitForStarted(10000)) return r;
    for (int i = 0; i < 500 && !platform::EndpointExists("ZindoDisplayMain"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const Screen& s : c.screens) {
        SendToDriver(QStringLiteral("{\"mt\":1, \"SN\":%1, \"root\": \"E2E\"}").arg(s.sn));
        SendToDriver(QStringLiteral("{\"mt\":20, \"SN\":%1, \"play\":\"Clips\",\"Sort\":0,\"Rest\":0}").arg(s.sn));
        SendToDriver(QStringLiteral("{\"mt\":23, \"SN\":%1, \"Func\":\"show\"}").arg(s.sn));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // windows mapped, first paints done

    const pid_t pid = static_cast<pid_t>(driver.processId());
    // Nothing playing: the driver's threads stay, and its CPU is too little for tick counts.
    const auto cpu = c.clip.isEmpty() ? ThreadsCpuSeconds : ProcCpuSeconds;
    const double d0 = cpu(pid), x0 = cpu(x.Pid());
    const auto t0 = Clock::now();
    if (c.clip.isEmpty()) {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        r.ok = true;
    } else {
        for (const Screen& s : c.screens) {
            if (c.passes > 1)
                SendToDriver(QStringLiteral("{\"mt\":32, \"SN\":%1, \"play\":\"Clips\",\"file\":\"%2\",\"Vol\":100,\"priort\":1,"
                                    "\"playt\":1,\"sec\":0,\"spec\":\"\"}")
                         .arg(s.sn)
                         .arg(c.clip));
            else
                SendToDriver(QStringLiteral("{\"mt\":22, \"SN\":%1, \"play\":\"Clips\",\"file\":\"%2\",\"Vol\":100,\"Force\":1}")
                         .arg(s.sn)
                         .arg(c.clip));
        }
        const int want = static_cast<int>(c.screens.size()) * c.passes;
        const auto deadline = t0 + std::chrono::seconds(15 + 12 * c.passes);
        while (Clock::now() < deadline && CountEnded(ReadTrace(trace), nullptr) < want)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r.ok = CountEnded(ReadTrace(trace), nullptr) >= want;
    }
    r.wall_s = std::chrono::duration<double>(Clock::now() - t0).count();
    r.driver_cpu_s = cpu(pid) - d0;
    r.x_cpu_s = cpu(x.Pid()) - x0;
    const std::vector<TraceLine> lines = ReadTrace(trace);
    CountEnded(lines, &r.dropped);
    if (c.passes > 1) {
        const LoopIntervals loop = MeasureLoop(lines, c.passes);
        r.max_gap_ms = loop.max_gap_ms;
        r.frame_p99_ms = loop.frame_p99_ms;
    }
    SendToDriver(QStringLiteral("ZNDX"));
    if (!driver.waitForFinished(10000)) driver.kill();
    driver.waitForFinished(5000);
    if (!r.ok) std::fprintf(stderr, "case %s did not finish\n", c.name.c_str());
    if (!r.ok || qEnvironmentVariableIsSet("E2E_KEEP")) {
        home.setAutoRemove(false);
        std::fprintf(stderr, "trace of %s kept in %s\n", c.name.c_str(), qPrintable(trace));
    }
    return r;
}

// The median of three decodes: one run alone moves by a sixth on a shared machine, and the
// baseline divides every figure.
double DecodeCpu(const QString& file) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(
            RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", file.toStdString(), "-f", "null", "-"}));
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString clip1080 = QStringLiteral("e2e_1080p30.mp4"), clip720 = QStringLiteral("e2e_720p30.mp4"),
                  clipLoop = QStringLiteral("e2e_loop2s.mp4");
    if (!MakeClip(dir + "/" + clip1080, "1920x1080", 10) || !MakeClip(dir + "/" + clip720, "1280x720", 10) ||
        !MakeClip(dir + "/" + clipLoop, "1280x720", 2)) {
        std::fprintf(stderr, "could not make the clips\n");
        return 1;
    }
    XServer x;
    if (!x.Start()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const double dec1080 = DecodeCpu(dir + "/" + clip1080);
    const double dec720 = DecodeCpu(dir + "/" + clip720);
    Bench("e2e.decode1080.cpu_s", dec1080, "s");
    Bench("e2e.decode720.cpu_s", dec720, "s");

    const std::vector<Screen> one1080{{2, 0, 0, 1920, 1080}};
    const std::vector<Screen> three360{{0, 0, 0, 640, 360}, {1, 660, 0, 640, 360}, {2, 0, 400, 640, 360}};
    const std::vector<Case> cases{
        {"gl1080", 1, one1080, clip1080},   {"sw1080", 0, one1080, clip1080}, {"sw3x720", 0, three360, clip720},
        {"gl3x720", 1, three360, clip720},  {"idle3", 1, three360, QString()}, {"loop", 1, {{2, 0, 400, 640, 360}}, clipLoop, 10},
    };
    const char* only = std::getenv("E2E_ONLY");
    int dropped = 0;
    for (const Case& c : cases) {
        if (only && c.name.find(only) == std::string::npos) continue;
        const CaseResult r = RunCase(c, x, dir);
        const std::string n = "e2e." + c.name;
        if (c.clip.isEmpty()) {
            Bench(n + ".core_pct", r.wall_s > 0 ? 100.0 * (r.driver_cpu_s + r.x_cpu_s) / r.wall_s : 0, "%");
            continue;
        }
        if (c.passes > 1) {
            Bench(n + ".gap_ms", r.ok ? r.max_gap_ms : -1, "ms");
            Bench(n + ".frame_p99_ms", r.ok ? r.frame_p99_ms : -1, "ms");
            Bench(n + ".gap_vs_frame_p99", r.ok && r.frame_p99_ms > 0 ? r.max_gap_ms / r.frame_p99_ms : -1, "ratio");
            continue;
        }
        const double decode = (c.clip == clip1080 ? dec1080 : dec720) * static_cast<double>(c.screens.size());
        Bench(n + ".driver_cpu_s", r.driver_cpu_s, "s");
        Bench(n + ".x_cpu_s", r.x_cpu_s, "s");
        Bench(n + ".vs_decode", r.ok && decode > 0 ? (r.driver_cpu_s + r.x_cpu_s) / decode : -1, "ratio");
        Bench(n + ".dropped", r.dropped, "frames");
        dropped += r.dropped;
    }
    Bench("e2e.dropped", dropped, "frames");
    return 0;
}
