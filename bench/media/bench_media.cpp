// Media player figures on a 10 s 1920 x 1080 30 fps H.264 file with sound, played to the end
// in real time by a consumer that copies each frame as a screen does: the CPU of playing
// against ffmpeg decoding the same file in the same run, frame pacing against the master
// clock (and, as its baseline, the lateness of plain timed waits while ffmpeg decodes the
// file in real time), the offset between picture and sound heard (and, as its baseline, the
// offset a timer sleeping to the frames' deadlines sees against the same sound played alone),
// dropped frames and stop latency. The ratios to the baselines are the figures to compare
// across machines; the absolute ones move with the machine.
// Prints "BENCH name value unit".
#include "media/ffmpeg_video_player.h"
#include "sound/audio_engine.h"
#include "../support/run_for_cpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zindo;
using namespace zindo::media;

namespace {

double SelfCpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

using zindo::bench::RunForCpu;

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - (p > 0 ? 1 : 0));
    return v[i];
}

// Takes frames the way a screen does: peek, copy the picture (BGRA) or planes (YUV), pop.
class CopyingScreen : public QObject {
public:
    TFFmpegVideoPlayer* player = nullptr;
    bool take = true;
    bool ended = false;
    QEventLoop* loop = nullptr;  // left when the file ends
    int frames = 0;
    std::vector<uint8_t> copy;

    bool event(QEvent* e) override {
        if (e->type() == static_cast<QEvent::Type>(WM_PLAYER_STATE)) {
            const auto state = static_cast<PlayerMessageEvent*>(e)->lParam();
            if (state == static_cast<int>(TVideoState::vsEnded)) {
                ended = true;
                if (loop) loop->quit();
            }
            return true;
        }
        if (e->type() != static_cast<QEvent::Type>(WM_VIDEO_FRAME)) return QObject::event(e);
        if (!player || player->IsStopping() || !take) return true;
        video::PVideoFrame f = player->VideoQueue().Peek();
        if (!f) return true;
        if (f->Format == video::kPixelFormatBgra) {
            const size_t bytes = static_cast<size_t>(f->Width) * f->Height * 4;
            copy.resize(bytes);
            std::memcpy(copy.data(), f->Data, bytes);
        } else {
            const AVFrame* av = f->Frame;
            size_t off = 0;
            for (int p = 0; p < 3; ++p) {
                const int h = p == 0 ? av->height : (f->Format == video::kPixelFormatYuv420p ? (av->height + 1) / 2 : av->height);
                const size_t bytes = static_cast<size_t>(av->linesize[p]) * h;
                copy.resize(off + bytes);
                std::memcpy(copy.data() + off, av->data[p], bytes);
                off += bytes;
            }
        }
        ++frames;
        player->VideoQueue().Pop();
        return true;
    }
};

struct PlayResult {
    double cpu_s = 0;
    int frames = 0;
    int dropped = 0;
    std::vector<double> pacing_ms;
    std::vector<double> av_ms;
};

// A player on the engine with its copying screen, tracing nothing.
struct ScreenWithPlayer {
    explicit ScreenWithPlayer(std::shared_ptr<sound::AudioEngine> engine) : player(Environment(std::move(engine))) {
        screen.player = &player;
        player.setZndForm(&screen);
    }
    static PlayerEnvironment Environment(std::shared_ptr<sound::AudioEngine> engine) {
        PlayerEnvironment env;
        env.audio_engine = [engine] { return engine; };
        env.trace = [](const QString&) {};
        return env;
    }
    CopyingScreen screen;
    TFFmpegVideoPlayer player;
};

