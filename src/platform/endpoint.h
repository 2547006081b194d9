// Named endpoints between our processes, standing in for windows found by caption: a
// Unix-domain SOCK_SEQPACKET socket named after the caption in the runtime folder. Three
// message kinds: a synchronous copy-data message (channel + up to 8192 bytes, acknowledged
// after the receiver's handler returned), an asynchronous text post cut to 255 characters,
// and a close request.
//
// EndpointServer: created and used on one thread with a Qt event loop (the GUI thread); it
// owns its listening socket, its connections, a spare descriptor and the socket file. It holds
// at most 64 connections, 16 per peer process (the idlest one makes room for a new one), never
// lets connections take the last 32 descriptors of the process, and drains its queue when the
// process is out of descriptors. EndpointClient: one thread
// at a time; it owns one connection.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

namespace zindo::platform {

enum class MessageKind : uint8_t { CopyData = 1, PipeMsg = 2, Close = 3 };

constexpr int kMaxCopyDataBytes = 8192;   // the copy-data payload limit
constexpr int kAtomMaxChars = 255;        // a posted text holds at most this many characters
constexpr int kPipeReadMaxChars = 511;    // the receiver reads at most this many
constexpr int kDefaultPostTimeout_ms = 2000;

struct ReceivedMessage {
    MessageKind kind = MessageKind::PipeMsg;
    uint32_t channel = 0;
    QByteArray bytes;  // UTF-8 payload: the copy-data bytes or the posted text
};

// Path of the endpoint of a caption; empty when the runtime folder is unusable.
QString EndpointPath(const QString& caption);

// True when an endpoint of that caption has a live owner (the "window exists" test), also when
// its queue is full because the owner is stopped or flooded. Never waits.
bool EndpointExists(const QString& caption);

// Cuts a text to what a posted message carries (255 UTF-16 units, never half a pair).
QString CutToAtom(const QString& text, int max_chars = kAtomMaxChars);

class EndpointServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const ReceivedMessage&)>;

    EndpointServer(QString caption, Handler handler, QObject* parent = nullptr);
    ~EndpointServer() override;

    // Owns the endpoint: replaces a stale one (its process died); fails when a live process
    // owns it or the runtime folder is unusable.
    bool listen(QString* error = nullptr);
    void close();
    bool isListening() const { return listenFd_ >= 0; }
    const QString& caption() const { return caption_; }
    int connectionCount() const { return static_cast<int>(conns_.size()); }

private:
    struct Connection;
    void onAccept();
    // Out of descriptors: takes one waiting connection off the queue and closes it.
    bool shedWaitingConnection();
    // Keeps a peer's connections and all connections under their limits by dropping the idlest.
    void makeRoomFor(pid_t peer);
    void dropIdlest(const std::function<bool(const Connection&)>& among);
    void onReadable(Connection* c);
    void dropConnection(Connection* c);

    QString caption_;
    QString path_;
    Handler handler_;
    int listenFd_ = -1;
    int reserveFd_ = -1;
    int fdCeiling_ = 0;
    uint64_t activity_ = 0;  // counts received messages; orders connections by their last one
    QSocketNotifier* acceptNotifier_ = nullptr;
    std::vector<std::unique_ptr<Connection>> conns_;
    std::shared_ptr<bool> alive_;
};

enum class SendResult { Delivered, NoEndpoint, Timeout, TooLarge, Failed };

class EndpointClient {
public:
    explicit EndpointClient(QString caption);
    ~EndpointClient();
    EndpointClient(const EndpointClient&) = delete;
    EndpointClient& operator=(const EndpointClient&) = delete;

    // Every call takes at most its timeout_ms, connecting included.
    // Delivers bytes and waits until the receiver's handler returned, at most timeout_ms.
    SendResult sendCopyData(uint32_t channel, const QByteArray& utf8, int timeout_ms);
    // Posts a text (cut to 255 characters); waits only while the receiver's queue is full.
    SendResult postPipeMsg(const QString& text, int timeout_ms = kDefaultPostTimeout_ms);
    // Posts the close request.
    SendResult postClose(int timeout_ms = kDefaultPostTimeout_ms);

    bool isConnected() const { return fd_ >= 0; }
    void disconnect();

private:
    // Connects when not connected; Timeout when the receiver's queue stays full for timeout_ms.
    SendResult ensureConnected(int timeout_ms);
    SendResult sendFrame(MessageKind kind, uint32_t channel, uint32_t seq, const QByteArray& payload, int timeout_ms);

    QString caption_;
    int fd_ = -1;
    uint32_t nextSeq_ = 1;
};

}  // namespace zindo::platform
