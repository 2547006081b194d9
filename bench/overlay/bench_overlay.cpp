// Label overlay figures, each against a baseline measured in the same run (fastest of several
// interleaved rounds):
//   overlay.compose50.vs_memcpy  recomposing a 1920 x 1080 overlay frame with 50 text labels of
//                                which 5 changed (their texts rendered again) / memcpy of the frame
//   overlay.idle_tick.core_pct   share of one core spent by paint ticks at 30 per second when
//                                nothing changed (no recomposition)
//   label.render.vs_qpainter     rendering a 72-pixel outlined text label with its shadow stamps
//                                and 2x smoothing again in another colour (its text's mask kept
//                                in the overlay's text mask cache, as when a label changes
//                                colour, shadow colour, place or alpha) / drawing the same text
//                                with QPainter alone
//   label.render.new_text.vs_qpainter  the same label with a new text each time (a counter:
//                                nothing to reuse, the mask is rendered) / the same baseline
//   overlay.anim10.core_pct      share of one core spent by a 1920 x 1080 overlay with ten labels
//                                animating (move, zoom, fade, rotate, count) at a 16 ms interval
//   overlay.anim10.overruns      paint ticks of that run whose work took longer than the interval
//                                (20 s with --full, else 5 s)
//   overlay.hooking.vs_plain     process CPU of a software screen playing 1080p30 with such an
//                                overlay drawn over its picture / the same screen without overlay
// Prints "BENCH <name> <value> <unit>" lines.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "common/json.h"
#include "common/precise_timer.h"
#include "context/driver_context.h"
#include "overlay/game_fonts.h"
#include "overlay/label_render.h"
#include "overlay/text_form.h"
#include "overlay/text_mask_cache.h"
#include "screens/screen_window.h"
#include "../../tests/support/run_ffmpeg.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Seconds per call of fn: the fastest of `rounds` rounds of `calls` calls.
double Best(const std::function<void()>& fn, int calls, int rounds) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < calls; ++i) fn();
        best = std::min(best, t.nsecsElapsed() / 1e9 / calls);
    }
    return best;
}

