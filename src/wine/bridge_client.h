// The Windows side of the loopback bridge: one blocking connection to the automation server
// (platform/bridge_wire.h), found through the bridge file in the user's runtime folder, which
// Wine shows under the path of the Unix environment's ZINDO_RUNTIME_DIR or XDG_RUNTIME_DIR.
// When no server answers, the native server is started with "start /unix" and waited for
// (kStartWait_ms at most). Every send and receive has a time-out of kCallTimeout_ms; a call
// that waits for the driver hears "working" from the server meanwhile and ends at the latest
// after kLongestCall_ms. A connection that failed once stays failed. One thread at a time;
// owns its socket.
#pragma once

#include <winsock2.h>

#include <string>

#include "platform/bridge_wire.h"

namespace zindo::wine {

constexpr int kCallTimeout_ms = 2000;
constexpr int kStartWait_ms = 20000;
constexpr int kLongestCall_ms = 30000;

// Where the last failure came from, for the error a caller is given.
enum class LinkFailure { None, NoServer, TimedOut, Broken };

class BridgeConnection {
public:
    BridgeConnection();
    ~BridgeConnection();
    BridgeConnection(const BridgeConnection&) = delete;
    BridgeConnection& operator=(const BridgeConnection&) = delete;

    // Connects and presents the secret; starts the server (the Unix program serverPath, when
    // not empty) once when none answers.
    bool Open(const std::wstring& serverPath);
    // One call; false (see failure()) when the link failed, else the server's answer.
    bool Call(const platform::bridge::Request& request, platform::bridge::Answer* answer);
    LinkFailure failure() const { return failure_; }

private:
    bool TryConnect();
    bool SendFrame(const std::string& payload);
    bool ReadFrame(std::string* payload);
    void Fail(LinkFailure why);

    SOCKET socket_ = INVALID_SOCKET;
    bool wsa_ = false;
    LinkFailure failure_ = LinkFailure::None;
};

// The runtime folder's bridge file as a Windows path; empty without either variable.
std::wstring BridgeFilePath();

}  // namespace zindo::wine
