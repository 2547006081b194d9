// A TCP listener on 127.0.0.1 for programs that cannot reach a Unix socket (Windows programs
// under Wine): the port is chosen by the system, and it and a random secret are written to
// the bridge file in the runtime folder (mode 0600, the folder 0700), so only this user can
// read them. A connection counts only after its first frame is the hello with that secret;
// anything else, or nothing within kHelloTimeout_ms, closes it. Frames are the bridge's
// length-prefixed ones (platform/bridge_wire.h); a frame above kMaxRequestBytes closes its
// connection. Created and used on one thread with a Qt event loop; owns its sockets and the
// bridge file (removed again by close()).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace zindo::common {
class Clock;
class Timer;
}

namespace zindo::platform {

constexpr int kHelloTimeout_ms = 2000;
constexpr int kMaxUnauthenticated = 16;  // waiting hellos; the oldest goes for a new one
constexpr int kMaxBridgeConnections = 4096;

// 32 random bytes from the system, as 64 lowercase hexadecimal digits; empty on failure.
QByteArray RandomSecretHex();

class LoopbackListener : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(uint64_t id)> opened;                         // after a good hello
        std::function<void(uint64_t id, const QByteArray& payload)> frame;
        std::function<void(uint64_t id)> closed;                         // only for opened ones
    };
    LoopbackListener(common::Clock& clock, Handlers handlers, QObject* parent = nullptr);
    ~LoopbackListener() override;

    // Listens and writes the bridge file at filePath (default: the runtime folder's).
    bool listen(QString* error = nullptr, const QString& filePath = QString());
    void close();
    uint16_t port() const;
    const QString& filePath() const { return filePath_; }
    int connectionCount() const { return static_cast<int>(conns_.size()); }

    // Sends one frame to an opened connection; false when it is gone.
    bool send(uint64_t id, const QByteArray& payload);
    // Closes a connection (its closed handler runs).
    void drop(uint64_t id);

private:
    struct Conn;
    void onNewConnection();
    void onReadable(uint64_t id);
    void onGone(uint64_t id);
    void dropOldestUnauthenticated();

    common::Clock& clock_;
    Handlers handlers_;
    QTcpServer* server_ = nullptr;
    QByteArray secret_;
    QString filePath_;
    QByteArray fileText_;
    std::map<uint64_t, std::unique_ptr<Conn>> conns_;
    uint64_t nextId_ = 1;
    std::shared_ptr<bool> alive_;
};

}  // namespace zindo::platform
