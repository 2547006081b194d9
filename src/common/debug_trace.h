// The debug trace writer: one formatted line per call on standard error while the process-wide
// trace switch is on. Callable from any thread; it only formats and writes one line.
#pragma once

#include <QString>
#include <cstdint>

namespace zindo::common {

class Clock;

// The trace switch (off at start-up). The driver turns it on when its marker file exists.
void SetDebugTraceEnabled(bool enabled);
bool DebugTraceEnabled();

// Uses this clock's monotonic milliseconds for the line stamps; nullptr returns to the system
// clock. Set before worker threads start tracing (tests only).
void SetDebugTraceClock(Clock* clock);

// "%.5d" of (tick_ms mod 100000), two spaces, the text.
QString FormatDebugTraceLine(int64_t tick_ms, const QString& text);

// Writes the formatted line while the switch is on; nothing otherwise.
void DebugTrace(const QString& text);

}  // namespace zindo::common
