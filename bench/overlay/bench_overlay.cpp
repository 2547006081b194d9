// Label overlay figures, each against a baseline measured in the same run (fastest of several
// interleaved rounds):
//   overlay.compose50.vs_memcpy  recomposing a 1920 x 1080 overlay frame with 50 text labels of
//                                which 5 changed (their texts rendered again) / memcpy of the frame
//   overlay.idle_tick.core_pct   share of one core spent by paint ticks at 30 per second when
//                                nothing changed (no recomposition)
//   label.render.vs_qpainter     rendering a 72-pixel outlined text label with its shadow stamps
//                                and 2x smoothing / drawing the same text with QPainter alone
// Prints "BENCH <name> <value> <unit>" lines.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "overlay/game_fonts.h"
#include "overlay/label_render.h"
#include "overlay/text_form.h"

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

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    zindo::ManualClock clock;
    zindo::TtextForm form(QStringLiteral("/nonexistent"), clock);
    form.cFrameInit(kW, kH, false);
    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("L%1").arg(i);
        zindo::TFontObject* l = form.AddLabel(name, QStringLiteral("DejaVu Sans"), 3 + i % 4, 0x00FFFF, 0, 0, 0,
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
    const zindo::TTextStyle style{QStringLiteral("DejaVu Sans"), 72, 0};
    const QString text = QStringLiteral("SCORE 1000");
    auto render = [&] {
        QImage img = zindo::zndRenderText(text, style, 0xFFFF0000, 0xFF808080, 2, 2, 2, 1, 0, 0);
        benchmark::DoNotOptimize(img.constBits());
    };
    const QFont plainFont = zindo::MakeLabelFont(style.face, style.height_px, 0, true);
    const QSize size = zindo::MeasureLabelText(plainFont, text, 0);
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
    double renderSeconds = 0;
    const double renderRatio = Ratio(render, 20, qpainter, 20, 7, &renderSeconds);

    std::printf("compose50: %.3f ms per frame; idle tick: %.1f ns, %d compositions; label render: %.3f ms\n",
                composeSeconds * 1e3, perTick * 1e9, composed, renderSeconds * 1e3);
    std::printf("BENCH overlay.compose50.vs_memcpy %.2f x\n", composeRatio);
    std::printf("BENCH overlay.idle_tick.core_pct %.5f %%\n", idlePct);
    std::printf("BENCH label.render.vs_qpainter %.2f x\n", renderRatio);
    return composed == 0 ? 0 : 1;
}
