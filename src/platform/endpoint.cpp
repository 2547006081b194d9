#include "platform/endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/runtime_dir.h"

namespace zindo::platform {

namespace {

constexpr size_t kHeaderBytes = 12;      // kind, 3 reserved, channel, sequence
constexpr size_t kAckBytes = 8;          // 0x81, 3 reserved, sequence
constexpr uint8_t kAckKind = 0x81;
constexpr size_t kRecvBufferBytes = kHeaderBytes + kMaxCopyDataBytes + 1024;
constexpr int kMessagesPerWakeup = 64;   // keeps the event loop responsive under a burst
constexpr size_t kMaxConnections = 64;   // per endpoint; the longest idle one makes room
constexpr size_t kMaxConnectionsPerPeer = 16;
constexpr int kSpareDescriptors = 32;    // never taken by connections

bool fillAddress(const QString& path, sockaddr_un* addr) {
    const QByteArray p = path.toLocal8Bit();
    if (p.isEmpty() || static_cast<size_t>(p.size()) >= sizeof(addr->sun_path)) return false;
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, p.constData(), static_cast<size_t>(p.size()));
    return true;
}

// The peer's process id when it runs as this user; nullopt otherwise.
std::optional<pid_t> sameUserPeer(int fd) {
    ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) return std::nullopt;
    return cred.pid;
}

bool peerIsSameUser(int fd) { return sameUserPeer(fd).has_value(); }

// A spare descriptor held while listening: when the process runs out of descriptors, it is
// let go for a moment to take a waiting connection off the queue and close it, so the queue
// drains instead of waking the event loop again and again.
int openReserve() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// The lowest descriptor number an accepted connection may not reach: the rest is kept for the
// program itself (its X connection, files, pictures). Descriptors are handed out lowest first,
// so a connection numbered at or above it means fewer spare ones than that are left.
int descriptorCeiling() {
    rlimit lim {};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return INT32_MAX;
    const auto soft = static_cast<int64_t>(std::min<rlim_t>(lim.rlim_cur, INT32_MAX));
    return static_cast<int>(std::max<int64_t>(soft - kSpareDescriptors, 0));
}

using SteadyClock = std::chrono::steady_clock;

int remainingMs(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

SteadyClock::time_point deadlineIn(int timeout_ms) { return SteadyClock::now() + std::chrono::milliseconds(std::max(0, timeout_ms)); }

constexpr int kConnectRetry_ms = 5;  // a listener with a full queue is asked again this often

enum class Reach { Connected, Busy, Absent };

// Connects to an endpoint socket without ever blocking past the deadline: a listener whose
// queue is full (its owner stopped or flooded) is asked again until then and reported Busy.
// Sets *fd_out on Connected.
Reach connectTo(const QString& path, SteadyClock::time_point deadline, int* fd_out) {
    sockaddr_un addr {};
    if (!fillAddress(path, &addr)) return Reach::Absent;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Reach::Absent;
    while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (errno == EINTR) continue;
        const int left = remainingMs(deadline);
        if (errno == EAGAIN && left > 0) {
            ::poll(nullptr, 0, std::min(left, kConnectRetry_ms));
            continue;
        }
        const bool busy = errno == EAGAIN;
        ::close(fd);
        return busy ? Reach::Busy : Reach::Absent;
    }
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        return Reach::Absent;
    }
    *fd_out = fd;
    return Reach::Connected;
}

// A look without waiting: true when someone listens there, even with a full queue.
bool someoneListens(const QString& path) {
    int fd = -1;
    const Reach r = connectTo(path, SteadyClock::now(), &fd);
    if (fd >= 0) ::close(fd);
    return r != Reach::Absent;
}

}  // namespace

QString EndpointPath(const QString& caption) {
    const QString dir = RuntimeDir();
    if (dir.isEmpty()) return QString();
    // Captions become file names: keep them readable, but never let them leave the folder.
    QString name = caption;
    name.replace(u'/', u'_');
    if (name.isEmpty() || name == u"." || name == u"..") name = u'_' + name;
    return dir + u'/' + name;
}