PlayResult PlayToEnd(const QString& file, video::TZnDDriver driver, std::shared_ptr<sound::AudioEngine> engine) {
    ScreenWithPlayer sp(std::move(engine));
    CopyingScreen& screen = sp.screen;
    TFFmpegVideoPlayer& player = sp.player;
    player.SetZnDDriver(driver);
    PlayResult r;
    std::mutex mu;
    player.SetFramePostObserver([&](const FramePostInfo& i) {
        const double audio = player.AudioClockSeconds();
        std::lock_guard lock(mu);
        r.pacing_ms.push_back(std::fabs(i.master_s - i.target_s) * 1000.0);
        if (audio >= 0 && i.FrameCounter > 0) r.av_ms.push_back(std::fabs(i.PTS - audio) * 1000.0);
    });
    const double cpu0 = SelfCpuSeconds();
    player.PlayFile(file);
    QEventLoop loop;
    screen.loop = &loop;
    QTimer::singleShot(40000, &loop, &QEventLoop::quit);
    if (!screen.ended) loop.exec();
    screen.loop = nullptr;
    r.cpu_s = SelfCpuSeconds() - cpu0;
    r.frames = screen.frames;
    r.dropped = player.DroppedFrames();
    player.Stop(false);
    QCoreApplication::sendPostedEvents();
    return r;
}

// Milliseconds Stop takes while the decoder waits on a full queue (the screen is busy); -1 when
// the queue never filled.
double StopLatencyMs(const QString& file, std::shared_ptr<sound::AudioEngine> engine) {
    ScreenWithPlayer sp(std::move(engine));
    sp.screen.take = false;
    TFFmpegVideoPlayer& player = sp.player;
    player.PlayFile(file);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player.VideoQueue().Count() < TFFmpegVideoPlayer::kQueueDepth) {
        if (std::chrono::steady_clock::now() > give_up) {
            std::fprintf(stderr, "stop latency: the decoder did not fill its queue within 20 s\n");
            player.Stop(false);
            return -1;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t0 = std::chrono::steady_clock::now();
    player.Stop(false);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    QCoreApplication::sendPostedEvents();
    return ms;
}

// CPU seconds the consumer's copies cost by themselves: `frames` copies of `bytes`.
double CopyCpuSeconds(size_t bytes, int frames) {
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    const double t0 = SelfCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        a[static_cast<size_t>(i) % bytes] = static_cast<uint8_t>(i);
        std::memcpy(b.data(), a.data(), bytes);
    }
    volatile uint8_t sink = b[bytes / 2];
    (void)sink;
    return SelfCpuSeconds() - t0;
}

// Lateness of plain 33 ms timed waits on this machine while `work` runs (the baseline for
// frame pacing: what a thread waking for each frame gets from the system at the same load).
std::vector<double> TimerLatenessMs(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::vector<double> late;
    std::thread sleeper([&] {
        std::mutex mu;
        std::condition_variable cv;
        while (!done.load()) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(33333);
            std::unique_lock lock(mu);
            cv.wait_until(lock, deadline, [] { return false; });
            late.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - deadline).count());
        }
    });
    work();
    done.store(true);
    sleeper.join();
    return late;
}

