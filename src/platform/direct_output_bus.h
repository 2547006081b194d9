// DirectOutputBus: calls to a DirectOutput service on the D-Bus session bus (name
// "org.zindo.DirectOutput", object "/org/zindo/DirectOutput", interface
// "org.zindo.DirectOutput"), the bridge to a feedback-device framework. No call ever waits:
// Init answers later through its call-back, Finish and UpdateNamedTableElement are sent without
// waiting for a reply. Every failure (no bus, no such service, an error reply, no answer
// within kCallTimeout_ms) is quiet. The real DirectOutputLink. Create, call and destroy on one
// thread with an event loop (the driver's GUI thread); the call-backs run there. Owns its bus
// connection and the watchers of calls in flight.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/direct_output_link.h"

namespace zindo::platform {

class DirectOutputBus : public QObject, public DirectOutputLink {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.zindo.DirectOutput";
    static constexpr const char* kPath = "/org/zindo/DirectOutput";
    static constexpr const char* kInterface = "org.zindo.DirectOutput";
    // How long an Init may go unanswered before it counts as failed.
    static constexpr int kCallTimeout_ms = 1000;

    // busAddress: the bus to use; empty for the user's session bus. The connection is made at
    // the first call.
    explicit DirectOutputBus(QString busAddress = {});
    ~DirectOutputBus() override;
    DirectOutputBus(const DirectOutputBus&) = delete;
    DirectOutputBus& operator=(const DirectOutputBus&) = delete;

    // Init(sss); done(true) once the service answered without error, done(false) otherwise.
    // done always runs later from the event loop, never inside this call.
    void Init(const QString& n1, const QString& n2, const QString& n3, std::function<void(bool ok)> done) override;
    // Finish() and UpdateNamedTableElement(si), sent in order behind earlier calls.
    void Finish() override;
    void UpdateNamedTableElement(const QString& element, int value) override;

private:
    // The connection, made on first use (not connected when there is no bus).
    QDBusConnection& connection();
    void send(const QString& method, const QVariantList& args);

    QString busAddress_;
    QString connectionName_;
    std::optional<QDBusConnection> connection_;
};

}  // namespace zindo::platform
