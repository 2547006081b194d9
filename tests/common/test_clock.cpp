/*
 * Checks ManualClock, which moves time only when advance is called and fires the timers that fall
 * due along the way. A started timer fires again at each multiple of its interval. A timer's
 * callback may destroy that same timer while it is firing.
 */
#include <gtest/gtest.h>

#include "common/clock.h"

using namespace zindo;
using namespace zindo::common;

TEST(ManualClock, FiresTimersInDueOrderAsTimeMoves) {
    ManualClock clock;
    std::vector<std::string> fired;
    auto a = clock.createTimer([&] { fired.push_back("a@" + std::to_string(clock.monotonicMs())); });
    auto b = clock.createTimer([&] { fired.push_back("b@" + std::to_string(clock.monotonicMs())); });
    a->start(100);
    b->start(250);
    clock.advance(99);
    EXPECT_TRUE(fired.empty());
    // From 99 to 300: a falls due at 100, 200 and 300, and b at 250, so the expected order
    // interleaves the two.
    clock.advance(201);
    EXPECT_EQ(fired, (std::vector<std::string>{"a@100", "a@200", "b@250", "a@300"}));
    a->stop();
    // With a stopped, b keeps firing at 500, 750, 1000 and 1250, and the clock ends at 300 + 1000.
    clock.advance(1000);
    EXPECT_EQ(fired.back(), "b@1250");
    EXPECT_EQ(clock.monotonicMs(), 1300);
}

TEST(ManualClock, ATimerMayDeleteItselfWhileFiring) {
    ManualClock clock;
    int count = 0;
    std::unique_ptr<Timer> t;
    t = clock.createTimer([&] {
        ++count;
        // Destroys the timer from inside its own callback, so the clock must not touch it
        // afterwards; the count of one shows it did not fire again.
        t.reset();
    });
    t->start(10);
    clock.advance(100);
    EXPECT_EQ(count, 1);
}
