// A blocking client of the automation server's loopback bridge, as the Windows side is, for
// tests and benchmarks; it finds the server through the bridge file of ZINDO_RUNTIME_DIR. One
// thread; owns its socket.
#pragma once

#include <QFile>
#include <QTcpSocket>
#include <optional>

#include "platform/bridge_wire.h"
#include "player_test_support.h"

namespace zindo::testing {

namespace bridge = zindo::platform::bridge;

inline QString BridgeFilePath() { return qEnvironmentVariable("ZINDO_RUNTIME_DIR") + "/" + bridge::kBridgeFileName; }

inline std::optional<bridge::BridgeFile> ReadBridge() {
    QFile f(BridgeFilePath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return bridge::ReadBridgeFile(f.readAll().toStdString());
}

// A blocking client of the bridge, as the Windows side is.
class BridgeClient {
public:
    bool connect() {
        const auto file = ReadBridge();
        if (!file) return false;
        secret_ = QByteArray::fromStdString(file->secret);
        socket_.connectToHost(QStringLiteral("127.0.0.1"), file->port);
        return socket_.waitForConnected(5000);
    }
    bool hello(const QByteArray& secret = {}) {
        sendRaw(QByteArray::fromStdString(std::string(bridge::kBridgeHello)) + (secret.isNull() ? secret_ : secret));
        return readFrame() == "OK";
    }
    bool open() { return connect() && hello(); }
    void sendRaw(const QByteArray& payload) {
        socket_.write(QByteArray::fromStdString(bridge::Frame(payload.toStdString())));
        socket_.waitForBytesWritten(5000);
    }
    // The next frame; empty when the server closed the connection or said nothing for 5 s.
    QByteArray readFrame() {
        while (buffer_.size() < 4 || buffer_.size() < 4 + frameLength()) {
            if (socket_.state() != QAbstractSocket::ConnectedState && socket_.bytesAvailable() == 0) return {};
            if (!socket_.waitForReadyRead(5000) && socket_.bytesAvailable() == 0) return {};
            buffer_ += socket_.readAll();
        }
        const QByteArray payload = buffer_.mid(4, frameLength());
        buffer_.remove(0, 4 + payload.size());
        return payload;
    }
    bridge::Answer call(bridge::CallKind kind, int32_t dispId, std::vector<bridge::Value> args) {
        sendRaw(QByteArray::fromStdString(bridge::WriteRequest({kind, dispId, std::move(args)})));
        for (;;) {
            const QByteArray frame = readFrame();
            const auto a = bridge::ReadAnswer(frame.toStdString());
            if (!a) return bridge::Answer{bridge::AnswerStatus::Error, {}, bridge::BridgeError::Malformed, "no answer"};
            if (a->status != bridge::AnswerStatus::Working) return *a;
        }
    }
    bridge::Answer method(int32_t dispId, std::vector<bridge::Value> args = {}) { return call(bridge::CallKind::Method, dispId, std::move(args)); }
    // True when the server closed the connection.
    bool closedByServer() {
        if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(5000);
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }
    void close() {
        socket_.disconnectFromHost();
        if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(2000);
    }

private:
    qsizetype frameLength() const { return static_cast<qsizetype>(*bridge::Reader(buffer_.left(4).toStdString()).u32()); }
    QTcpSocket socket_;
    QByteArray secret_;
    QByteArray buffer_;
};

}  // namespace zindo::testing