bool EndpointExists(const QString& caption) { return someoneListens(EndpointPath(caption)); }

QString CutToAtom(const QString& text, int max_chars) {
    if (text.size() <= max_chars) return text;
    QString cut = text.left(max_chars);
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

// ---------------------------------------------------------------------------------------
// Server

struct EndpointServer::Connection {
    int fd = -1;
    pid_t peer = 0;
    uint64_t lastActive = 0;  // the server's activity count at its last message; 0: none yet
    bool inHandler = false;
    QSocketNotifier* notifier = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~Connection() {
        *alive = false;
        delete notifier;
        if (fd >= 0) ::close(fd);
    }
};

EndpointServer::EndpointServer(QString caption, Handler handler, QObject* parent)
    : QObject(parent), caption_(std::move(caption)), handler_(std::move(handler)), alive_(std::make_shared<bool>(true)) {}

EndpointServer::~EndpointServer() {
    *alive_ = false;
    close();
}

bool EndpointServer::listen(QString* error) {
    close();
    QString dirError;
    if (RuntimeDir(&dirError).isEmpty()) {
        if (error) *error = dirError;
        return false;
    }
    path_ = EndpointPath(caption_);
    sockaddr_un addr {};
    if (!fillAddress(path_, &addr)) {
        if (error) *error = QStringLiteral("endpoint path too long: %1").arg(path_);
        return false;
    }
    const QByteArray p = path_.toLocal8Bit();
    struct stat st {};
    if (::lstat(p.constData(), &st) == 0) {
        if (someoneListens(path_)) {
            if (error) *error = QStringLiteral("endpoint %1 is owned by a running process").arg(caption_);
            path_.clear();
            return false;
        }
        ::unlink(p.constData());  // stale: its owner is gone
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const mode_t oldMask = ::umask(0077);
    const int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::umask(oldMask);
    if (rc != 0 || ::listen(fd, 128) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        path_.clear();
        return false;
    }
    listenFd_ = fd;
    reserveFd_ = openReserve();
    fdCeiling_ = descriptorCeiling();
    acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, [this] { onAccept(); });
    return true;
}

void EndpointServer::close() {
    conns_.clear();
    delete acceptNotifier_;
    acceptNotifier_ = nullptr;
    if (reserveFd_ >= 0) ::close(reserveFd_);
    reserveFd_ = -1;
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        // Remove the socket file only when it is still ours (a successor may have replaced it).
        if (!path_.isEmpty()) ::unlink(path_.toLocal8Bit().constData());
    }
    path_.clear();
}

void EndpointServer::onAccept() {
    for (int i = 0; i < kMessagesPerWakeup; ++i) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            if ((errno == EMFILE || errno == ENFILE) && shedWaitingConnection()) continue;
            return;
        }
        const std::optional<pid_t> peer = sameUserPeer(fd);
        if (!peer || fd >= fdCeiling_) {  // another user's peer, or too few descriptors left
            ::close(fd);
            continue;
        }
        makeRoomFor(*peer);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->peer = *peer;
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        Connection* raw = c.get();
        connect(c->notifier, &QSocketNotifier::activated, this, [this, raw] { onReadable(raw); });
        conns_.push_back(std::move(c));
    }
}

bool EndpointServer::shedWaitingConnection() {
    if (reserveFd_ < 0) return false;
    ::close(reserveFd_);
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    reserveFd_ = openReserve();
    return fd >= 0;
}

void EndpointServer::makeRoomFor(pid_t peer) {
    const auto fromPeer = std::count_if(conns_.begin(), conns_.end(), [peer](const auto& c) { return c->peer == peer; });
    if (static_cast<size_t>(fromPeer) >= kMaxConnectionsPerPeer) dropIdlest([peer](const Connection& c) { return c.peer == peer; });
    if (conns_.size() >= kMaxConnections) dropIdlest([](const Connection&) { return true; });
}

