// The bounds of one load of a game script or one call into it, the same for every script
// language and every host (the driver's script host, zindo-script, the engines' own defaults).
// A plain value with no owner; any thread. Fields one language does not watch say so.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zindo::common {

struct ScriptLimits {
    // Clock time of one load or call; 0: none. An event handler on the window thread that runs
    // this long holds up every screen.
    int64_t time_ms = 5000;
    // Steps of one load or call (VBScript): loop turns, calls, and statements outside
    // procedures; 0: none.
    int64_t steps = 200'000'000;
    // Nested script calls, Execute, ExecuteGlobal and Eval (VBScript).
    int max_call_depth = 200;
    // What the script may hold; 0: none. VBScript counts its strings, arrays and containers
    // alive; JScript counts the process's growth during its calls since it was loaded.
    size_t memory_bytes = 256u << 20;
    // Native stack a run may use below the host's call into the engine, whatever nests (calls,
    // blocks, dynamic code). The thread needs about 2 MiB more than this for the parts that are
    // not checked (one expression, one parse, a host object's call). VBScript.
    size_t stack_bytes = 4u << 20;
};

}  // namespace zindo::common
