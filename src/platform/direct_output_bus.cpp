/*
 * Sends method calls to the D-Bus service named by kService, kPath and kInterface. The calls go
 * over the session bus, or over a private connection to busAddress_ when one is given.
 * connection() opens that link lazily and every call goes through it. Init is asynchronous and
 * reports success through its callback once the reply arrives, while Finish and
 * UpdateNamedTableElement are fire-and-forget. The destructor releases a private connection and
 * disconnects it by its name.
 */
#include "platform/direct_output_bus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QMetaObject>
#include <atomic>

namespace zindo::platform {

namespace {

QDBusMessage MethodCall(const QString& method, const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createMethodCall(QLatin1String(DirectOutputBus::kService),
                                                      QLatin1String(DirectOutputBus::kPath),
                                                      QLatin1String(DirectOutputBus::kInterface), method);
    msg.setArguments(args);
    return msg;
}

// A private connection needs a name unique in the process.
QString NextConnectionName() {
    // The counter is atomic so names stay distinct across threads, e.g. the first private bus gets
    // "zindo-direct-output-0".
    static std::atomic<int> counter{0};
    return QStringLiteral("zindo-direct-output-") + QString::number(counter.fetch_add(1));
}

}  // namespace

DirectOutputBus::DirectOutputBus(QString busAddress) : busAddress_(std::move(busAddress)) {}

DirectOutputBus::~DirectOutputBus() {
    if (!connectionName_.isEmpty()) {
        // The member's copy is released first, so nothing here still refers to the named
        // connection when it is disconnected.
        connection_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

QDBusConnection& DirectOutputBus::connection() {
    if (!connection_) {
        // The shared session bus gets no private name, so the destructor never disconnects it.
        if (busAddress_.isEmpty()) {
            connection_ = QDBusConnection::sessionBus();
        } else {
            connectionName_ = NextConnectionName();
            connection_ = QDBusConnection::connectToBus(busAddress_, connectionName_);
        }
    }
    return *connection_;
}

void DirectOutputBus::Init(const QString& n1, const QString& n2, const QString& n3, std::function<void(bool)> done) {
    QDBusConnection& bus = connection();
    if (!bus.isConnected()) {
        // Failure is reported through a queued call, so done always runs after Init returns, as on
        // the asynchronous path.
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    const QDBusPendingCall call = bus.asyncCall(MethodCall(QStringLiteral("Init"), {n1, n2, n3}), kCallTimeout_ms);
    // The watcher is parented to this object, so if the object is destroyed first the watcher goes
    // with it and done is never called.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        // isError is true for an error reply and also when kCallTimeout_ms passes without one.
        const bool ok = !w->isError();
        w->deleteLater();
        done(ok);
    });
}

void DirectOutputBus::Finish() { send(QStringLiteral("Finish"), {}); }

void DirectOutputBus::UpdateNamedTableElement(const QString& element, int value) {
    send(QStringLiteral("UpdateNamedTableElement"), {element, value});
}

void DirectOutputBus::send(const QString& method, const QVariantList& args) {
    QDBusConnection& bus = connection();
    // Queued on the connection and sent in order; a reply or an error is not waited for.
    if (bus.isConnected()) bus.send(MethodCall(method, args));
}

}  // namespace zindo::platform
