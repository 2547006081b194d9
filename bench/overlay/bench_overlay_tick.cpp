// How often the label overlay composes its frame when label commands come in bursts, in its own
// window (as where a compositing manager runs):
//   overlay.burst100.compositions  compositions for 100 label changes within one paint tick
//                                  (the most over 20 such ticks; 1 is the goal)
//   overlay.idle_ticks.compositions compositions in 20 paint ticks without a change
// Time is moved by hand, so the figures do not depend on the machine's speed.
// Prints "BENCH <name> <value> <unit>" lines.
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "common/clock.h"
#include "overlay/text_form.h"
#include "screens/screen_overlay.h"

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir media;
    zindo::common::ManualClock clock;
    zindo::screens::ScreenOverlay overlay(clock, zindo::overlay::kBuiltInLabelDefaults, [] {});
    overlay.create(media.path() + QStringLiteral("/"), QStringLiteral("ZNDOVERLAY2"), QRect(0, 0, 1920, 1080), true,
                   /*ownWindow=*/true);
    zindo::overlay::TtextForm& form = *overlay.form();
    for (int i = 0; i < 20; ++i)
        form.AddLabel(QStringLiteral("S%1").arg(i), QStringLiteral("DejaVu Sans"), 4, 0x00FFFF, 0, 0, 0, 5 + (i % 4) * 24,
                      5 + (i / 4) * 19, 0, 1);
    overlay.refresh();
    const int tick_ms = zindo::overlay::TtextForm::kPaintTimerInterval_ms;
    clock.advance(tick_ms);

    uint64_t worstBurst = 0;
    int score = 0;
    for (int round = 0; round < 20; ++round) {
        const uint64_t before = form.compositions;
        for (int change = 0; change < 100; ++change) {
            form.SetLabel(QStringLiteral("S%1").arg(change % 20), QString::number(score += 10), 1, QString());
            overlay.refresh();  // as the screen does after each label command
        }
        clock.advance(tick_ms);
        worstBurst = std::max(worstBurst, form.compositions - before);
    }
    const uint64_t beforeIdle = form.compositions;
    clock.advance(20 * tick_ms);
    const uint64_t idle = form.compositions - beforeIdle;

    std::printf("BENCH overlay.burst100.compositions %llu compositions\n", static_cast<unsigned long long>(worstBurst));
    std::printf("BENCH overlay.idle_ticks.compositions %llu compositions\n", static_cast<unsigned long long>(idle));
    return worstBurst == 1 && idle == 0 ? 0 : 1;
}
