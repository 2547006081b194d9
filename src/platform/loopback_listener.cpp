#include "platform/loopback_listener.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/clock.h"
#include "platform/bridge_wire.h"
#include "platform/runtime_dir.h"

namespace zindo::platform {

namespace {

// Unequal sizes return at once; for equal sizes every byte is visited, so the time does not show
// where the first difference lies.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;  // the same time whatever byte differs
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Writes the file with mode 0600 under a temporary name, then renames it into place.
bool WritePrivateFile(const QString& path, const QByteArray& text, QString* error) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".new";
    ::unlink(temp.constData());
    // O_EXCL fails on an existing file, hence the unlink of a leftover temp just before;
    // O_NOFOLLOW refuses a symbolic link there.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0 && ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    // The descriptor is closed even after a failed write, and a failing close also counts as
    // failure.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    // The rename swaps the file in one step, so readers see the old text or the whole new text,
    // never a partial one.
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(temp.constData());
    }
    return ok;
}

}  // namespace

// Fills 32 bytes from getrandom, retrying on EINTR and on short reads; returns empty on any other
// failure, else 64 hex characters.
QByteArray RandomSecretHex() {
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += static_cast<size_t>(n);
    }
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

// buffer keeps received bytes not yet taken as a frame; opened turns true after a correct hello.
struct LoopbackListener::Conn {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool opened = false;
    std::unique_ptr<common::Timer> helloTimer;
};

LoopbackListener::LoopbackListener(common::Clock& clock, Handlers handlers, QObject* parent)
    : QObject(parent), clock_(clock), handlers_(std::move(handlers)), alive_(std::make_shared<bool>(true)) {}

LoopbackListener::~LoopbackListener() {
    *alive_ = false;
    close();
}

bool LoopbackListener::listen(QString* error, const QString& filePath) {
    close();
    // Each listen makes a new secret, so the secret in an older file no longer opens a connection.
    secret_ = RandomSecretHex();
    if (secret_.isEmpty()) {
        if (error) *error = QStringLiteral("no random secret from the system");
        return false;
    }
    filePath_ = filePath;
    if (filePath_.isEmpty()) {
        const QString dir = RuntimeDir(error);
        if (dir.isEmpty()) return false;
        filePath_ = dir + u'/' + QLatin1String(bridge::kBridgeFileName);
    }
    server_ = new QTcpServer(this);
    server_->setMaxPendingConnections(kMaxUnauthenticated);
    // Port 0 lets the system choose; serverPort reports the chosen one for the file.
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        if (error) *error = QStringLiteral("cannot listen on 127.0.0.1: ") + server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QTcpServer::newConnection, this, &LoopbackListener::onNewConnection);
    fileText_ = QByteArray::fromStdString(bridge::WriteBridgeFile({server_->serverPort(), secret_.toStdString()}));
    if (!WritePrivateFile(filePath_, fileText_, error)) {
        close();
        return false;
    }
    return true;
}

void LoopbackListener::close() {
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
        // The file goes only while it is still ours (a newer server may have replaced it).
        QFile f(filePath_);
        // Compares with fileText_, so a file rewritten by another listener stays.
        if (f.open(QIODevice::ReadOnly) && f.readAll() == fileText_) QFile::remove(filePath_);
    }
    while (!conns_.empty()) drop(conns_.begin()->first);
}

uint16_t LoopbackListener::port() const { return server_ ? server_->serverPort() : 0; }

void LoopbackListener::onNewConnection() {
    // Takes every pending connection in one call; over kMaxBridgeConnections a new one is aborted
    // at once.
    while (QTcpSocket* s = server_ ? server_->nextPendingConnection() : nullptr) {
        if (static_cast<int>(conns_.size()) >= kMaxBridgeConnections) {
            s->abort();
            s->deleteLater();
            continue;
        }
        int waiting = 0;
        for (const auto& [id, c] : conns_) waiting += c->opened ? 0 : 1;
        // Makes room by dropping the first not-yet-opened connection found in conns_.
        if (waiting >= kMaxUnauthenticated) dropOldestUnauthenticated();
        const uint64_t id = nextId_++;
        auto c = std::make_unique<Conn>();
        c->socket = s;
        // Drops the connection when the hello has not arrived in time; the timer is released once
        // it has.
        c->helloTimer = clock_.createTimer([this, id] { drop(id); });
        c->helloTimer->start(kHelloTimeout_ms);
        connect(s, &QTcpSocket::readyRead, this, [this, id] { onReadable(id); });
        // Queued, so onGone runs later from the event loop rather than inside the socket's own
        // signal.
        connect(s, &QTcpSocket::disconnected, this, [this, id] { onGone(id); }, Qt::QueuedConnection);
        connect(s, &QTcpSocket::errorOccurred, this, [this, id] { onGone(id); }, Qt::QueuedConnection);
        conns_[id] = std::move(c);
        // Data may have arrived before readyRead was connected.
        if (s->bytesAvailable() > 0) onReadable(id);
    }
}

void LoopbackListener::dropOldestUnauthenticated() {
    for (const auto& [id, c] : conns_)
        if (!c->opened) return drop(id);
}

void LoopbackListener::onReadable(uint64_t id) {
    // The copy keeps the flag readable even when a handler destroys this listener.
    auto alive = alive_;
    for (;;) {
        // Looked up again each round because a handler may have dropped this id.
        auto it = conns_.find(id);
        if (it == conns_.end()) return;
        Conn& c = *it->second;
        c.buffer += c.socket->readAll();
        if (c.buffer.size() < 4) return;
        const auto len = bridge::Reader(std::string_view(c.buffer.constData(), 4)).u32();
        if (*len > bridge::kMaxRequestBytes) return drop(id);
        // A frame is a 4-byte length then that many bytes: a length of 10 waits until 14 bytes are
        // buffered.
        if (c.buffer.size() < 4 + static_cast<qsizetype>(*len)) return;
        const QByteArray payload = c.buffer.mid(4, *len);
        c.buffer.remove(0, 4 + *len);
        if (!c.opened) {
            const QByteArray expected = QByteArray::fromStdString(std::string(bridge::kBridgeHello)) + secret_;
            if (!SameBytes(payload, expected)) return drop(id);
            c.opened = true;
            c.helloTimer.reset();
            c.socket->write(QByteArray::fromStdString(bridge::Frame("OK")));
            if (handlers_.opened) handlers_.opened(id);
        } else if (handlers_.frame) {
            handlers_.frame(id, payload);
        }
        if (!*alive) return;
    }
}

bool LoopbackListener::send(uint64_t id, const QByteArray& payload) {
    auto it = conns_.find(id);
    if (it == conns_.end() || !it->second->opened) return false;
    // A non-negative result only means the frame was queued for writing.
    return it->second->socket->write(QByteArray::fromStdString(bridge::Frame(payload.toStdString()))) >= 0;
}

void LoopbackListener::onGone(uint64_t id) { drop(id); }

void LoopbackListener::drop(uint64_t id) {
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    std::unique_ptr<Conn> c = std::move(it->second);
    conns_.erase(it);
    // Cuts this object's signal connections first, so no queued onGone or onReadable acts on the
    // erased id.
    c->socket->disconnect(this);
    c->socket->abort();
    c->socket->deleteLater();
    if (c->opened && handlers_.closed) handlers_.closed(id);
}

}  // namespace zindo::platform