// Interleaves subject and baseline rounds; returns subject / baseline.
double Ratio(const std::function<void()>& subject, int subjectCalls, const std::function<void()>& base, int baseCalls,
             int rounds, double* subjectSeconds = nullptr) {
    double bs = 1e30, bb = 1e30;
    for (int r = 0; r < rounds; ++r) {
        bs = std::min(bs, Best(subject, subjectCalls, 1));
        bb = std::min(bb, Best(base, baseCalls, 1));
    }
    if (subjectSeconds) *subjectSeconds = bs;
    return bs / bb;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The ten animations of the anim10 figures, as label specials: two each of move, zoom (grow
// and pulse), fade (fade and alpha pulse), rotation swing and counting, with the default
// speeds. long_ms: their length.
QStringList TenAnimations(int long_ms) {
    const QString len = QString::number(long_ms);
    return {
        QStringLiteral(R"({"mt":1,"at":2,"len":%1,"tt":3,"xps":-1,"xpe":1,"yps":0,"ype":0})").arg(len),
        QStringLiteral(R"({"mt":1,"at":2,"len":%1,"tt":17,"xps":0,"xpe":0,"yps":-1,"ype":1})").arg(len),
        QStringLiteral(R"({"mt":1,"at":3,"len":%1,"hstart":2,"hend":30,"tt":6})").arg(len),
        QStringLiteral(R"({"mt":1,"at":4,"len":%1,"hstart":60,"hend":160})").arg(len),
        QStringLiteral(R"({"mt":1,"at":5,"len":%1,"astart":255,"aend":0})").arg(len),
        QStringLiteral(R"({"mt":1,"at":6,"len":%1,"astart":40,"aend":255,"pspeed":5})").arg(len),
        QStringLiteral(R"({"mt":1,"at":8,"len":%1,"rstart":-30,"rend":30})").arg(len),
        QStringLiteral(R"({"mt":1,"at":8,"len":%1,"rstart":300,"rend":359})").arg(len),
        QStringLiteral(R"({"mt":1,"at":4,"len":%1,"hstart":100,"hend":100,"numstart":0,"numend":99999999,"numformat":1})").arg(len),
        QStringLiteral(R"({"mt":1,"at":4,"len":%1,"hstart":90,"hend":110,"numstart":500,"numend":2500000})").arg(len),
    };
}

// Ten labels on the overlay, each starting one of the ten animations.
template <typename AddFn, typename SetFn>
void AddTenAnimatedLabels(AddFn add, SetFn set, int long_ms) {
    const QStringList specials = TenAnimations(long_ms);
    for (int i = 0; i < specials.size(); ++i) {
        const QString name = QStringLiteral("A%1").arg(i);
        add(name, 4 + i % 3, 2 + (i % 2) * 50, 5 + i * 9);
        set(name, QStringLiteral("SCORE %1").arg(i * 12345));
        set(name, QStringLiteral("`u`"), specials[i]);
    }
}

struct Anim10 {
    double corePct = 0;
    int overruns = 0;
    int ticks = 0;
    double worstMs = 0;
};

// Ten animating labels on a 1920 x 1080 overlay ticked by the precise clock every 16 ms.
Anim10 MeasureAnim10(int seconds) {
    zindo::overlay::TtextForm form(QStringLiteral("/nonexistent"), zindo::common::SystemClock());
    form.cFrameInit(kW, kH, false);
    form.PaintTimer->stop();
    AddTenAnimatedLabels(
        [&](const QString& n, double size, double x, double y) {
            form.AddLabel(n, QStringLiteral("DejaVu Sans"), size, 0x00FFFF, 0, 0, 0, x, y, 0, 1);
        },
        [&](const QString& n, const QString& caption, const QString& special = QString()) {
            form.SetLabel(n, caption, 1, special);
        },
        (seconds + 5) * 1000);
    constexpr int kInterval_ms = 16;
    Anim10 r;
    QElapsedTimer work;
    zindo::common::PreciseTimer clock([&] {
        work.start();
        form.PaintTimerTimer();
        const double ms = work.nsecsElapsed() / 1e6;
        ++r.ticks;
        r.overruns += ms > kInterval_ms;
        r.worstMs = std::max(r.worstMs, ms);
    });
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    clock.start(kInterval_ms);
    RunEventsFor(seconds * 1000);
    clock.stop();
    r.corePct = (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100;
    return r;
}

// Process CPU seconds of a software screen playing a 1080p30 file for `seconds`, with or
// without ten animating labels drawn over its picture.
double ScreenCpu(bool overlay, int seconds) {
    static zindo::context::DriverContext ctx(zindo::common::SystemClock());
    auto screen = std::make_unique<zindo::screens::TVLCForm>(ctx);
    screen->setScreenNumber(2);
    screen->InitRoot(QStringLiteral("Game"));
    screen->loadINISettings();
    screen->SetScreenEx(0, 0, kW, kH, 0);
    screen->addPlayList(QStringLiteral("Loop"), 0, 0, 100);
    ctx.screens.set(2, screen.get());
    if (overlay) {
        screen->initTextoverlay();
        AddTenAnimatedLabels(
            [&](const QString& n, double size, double x, double y) {
                screen->AddLabel(n, QStringLiteral("DejaVu Sans"), static_cast<int>(size), 0x00FFFF, 0, 0, 0,
                                 static_cast<int>(x), static_cast<int>(y), 0, 1);
            },
            [&](const QString& n, const QString& caption, const QString& special = QString()) {
                screen->SetLabel(n, caption, 1, special);
            },
            (seconds + 5) * 1000);
    }
    screen->PlayListEx(QStringLiteral("Loop"), QStringLiteral("clip.mp4"), 100, 1, zindo::definitions::paNormal, 0, QString());
    RunEventsFor(1000);  // the player is up and painting
    const double cpu0 = CpuSeconds();
    RunEventsFor(seconds * 1000);
    const double cpu = CpuSeconds() - cpu0;
    std::printf("hooking %s: %llu frames painted, %.2f s CPU\n", overlay ? "with overlay" : "plain",
                static_cast<unsigned long long>(screen->framesPainted()), cpu);
    screen->destroyPlayer();
    ctx.screens.set(2, nullptr);
    return cpu;
}

// Screen CPU with the animating overlay over the picture / without, interleaved rounds.
double HookingVsPlain(int seconds) {
    const QString game = QString::fromLocal8Bit(qgetenv("ZINDO_HOME")) + QStringLiteral("ZNDVideos/Game/Loop/");
    QDir().mkpath(game);
    if (!zindo::testing::RunFfmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1920x1080:r=30:d=%1").arg(seconds + 3),
                                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", game + "clip.mp4"})) {
        std::fprintf(stderr, "ffmpeg could not make the 1080p clip\n");
        return 0;
    }
    double plain = 0, withOverlay = 0;
    for (int round = 0; round < 2; ++round) {
        plain += ScreenCpu(false, seconds);
        withOverlay += ScreenCpu(true, seconds);
    }
    return plain > 0 ? withOverlay / plain : 0;
}

// The program folder of the hooked screen: software drawing, so the screen blends the overlay
// into its own picture.
void PrepareHome(const QString& home) {
    qputenv("ZINDO_HOME", (home + QStringLiteral("/")).toUtf8());
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QFile ini(home + QStringLiteral("/ZindoPlayer.ini"));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[SYSTEM]\nZnDVideoDriver=0\n");
}

void ReportAnimation(bool full) {
    const int seconds = full ? 20 : 5;
    const Anim10 anim = MeasureAnim10(seconds);
    std::printf("anim10: %d ticks in %d s, slowest %.2f ms\n", anim.ticks, seconds, anim.worstMs);
    std::printf("BENCH overlay.anim10.core_pct %.2f %%\n", anim.corePct);
    std::printf("BENCH overlay.anim10.overruns %d ticks\n", anim.overruns);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("ZINDO_BENCH_NO_SCREEN")) return;
    std::printf("BENCH overlay.hooking.vs_plain %.3f x\n", HookingVsPlain(full ? 20 : 6));
}

}  // namespace

int main(int argc, char** argv) {
    bool full = false;
    for (int i = 1; i < argc; ++i) full = full || std::strcmp(argv[i], "--full") == 0;
    QTemporaryDir home;
    PrepareHome(home.path());
    QApplication app(argc, argv);
    zindo::common::ManualClock clock;
    zindo::overlay::TtextForm form(QStringLiteral("/nonexistent"), clock);
    form.cFrameInit(kW, kH, false);
    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("L%1").arg(i);
        zindo::overlay::TFontObject* l = form.AddLabel(name, QStringLiteral("DejaVu Sans"), 3 + i % 4, 0x00FFFF, 0, 0, 0,
                                              2 + (i % 5) * 19, 2 + (i / 5) * 9.5, 0, 1);
        l->ShadowType = i % 3;
        form.SetLabel(name, QStringLiteral("SCORE %1").arg(i * 1000), 1, QString());
    }
    form.childPaint();

    // Compose with 5 changed labels.
    std::vector<uint8_t> src(size_t(kW) * kH * 4, 7), dst(src.size());
    int counter = 0;
    auto compose = [&] {
        for (int k = 0; k < 5; ++k) {
            const int i = (counter * 5 + k) % 50;
            form.SetLabel(QStringLiteral("L%1").arg(i), QStringLiteral("SCORE %1").arg(++counter), 1, QString());
        }
        form.childPaint();
        benchmark::DoNotOptimize(form.cFrame.constBits());
    };
    auto copy = [&] {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    };
    double composeSeconds = 0;
    const double composeRatio = Ratio(compose, 5, copy, 20, 7, &composeSeconds);

    // Idle ticks: nothing changed since the last composition.
    int composed = 0;
    form.setFrameListener([&] { ++composed; });
    form.PaintTimerTimer();
    composed = 0;
    const int ticks = 3000000;
    const double cpu0 = CpuSeconds();
    for (int i = 0; i < ticks; ++i) form.PaintTimerTimer();
    const double perTick = (CpuSeconds() - cpu0) / ticks;
    const double idlePct = perTick * 30 * 100;

    // One 72-pixel outlined label with its shadow stamps against QPainter's own text.
    const zindo::overlay::TextStyle style{QStringLiteral("DejaVu Sans"), 72, 0};
    const QString text = QStringLiteral("SCORE 1000");
    zindo::overlay::TextMaskCache masks;
    uint32_t shade = 0;
    auto render = [&] {
        shade = (shade + 1) & 0xFF;
        QImage img = zindo::overlay::zndRenderText(text, style, 0xFFFF0000 | shade, 0xFF808080, 2, 2, 2, 1, 0, 0, &masks);
        benchmark::DoNotOptimize(img.constBits());
    };
    int count = 1000;
    auto renderNew = [&] {
        const QString counted = QStringLiteral("SCORE %1").arg(++count);
        QImage img = zindo::overlay::zndRenderText(counted, style, 0xFFFF0000, 0xFF808080, 2, 2, 2, 1, 0, 0, &masks);
        benchmark::DoNotOptimize(img.constBits());
    };
    const QFont plainFont = zindo::overlay::MakeLabelFont(style.face, style.height_px, 0, true);
    const QSize size = zindo::overlay::MeasureLabelText(plainFont, text, 0);
    auto qpainter = [&] {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        QPainter p(&img);
        p.setFont(plainFont);
        p.setPen(QColor(255, 0, 0));
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop, text);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    };
    double renderSeconds = 0, newTextSeconds = 0;
    const double renderRatio = Ratio(render, 20, qpainter, 20, 7, &renderSeconds);
    const double newTextRatio = Ratio(renderNew, 20, qpainter, 20, 7, &newTextSeconds);

    std::printf("compose50: %.3f ms per frame; idle tick: %.1f ns, %d compositions; label render: %.3f ms, "
                "with a new text: %.3f ms\n",
                composeSeconds * 1e3, perTick * 1e9, composed, renderSeconds * 1e3, newTextSeconds * 1e3);
    std::printf("BENCH overlay.compose50.vs_memcpy %.2f x\n", composeRatio);
    std::printf("BENCH overlay.idle_tick.core_pct %.5f %%\n", idlePct);
    std::printf("BENCH label.render.vs_qpainter %.2f x\n", renderRatio);
    std::printf("BENCH label.render.new_text.vs_qpainter %.2f x\n", newTextRatio);
    std::fflush(stdout);

    ReportAnimation(full);
    return composed == 0 ? 0 : 1;
}
