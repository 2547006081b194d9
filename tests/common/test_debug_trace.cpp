// The debug trace writer: line format and the trace switch.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/debug_trace.h"

using namespace zindo;
using namespace zindo::common;

TEST(DebugTrace, FormatAndSwitch) {
    // The prefix is the last five digits of the millisecond count, zero-padded, then two spaces.
    EXPECT_EQ(FormatDebugTraceLine(123456789, "ZND: 2 start"), "56789  ZND: 2 start");
    EXPECT_EQ(FormatDebugTraceLine(100042, "x"), "00042  x");
    EXPECT_FALSE(DebugTraceEnabled());  // off at start-up
    ManualClock clock;
    SetDebugTraceClock(&clock);
    testing::internal::CaptureStderr();
    // Tracing is off here, so nothing reaches stderr.
    DebugTrace("hidden");
    SetDebugTraceEnabled(true);
    // The clock now reads 1234 ms, which the prefix pads to 01234.
    clock.advance(1234);
    DebugTrace("shown");
    SetDebugTraceEnabled(false);
    const std::string out = testing::internal::GetCapturedStderr();
    // Detaches the local clock before it is destroyed.
    SetDebugTraceClock(nullptr);
    EXPECT_EQ(out, "01234  shown\n");
}