void EndpointServer::dropIdlest(const std::function<bool(const Connection&)>& among) {
    Connection* idlest = nullptr;
    for (const auto& c : conns_) {
        if (!among(*c) || c->inHandler) continue;
        char probe = 0;
        if (::recv(c->fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0) continue;  // a message waits
        // Connections that never sent anything go first, then the one quiet the longest.
        if (!idlest || c->lastActive < idlest->lastActive) idlest = c.get();
    }
    if (idlest) dropConnection(idlest);
}

void EndpointServer::dropConnection(Connection* c) {
    auto it = std::find_if(conns_.begin(), conns_.end(), [c](const auto& p) { return p.get() == c; });
    if (it == conns_.end()) return;
    // The notifier may be the sender of the signal we are running in: delete it later.
    (*it)->notifier->setEnabled(false);
    (*it)->notifier->deleteLater();
    (*it)->notifier = nullptr;
    conns_.erase(it);
}

void EndpointServer::onReadable(Connection* c) {
    std::weak_ptr<bool> serverAlive = alive_;
    std::weak_ptr<bool> connAlive = c->alive;
    static thread_local std::vector<char> buffer(kRecvBufferBytes);
    for (int i = 0; i < kMessagesPerWakeup; ++i) {
        const ssize_t n = ::recv(c->fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            dropConnection(c);
            return;
        }
        if (n == 0) {  // the peer went away
            dropConnection(c);
            return;
        }
        if (static_cast<size_t>(n) < kHeaderBytes) continue;  // not one of our frames
        const auto kind = static_cast<uint8_t>(buffer[0]);
        uint32_t channel = 0;
        uint32_t seq = 0;
        std::memcpy(&channel, buffer.data() + 4, 4);
        std::memcpy(&seq, buffer.data() + 8, 4);
        const bool truncated = static_cast<size_t>(n) > buffer.size();
        const size_t payloadBytes = std::min(static_cast<size_t>(n), buffer.size()) - kHeaderBytes;

        ReceivedMessage msg;
        msg.channel = channel;
        bool deliver = true;
        switch (kind) {
        case static_cast<uint8_t>(MessageKind::CopyData):
            msg.kind = MessageKind::CopyData;
            deliver = !truncated && payloadBytes <= static_cast<size_t>(kMaxCopyDataBytes);
            break;
        case static_cast<uint8_t>(MessageKind::PipeMsg): msg.kind = MessageKind::PipeMsg; break;
        case static_cast<uint8_t>(MessageKind::Close): msg.kind = MessageKind::Close; break;
        default: deliver = false; break;
        }
        c->lastActive = ++activity_;
        if (deliver) {
            msg.bytes = QByteArray(buffer.data() + kHeaderBytes, static_cast<qsizetype>(payloadBytes));
            // The handler may run a nested event loop: keep this connection quiet meanwhile so
            // its messages stay in order.
            c->notifier->setEnabled(false);
            c->inHandler = true;
            handler_(msg);
            if (serverAlive.expired() || !*serverAlive.lock() || connAlive.expired() || !*connAlive.lock()) return;
            c->inHandler = false;
            if (c->notifier) c->notifier->setEnabled(true);
        }
        if (kind == static_cast<uint8_t>(MessageKind::CopyData)) {
            char ack[kAckBytes] = {static_cast<char>(kAckKind), 0, 0, 0};
            std::memcpy(ack + 4, &seq, 4);
            ::send(c->fd, ack, sizeof(ack), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Client

EndpointClient::EndpointClient(QString caption) : caption_(std::move(caption)) {}

EndpointClient::~EndpointClient() { disconnect(); }

void EndpointClient::disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

SendResult EndpointClient::ensureConnected(int timeout_ms) {
    if (fd_ >= 0) return SendResult::Delivered;
    switch (connectTo(EndpointPath(caption_), deadlineIn(timeout_ms), &fd_)) {
    case Reach::Connected: return SendResult::Delivered;
    case Reach::Busy: return SendResult::Timeout;
    case Reach::Absent: break;
    }
    return SendResult::NoEndpoint;
}

SendResult EndpointClient::sendFrame(MessageKind kind, uint32_t channel, uint32_t seq, const QByteArray& payload, int timeout_ms) {
    std::vector<char> frame(kHeaderBytes + static_cast<size_t>(payload.size()));
    frame[0] = static_cast<char>(kind);
    std::memcpy(frame.data() + 4, &channel, 4);
    std::memcpy(frame.data() + 8, &seq, 4);
    if (!payload.isEmpty()) std::memcpy(frame.data() + kHeaderBytes, payload.constData(), static_cast<size_t>(payload.size()));
    const auto deadline = deadlineIn(timeout_ms);
    while (true) {
        const ssize_t n = ::send(fd_, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return SendResult::Delivered;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return SendResult::Failed;
        // The receiver's queue is full: wait for room, but not past the time-out.
        const int left = remainingMs(deadline);
        if (left <= 0) return SendResult::Timeout;
        pollfd p {fd_, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
}

SendResult EndpointClient::sendCopyData(uint32_t channel, const QByteArray& utf8, int timeout_ms) {
    if (utf8.size() > kMaxCopyDataBytes) return SendResult::TooLarge;
    const auto deadline = deadlineIn(timeout_ms);
    const uint32_t seq = nextSeq_++;
    // A kept connection may have gone stale (the receiver restarted): reconnect once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = fd_ >= 0;
        if (const SendResult c = ensureConnected(remainingMs(deadline)); c != SendResult::Delivered) return c;
        const SendResult r = sendFrame(MessageKind::CopyData, channel, seq, utf8, remainingMs(deadline));
        if (r == SendResult::Delivered) break;
        if (r == SendResult::Timeout) return r;
        disconnect();
        if (!reused) return SendResult::Failed;
    }
    while (true) {
        char ack[kAckBytes + 8];
        const ssize_t n = ::recv(fd_, ack, sizeof(ack), MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(kAckBytes) && static_cast<uint8_t>(ack[0]) == kAckKind) {
            uint32_t got = 0;
            std::memcpy(&got, ack + 4, 4);
            if (got == seq) return SendResult::Delivered;
            continue;  // a late answer to an earlier message that timed out
        }
        if (n == 0) {
            disconnect();
            return SendResult::Failed;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            disconnect();
            return SendResult::Failed;
        }
        if (n > 0) continue;
        const int left = remainingMs(deadline);
        if (left <= 0) return SendResult::Timeout;
        pollfd p {fd_, POLLIN, 0};
        ::poll(&p, 1, left);
    }
}

SendResult EndpointClient::postPipeMsg(const QString& text, int timeout_ms) {
    const QByteArray bytes = CutToAtom(text).toUtf8();
    const auto deadline = deadlineIn(timeout_ms);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = fd_ >= 0;
        if (const SendResult c = ensureConnected(remainingMs(deadline)); c != SendResult::Delivered) return c;
        const SendResult r = sendFrame(MessageKind::PipeMsg, 0, 0, bytes, remainingMs(deadline));
        if (r == SendResult::Delivered || r == SendResult::Timeout) return r;
        disconnect();
        if (!reused) return r;
    }
    return SendResult::Failed;
}

SendResult EndpointClient::postClose(int timeout_ms) {
    const auto deadline = deadlineIn(timeout_ms);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = fd_ >= 0;
        if (const SendResult c = ensureConnected(remainingMs(deadline)); c != SendResult::Delivered) return c;
        const SendResult r = sendFrame(MessageKind::Close, 0, 0, QByteArray(), remainingMs(deadline));
        if (r == SendResult::Delivered || r == SendResult::Timeout) return r;
        disconnect();
        if (!reused) return r;
    }
    return SendResult::Failed;
}

}  // namespace zindo::platform
