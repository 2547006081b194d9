/*
 * Writes stamped trace lines to standard error while a process-wide atomic switch is on, taking
 * the stamp from the clock set for tests or else from a fresh system clock.
 */
#include "common/debug_trace.h"

#include "common/clock.h"

#include <atomic>
#include <cstdio>

namespace zindo::common {

namespace {
std::atomic<bool> g_trace_enabled{false};
std::atomic<Clock*> g_trace_clock{nullptr};
}  // namespace

void SetDebugTraceEnabled(bool enabled) { g_trace_enabled.store(enabled); }
bool DebugTraceEnabled() { return g_trace_enabled.load(); }
void SetDebugTraceClock(Clock* clock) { g_trace_clock.store(clock); }

QString FormatDebugTraceLine(int64_t tick_ms, const QString& text) {
    // Keeps only the last five digits of the tick: 1234567 gives 34567, and a negative tick of -1
    // gives 99999.
    int64_t stamp = tick_ms % 100000;
    if (stamp < 0) stamp += 100000;
    return QString::asprintf("%.5d", static_cast<int>(stamp)) + QStringLiteral("  ") + text;
}

void DebugTrace(const QString& text) {
    if (!g_trace_enabled.load()) return;
    Clock* clock = g_trace_clock.load();
    const int64_t now_ms = clock ? clock->monotonicMs() : SystemClock().monotonicMs();
    const QByteArray line = (FormatDebugTraceLine(now_ms, text) + QLatin1Char('\n')).toUtf8();
    // One write per line keeps lines from different threads whole.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

}  // namespace zindo::common
