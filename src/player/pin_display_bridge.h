// The automation objects for Windows programs under Wine: the second front end of TPinDisplay
// beside the session bus. Each connection of the loopback bridge that presented the secret is
// one object, made when it opens and released (saying "ZNDX" as on the bus) when it closes;
// each request frame is one call by dispatch id and kind, checked against the interface table
// (unknown members, wrong argument counts and types are answered with errors), then run
// exactly as a bus call. A call that waits for the driver answers "working" every second till
// it ends; the connection's later calls wait behind it. GUI thread only; owns the listener and
// the objects.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "platform/bridge_wire.h"

namespace zindo::common {
class Timer;
}
namespace zindo::platform {
class LoopbackListener;
}

namespace zindo::player {

class TPinDisplay;
class TZNDMainForm;
struct PinDisplayMethod;

// The table entry a call of that kind and dispatch id runs; null when there is none.
const PinDisplayMethod* FindBridgeMethod(platform::bridge::CallKind kind, int32_t dispId);
// Runs one call on an object: the answer, or none yet when the call waits for the driver (then
// done gets its answer later, exactly once).
std::optional<platform::bridge::Answer> RunBridgeCall(TPinDisplay& object, const platform::bridge::Request& request,
                                                      std::function<void(platform::bridge::Answer)> done);

class PinDisplayBridge : public QObject {
    Q_OBJECT
public:
    explicit PinDisplayBridge(TZNDMainForm& form, QObject* parent = nullptr);
    ~PinDisplayBridge() override;

    // Listens and writes the bridge file (filePath empty: the runtime folder's).
    bool Listen(QString* error = nullptr, const QString& filePath = QString());
    int objectCount() const { return static_cast<int>(conns_.size()); }
    uint16_t port() const;

private:
    struct Conn {
        std::shared_ptr<TPinDisplay> object;
        bool waiting = false;
        std::deque<QByteArray> queued;
        std::unique_ptr<common::Timer> working;
    };
    void onOpened(uint64_t id);
    void onFrame(uint64_t id, const QByteArray& payload);
    void onClosed(uint64_t id);
    void runQueued(uint64_t id);
    void answer(uint64_t id, const platform::bridge::Answer& a);

    TZNDMainForm& form_;
    std::unique_ptr<platform::LoopbackListener> listener_;
    std::map<uint64_t, Conn> conns_;
};

}  // namespace zindo::player
