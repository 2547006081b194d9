/*
 * The shuffle generator is a function-local static created on first use. A flag lets the clock
 * seeding happen once, and ReseedScreenRandom sets the flag too, so a test seed stays in place.
 */
#include "screens/screen_process.h"

#include <QDateTime>

#include "common/clock.h"

namespace zindo::screens {

namespace {
bool g_seeded = false;
}

std::mt19937& ScreenRandom() {
    static std::mt19937 generator;
    return generator;
}

void SeedScreenRandomOnce(const common::Clock& clock) {
    if (g_seeded) return;
    g_seeded = true;
    // The local wall-clock time is XORed with the monotonic clock, then the high 32 bits are
    // folded into the low ones for the 32-bit seed.
    const uint64_t ms = static_cast<uint64_t>(clock.localNow().toMSecsSinceEpoch()) ^
                        static_cast<uint64_t>(clock.monotonicMs());
    ScreenRandom().seed(static_cast<uint32_t>(ms ^ (ms >> 32)));
}

void ReseedScreenRandom(uint32_t seed) {
    g_seeded = true;
    ScreenRandom().seed(seed);
}

}  // namespace zindo::screens
