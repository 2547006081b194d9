// Feeds arbitrary bytes to the readers of the loopback bridge, which take what any local
// program sends to the automation server's port (and what the server answers, on the Windows
// side): requests, answers and the bridge file. Whatever they accept must write back into
// bytes they read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/bridge_wire.h"

namespace bridge = zindo::platform::bridge;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto request = bridge::ReadRequest(bytes)) {
        const auto again = bridge::ReadRequest(bridge::WriteRequest(*request));
        if (!again || again->dispId != request->dispId || again->kind != request->kind || again->args.size() != request->args.size())
            std::abort();
        for (size_t i = 0; i < request->args.size(); ++i)
            if (request->args[i].index() != again->args[i].index()) std::abort();
    }
    if (const auto answer = bridge::ReadAnswer(bytes)) {
        const auto again = bridge::ReadAnswer(bridge::WriteAnswer(*answer));
        if (!again || again->status != answer->status || again->errorText != answer->errorText) std::abort();
    }
    if (const auto file = bridge::ReadBridgeFile(bytes)) {
        const auto again = bridge::ReadBridgeFile(bridge::WriteBridgeFile(*file));
        if (!again || again->port != file->port || again->secret != file->secret) std::abort();
    }
    return 0;
}
