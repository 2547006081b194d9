#include "context/driver_context.h"

#include <QDateTime>

#include "common/clock.h"
#include "common/line_log.h"

namespace zindo::context {

namespace {

uint32_t SeedFrom(const common::Clock& clock) {
    const uint64_t ms = static_cast<uint64_t>(clock.localNow().toMSecsSinceEpoch()) ^
                        static_cast<uint64_t>(clock.monotonicMs());
    return static_cast<uint32_t>(ms ^ (ms >> 32));
}

}  // namespace

void DriverLog::Line(const QString& text) const { common::LogLine(text); }

DriverContext::DriverContext(common::Clock& clock_, sound::SoundSystemOptions soundOptions)
    : clock(clock_), sound(std::move(soundOptions)), random(SeedFrom(clock_)), game(sound), desktop(clock_) {}

DriverContext::~DriverContext() {
    posting.toDriver = nullptr;
    log.toMemo = nullptr;
    for (int n = 0; n < kScreenSlots; ++n) {
        ScreenWindowApi* w = screens.at(n);
        screens.set(n, nullptr);
        delete w;
    }
    // The sections go in reverse order of declaration: the game (its sounds) before the sound
    // system, which shuts its devices down as it goes.
}

}  // namespace zindo::context
