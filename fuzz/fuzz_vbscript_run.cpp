// libFuzzer target: arbitrary bytes loaded and run by the VBScript engine, inside small limits
// (a few thousand steps, 128 KiB of values, a clock that stands still). Whatever the script does,
// the load returns: an error or nothing, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/clock.h"
#include "vbscript/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zindo::common::ManualClock clock;
    zindo::vbscript::Engine engine(clock);
    engine.limits().time_ms = 0;  // the clock stands still: steps and memory bound the run
    engine.limits().steps = 5000;
    engine.limits().memory_bytes = 128u << 10;
    engine.setMessageHandler([](const std::string&) {});
    (void)engine.load(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