// The baseline of the offset between picture and sound: the file's sound played alone by the
// player on the same engine, and a thread that, for each 30 fps frame time of the file, reads
// the sound heard and sleeps until that time should be heard, then reads it again: how far the
// sound heard is from the frame's time then. It holds the device's block size, the steps of the
// sound heard and the timer's lateness at the machine's load, which a player meets too.
std::vector<double> SoundClockOffsetsMs(const QString& soundFile, std::shared_ptr<sound::AudioEngine> engine) {
    ScreenWithPlayer sp(std::move(engine));
    CopyingScreen& screen = sp.screen;
    TFFmpegVideoPlayer& player = sp.player;
    std::vector<double> offsets;
    std::atomic<bool> done{false};
    std::thread sleeper([&] {
        using SteadyClock = std::chrono::steady_clock;
        const auto give_up = SteadyClock::now() + std::chrono::seconds(20);
        double heard_s = -1;
        while (!done.load() && (heard_s = player.AudioClockSeconds()) < 0 && SteadyClock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (heard_s < 0) return;
        std::mutex mu;
        std::condition_variable cv;
        for (int k = static_cast<int>(std::ceil(heard_s * 30.0)) + 1; k < 290 && !done.load(); ++k) {
            const double frame_s = k / 30.0;
            const auto now = SteadyClock::now();
            heard_s = player.AudioClockSeconds();
            if (heard_s < 0) break;  // the sound has ended
            const auto due = now + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(std::max(0.0, frame_s - heard_s)));
            std::unique_lock lock(mu);
            cv.wait_until(lock, due, [] { return false; });
            const double then_s = player.AudioClockSeconds();
            if (then_s >= 0) offsets.push_back(std::fabs(frame_s - then_s) * 1000.0);
        }
    });
    player.PlayFile(soundFile);
    QEventLoop loop;
    screen.loop = &loop;
    QTimer::singleShot(25000, &loop, &QEventLoop::quit);
    if (!screen.ended) loop.exec();
    screen.loop = nullptr;
    done.store(true);
    sleeper.join();
    player.Stop(false);
    QCoreApplication::sendPostedEvents();
    return offsets;
}

