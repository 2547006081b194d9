// A private D-Bus bus (a dbus-daemon of the test's own) and a stand-in DirectOutput service on
// it that records every call it gets, and answers them, answers with an error, or never
// answers. Test (GUI) thread only; each object owns its process or its bus connection.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <atomic>

#include "desktop_session.h"
#include "wait_for.h"

namespace zindo::testing {

// A bus daemon of its own; address() is empty when it did not start.
class PrivateBus {
public:
    PrivateBus() {
        EndWithTest(daemon_);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) return;
        QByteArray out;
        WaitFor([&] {
            daemon_.waitForReadyRead(50);
            out += daemon_.readAllStandardOutput();
            return out.contains('\n') || daemon_.state() == QProcess::NotRunning;
        }, 10000);
        address_ = QString::fromUtf8(out.trimmed());
    }
    ~PrivateBus() { EndProcess(daemon_); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// Serves org.zindo.DirectOutput at /org/zindo/DirectOutput on its own connection to the bus.
class DirectOutputStandIn : public QDBusVirtualObject {
public:
    enum class Answer { Reply, Error, Never };

    DirectOutputStandIn(const QString& busAddress, Answer answer)
        : answer_(answer),
          name_(QStringLiteral("zindo-direct-output-standin-") + QString::number(counter().fetch_add(1))),
          bus_(QDBusConnection::connectToBus(busAddress, name_)) {
        registered_ = bus_.isConnected() && bus_.registerService(QStringLiteral("org.zindo.DirectOutput")) &&
                      bus_.registerVirtualObject(QStringLiteral("/org/zindo/DirectOutput"), this);
    }
    ~DirectOutputStandIn() override {
        bus_.unregisterObject(QStringLiteral("/org/zindo/DirectOutput"));
        bus_.unregisterService(QStringLiteral("org.zindo.DirectOutput"));
        QDBusConnection::disconnectFromBus(name_);
    }

    bool registered() const { return registered_; }
    // Each call as "Method(arg,arg)", in arrival order.
    QStringList calls;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.zindo.DirectOutput")) return false;
        QStringList args;
        for (const QVariant& v : message.arguments()) args << v.toString();
        calls << message.member() + u'(' + args.join(u',') + u')';
        if (answer_ == Answer::Reply)
            connection.send(message.createReply());
        else if (answer_ == Answer::Error)
            connection.send(message.createErrorReply(QStringLiteral("org.zindo.DirectOutput.Error.Failed"),
                                                     QStringLiteral("no devices")));
        return true;  // Never: the call stays unanswered
    }

private:
    static std::atomic<int>& counter() {
        static std::atomic<int> n{0};
        return n;
    }
    Answer answer_;
    QString name_;
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace zindo::testing
