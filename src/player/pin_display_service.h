// The automation server on the session bus: the factory object (Create, CreateNamed,
// Release), the automation objects below it served through one virtual object, and their
// lifetime: an object from Create belongs to its caller's bus connection, goes with it and
// may be released by it alone; a named one lives until released. When the last object of a
// server started by the bus goes, the server ends; so does one started by the bus that has no
// object 10 s after it took its name (a look at its interface starts it, and nobody may ever
// create one). GUI thread only; owns the objects (a call in progress keeps its object
// alive until it returns). An initialisation that waits for the driver answers later, when
// the driver has answered or its limit has passed; other calls to that object wait behind it
// in their order, calls to other objects go on meanwhile. A server that loses its bus (the
// session ended, the bus daemon went) can serve nobody again: it releases every object (the
// driver hears ZNDX for each) and ends as after its last release, the driver with it.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QObject>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace zindo::common {
class Timer;
}

namespace zindo::player {

constexpr int kIdleExit_ms = 10000;  // a server started by the bus without objects ends after this
// How often the server looks whether its bus connection still stands, besides hearing the
// connection's own "Disconnected" signal.
constexpr int kBusCheck_ms = 1000;

class TPinDisplay;
class TZNDMainForm;

class PinDisplayService;

// Serves every object path below the objects' folder.
class PinDisplayTree : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit PinDisplayTree(PinDisplayService& service) : service_(service) {}
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Queued {
        QDBusMessage message;
        QDBusConnection connection;
    };
    void dispatch(const QDBusMessage& message, const QDBusConnection& connection);
    void runQueued(const QString& path);

    PinDisplayService& service_;
    std::set<QString> waiting_;                     // objects with a call waiting for the driver
    std::map<QString, std::deque<Queued>> queued_;  // calls behind it, by object path
};

class PinDisplayService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zindo.ZindoPlayer.Factory")
public:
    PinDisplayService(TZNDMainForm& form, QDBusConnection bus);
    ~PinDisplayService() override;

    // Exports the factory and the objects, then takes the bus name. False (with the reason)
    // when the bus is missing or another server holds the name.
    bool Register(QString* error = nullptr);
    // Gives up the bus name (a new client then starts a new server).
    void Withdraw();

    std::shared_ptr<TPinDisplay> objectAt(const QString& path) const;
    QStringList objectNodes() const;
    int objectCount() const { return static_cast<int>(objects_.size()); }
    bool busLost() const { return busLost_; }

public slots:
    QDBusObjectPath Create();
    QDBusObjectPath CreateNamed(const QString& name);
    void Release(const QDBusObjectPath& object);

private slots:
    // The bus connection is gone: every object is released and the server ends. Runs once.
    void onBusLost();

private:
    struct Entry {
        std::shared_ptr<TPinDisplay> object;
        QString owner;  // unique bus name of the creating connection; empty for named objects
        QString name;   // for named objects
    };
    QDBusObjectPath add(const QString& owner, const QString& name);
    void remove(std::map<int, Entry>::iterator it);
    void onOwnerGone(const QString& owner);
    static QString pathOf(int id);

    TZNDMainForm& form_;
    QDBusConnection bus_;
    PinDisplayTree tree_;
    QDBusServiceWatcher watcher_;
    std::map<int, Entry> objects_;
    int nextId_ = 1;
    bool registered_ = false;
    bool busLost_ = false;
    std::unique_ptr<common::Timer> idleExit_;
    std::unique_ptr<common::Timer> busCheck_;
};

}  // namespace zindo::player