void Bench(const char* name, double value, const char* unit) { std::printf("BENCH %s %.3f %s\n", name, value, unit); }

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication app(argc, argv);

    const QString dir = QCoreApplication::applicationDirPath();
    const QString file = dir + "/media_bench_1080p30.mp4";
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "making %s\n", qPrintable(file));
        const double made = RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc2=size=1920x1080:rate=30:duration=10", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=48000:duration=10", "-ac", "2", "-c:v", "libx264",
                                       "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                                       file.toStdString()});
        if (made < 0) {
            std::fprintf(stderr, "could not make the bench file\n");
            return 1;
        }
    }
    const QString soundOnly = dir + "/media_bench_sound.m4a";
    if (!QFileInfo::exists(soundOnly) &&
        RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", file.toStdString(), "-vn", "-c:a", "copy",
                   soundOnly.toStdString()}) < 0) {
        std::fprintf(stderr, "could not make the bench sound file\n");
        return 1;
    }
    std::shared_ptr<sound::AudioEngine> engine(sound::AudioEngine::Open(-1));
    if (!engine) std::fprintf(stderr, "no audio device: sound is not played\n");

    const std::string f = file.toStdString();
    const double ffmpegBgra = RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", f, "-pix_fmt", "bgra", "-f", "null", "-"});
    // Timed waits while ffmpeg decodes the file at its own pace (real time), as the player does.
    // Its CPU time is a second baseline: decoding at the pace of the picture costs more than
    // decoding as fast as possible (caches and clocks go cold between frames), for ffmpeg too.
    double ffmpegBgraRealTime = 0;
    const std::vector<double> timerLate = TimerLatenessMs([&] {
        ffmpegBgraRealTime =
            RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-i", f, "-pix_fmt", "bgra", "-f", "null", "-"});
    });
    const char* only = getenv("BENCH_MEDIA_ONLY");  // "sw" or "gl": one mode, for profiling
    const PlayResult sw = only && std::strcmp(only, "sw") ? PlayResult{} : PlayToEnd(file, video::TZnDDriver::pdSoftware, engine);
    const double ffmpegPlain = RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", f, "-f", "null", "-"});
    // The GPU path's baseline at the pace of the picture: ffmpeg decoding in real time without conversion.
    const double ffmpegPlainRealTime =
        RunForCpu({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-i", f, "-f", "null", "-"});
    const PlayResult gl = only && std::strcmp(only, "gl") ? PlayResult{} : PlayToEnd(file, video::TZnDDriver::pdOpenGL, engine);
    const double stopMs = StopLatencyMs(file, engine);
    const std::vector<double> soundClock = SoundClockOffsetsMs(soundOnly, engine);

    Bench("ffmpeg.bgra.cpu_s", ffmpegBgra, "s");
    Bench("player.sw.cpu_s", sw.cpu_s, "s");
    Bench("player.sw.cpu_vs_ffmpeg", ffmpegBgra > 0 ? sw.cpu_s / ffmpegBgra : 0, "ratio");
    Bench("ffmpeg.bgra.realtime.cpu_s", ffmpegBgraRealTime, "s");
    Bench("player.sw.cpu_vs_ffmpeg_realtime", ffmpegBgraRealTime > 0 ? sw.cpu_s / ffmpegBgraRealTime : 0, "ratio");
    Bench("ffmpeg.plain.cpu_s", ffmpegPlain, "s");
    Bench("player.gl.cpu_s", gl.cpu_s, "s");
    Bench("player.gl.cpu_vs_ffmpeg", ffmpegPlain > 0 ? gl.cpu_s / ffmpegPlain : 0, "ratio");
    Bench("ffmpeg.plain.realtime.cpu_s", ffmpegPlainRealTime, "s");
    Bench("player.gl.cpu_vs_ffmpeg_realtime", ffmpegPlainRealTime > 0 ? gl.cpu_s / ffmpegPlainRealTime : 0, "ratio");
    for (const auto& [mode, r] : {std::pair{"sw", &sw}, std::pair{"gl", &gl}}) {
        const std::string m = mode;
        Bench(("player." + m + ".frames").c_str(), r->frames, "frames");
        Bench(("player." + m + ".pacing.p50_ms").c_str(), Percentile(r->pacing_ms, 0.5), "ms");
        Bench(("player." + m + ".pacing.p99_ms").c_str(), Percentile(r->pacing_ms, 0.99), "ms");
        Bench(("player." + m + ".av.p50_ms").c_str(), Percentile(r->av_ms, 0.5), "ms");
        Bench(("player." + m + ".av.p99_ms").c_str(), Percentile(r->av_ms, 0.99), "ms");
        Bench(("player." + m + ".dropped").c_str(), r->dropped, "frames");
    }
    // The player's own share: the consumer's copies (a screen's cost) taken out.
    const double swCopy = CopyCpuSeconds(1920u * 1080u * 4u, sw.frames);
    const double glCopy = CopyCpuSeconds(1920u * 1080u * 3u / 2u, gl.frames);
    Bench("player.sw.copy_cpu_s", swCopy, "s");
    Bench("player.sw.cpu_vs_ffmpeg_without_copy", ffmpegBgra > 0 ? (sw.cpu_s - swCopy) / ffmpegBgra : 0, "ratio");
    Bench("player.gl.copy_cpu_s", glCopy, "s");
    Bench("player.gl.cpu_vs_ffmpeg_without_copy", ffmpegPlain > 0 ? (gl.cpu_s - glCopy) / ffmpegPlain : 0, "ratio");
    const double timerP99 = Percentile(timerLate, 0.99);
    Bench("timer.p50_ms", Percentile(timerLate, 0.5), "ms");
    Bench("timer.p99_ms", timerP99, "ms");
    Bench("player.pacing.p99_vs_timer", timerP99 > 0 ? Percentile(sw.pacing_ms, 0.99) / timerP99 : 0, "ratio");
    const double soundP99 = Percentile(soundClock, 0.99);
    Bench("sound_clock.p50_ms", Percentile(soundClock, 0.5), "ms");
    Bench("sound_clock.p99_ms", soundP99, "ms");
    Bench("player.av.p99_vs_sound_clock", soundP99 > 0 ? Percentile(sw.av_ms, 0.99) / soundP99 : 0, "ratio");
    // The headline figures: the software run (the GPU run paces the same way).
    Bench("player.pacing.p99_ms", Percentile(sw.pacing_ms, 0.99), "ms");
    Bench("player.av.p99_ms", Percentile(sw.av_ms, 0.99), "ms");
    Bench("player.dropped", sw.dropped + gl.dropped, "frames");
    Bench("player.stop_ms", stopMs, "ms");
    return 0;
}
