/*
 * Serves the automation objects on the session bus and manages how long they live. PinDisplayTree
 * takes every method call below the objects' folder, checks the object, the method and the
 * signature against the interface table, and either runs the call at once or, for a method with a
 * begin step, marks the object as waiting. Later calls to that object then queue until the end
 * callback answers, and the queue is replayed from the event loop. PinDisplayService exports the
 * factory and the tree, takes the bus name, and hands out objects under ids that only grow. It
 * watches each creating connection so its objects go when that connection leaves, and it tells the
 * main form as each object is held or let go. Losing the bus releases every object and ends the
 * server once.
 */
#include "player/pin_display_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <exception>

#include "common/clock.h"
#include "common/debug_trace.h"
#include "player/pin_display.h"
#include "player/pin_display_interface.h"
#include "player/server_window.h"

namespace zindo::player {

namespace {
// Built once from the path constant, so every path comparison and every object path uses the same
// prefix.
const QString kObjects = QLatin1String(kObjectsPath);
}

// ---------------------------------------------------------------------------------------
// Objects

QString PinDisplayTree::introspect(const QString& path) const {
    // The folder itself lists one child node per live object id; for example, objects 1 and 3 give
    // nodes "1" and "3". A path that objectAt resolves gets the full interface, and any other path
    // gets an empty text.
    if (path == kObjects) {
        QString nodes;
        for (const QString& n : service_.objectNodes()) nodes += QStringLiteral("  <node name=\"%1\"/>\n").arg(n);
        return nodes;
    }
    return service_.objectAt(path) ? PinDisplayIntrospection() : QString();
}

bool PinDisplayTree::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString iface = message.interface();
    if (!iface.isEmpty() && iface != QLatin1String(kPinDisplayInterface)) return false;  // the standard interfaces
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    // While the object has a call waiting for the driver, the new call is stored with its
    // connection and run later in arrival order; returning true marks the message as taken here.
    if (waiting_.contains(message.path())) {
        queued_[message.path()].push_back(Queued{message, connection});
        return true;
    }
    dispatch(message, connection);
    return true;
}

void PinDisplayTree::dispatch(const QDBusMessage& message, const QDBusConnection& connection) {
    QDBusConnection bus(connection);
    // replyError returns void, so each check below can send the error and leave in one return
    // statement; a call sent without expecting a reply gets no error either.
    auto replyError = [&](const QString& name, const QString& text) {
        if (message.isReplyRequired()) bus.send(message.createErrorReply(name, text));
    };
    const std::shared_ptr<TPinDisplay> object = service_.objectAt(message.path());
    if (!object) return replyError(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("No such object: ") + message.path());
    const PinDisplayMethod* method = FindPinDisplayMethod(message.member());
    if (!method) return replyError(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("No such method: ") + message.member());
    // The signature must match exactly. For example, a method whose table entry says "si" but is
    // called with "s" is refused with InvalidArgs, and the text names both signatures.
    if (message.signature() != QLatin1String(method->in))
        return replyError(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                          QStringLiteral("%1 takes (%2), not (%3)").arg(message.member(), QLatin1String(method->in), message.signature()));
    // A call that may wait answers when it ends; till then the object's later calls queue.
    QDBusMessage call = message;
    call.setDelayedReply(true);
    // The shared flag lets the end callback answer at most once. A second call from the method, or
    // one from the catch blocks after begin has already ended the call, does nothing.
    auto answered = std::make_shared<bool>(false);
    // The callback holds its own copies of the delayed call and the connection, so it can answer
    // after dispatch has returned.
    auto end = [this, call, bus, answered](const QString& error) mutable {
        if (*answered) return;
        *answered = true;
        if (call.isReplyRequired())
            bus.send(error.isNull() ? call.createReply() : call.createErrorReply(QLatin1String(kErrorName), error));
        // The queue is replayed only when this object was waiting, and then from the event loop
        // rather than inside the callback. A begin step that ends at once therefore does not run
        // dispatch again under itself.
        if (waiting_.erase(call.path()) != 0)
            QMetaObject::invokeMethod(this, [this, path = call.path()] { runQueued(path); }, Qt::QueuedConnection);
    };
    // An exception from begin or invoke becomes an error reply under kErrorName. For begin,
    // waiting_ was already set, so ending through end also clears it and replays the queue.
    try {
        if (method->begin) {
            waiting_.insert(message.path());
            method->begin(*object, message.arguments(), end);
            return;
        }
        const QVariantList results = method->invoke(*object, message.arguments());
        if (message.isReplyRequired()) bus.send(message.createReply(results));
    } catch (const std::exception& e) {
        // An empty exception text is replaced by a fixed one, so the error reply always carries a
        // message.
        const QString what = QString::fromLocal8Bit(e.what());
        end(what.isEmpty() ? QStringLiteral("Unknown exception") : what);
    } catch (...) {
        end(QStringLiteral("Unknown exception"));
    }
}

// Replays the stored calls for one object in order and stops as soon as one of them begins a new
// wait. The map is searched again after each dispatch because dispatch may change queued_.
void PinDisplayTree::runQueued(const QString& path) {
    auto it = queued_.find(path);
    while (it != queued_.end() && !it->second.empty() && !waiting_.contains(path)) {
        const Queued next = std::move(it->second.front());
        it->second.pop_front();
        dispatch(next.message, next.connection);
        it = queued_.find(path);
    }
    // An emptied queue is dropped, so queued_ holds only paths that still have pending calls.
    if (it != queued_.end() && it->second.empty()) queued_.erase(it);
}

// ---------------------------------------------------------------------------------------
// Factory

PinDisplayService::PinDisplayService(TZNDMainForm& form, QDBusConnection bus)
    : form_(form), bus_(std::move(bus)), tree_(*this), watcher_(QString(), bus_, QDBusServiceWatcher::WatchForUnregistration) {
    // Registers QList<uint32_t> with the D-Bus type system, so values of that type can be
    // marshalled.
    qDBusRegisterMetaType<QList<uint32_t>>();
    // The watcher starts with no service. add puts each creating connection on it and remove takes
    // it off, so onOwnerGone hears only of owners that still have objects.
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &PinDisplayService::onOwnerGone);
}

PinDisplayService::~PinDisplayService() {
    // Withdraw does nothing when the name was never taken or was already given up.
    Withdraw();
    bus_.unregisterObject(QLatin1String(kFactoryPath));
    bus_.unregisterObject(kObjects);
    // Objects still held by clients go with the server and say goodbye to the driver.
    objects_.clear();
}

bool PinDisplayService::Register(QString* error) {
    if (!bus_.isConnected()) {
        if (error) *error = QStringLiteral("no session bus: ") + bus_.lastError().message();
        return false;
    }
    // The factory slots and the virtual tree are exported before the name is taken, so a client
    // started through the name finds them at once.
    if (!bus_.registerObject(QLatin1String(kFactoryPath), this, QDBusConnection::ExportAllSlots) ||
        !bus_.registerVirtualObject(kObjects, &tree_, QDBusConnection::SubPath)) {
        if (error) *error = QStringLiteral("cannot export the objects");
        return false;
    }
    // DontQueueService without replacement makes the request fail at once when another server
    // holds the name, instead of waiting in line for it.
    const auto reply = bus_.interface()->registerService(QLatin1String(kBusName), QDBusConnectionInterface::DontQueueService,
                                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        if (error) *error = QStringLiteral("the bus name %1 is taken").arg(QLatin1String(kBusName));
        return false;
    }
    registered_ = true;
    // Losing the bus is told by the connection itself (a local signal that never passes the
    // bus daemon); the look every second covers a loss that came before this was connected.
    bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                 QStringLiteral("Disconnected"), this, SLOT(onBusLost()));
    busCheck_ = form_.clock().createTimer([this] {
        if (!bus_.isConnected()) onBusLost();
    });
    busCheck_->start(kBusCheck_ms);
    // Only a server started by the bus gets the idle exit. If no object is held when the timer
    // fires, the server ends as after a last release; add stops this timer on the first create.
    if (form_.StartedByAutomation) {
        idleExit_ = form_.clock().createTimer([this] {
            // Stopping the timer first makes it fire only once.
            idleExit_->stop();
            if (form_.HeldObjects == 0) {
                common::DebugTrace(QStringLiteral("ZNDPLAYER:  no object was created, ending"));
                form_.HandleLastRelease();
            }
        });
        idleExit_->start(kIdleExit_ms);
    }
    return true;
}

void PinDisplayService::onBusLost() {
    // Guards against both the Disconnected signal and the once-a-second look reporting the same
    // loss.
    if (busLost_) return;
    busLost_ = true;
    registered_ = false;  // the name went with the connection
    if (busCheck_) busCheck_->stop();
    if (idleExit_) idleExit_->stop();
    common::DebugTrace(QStringLiteral("ZNDPLAYER:  session bus lost, releasing %1 objects").arg(objects_.size()));
    // Every object goes as if its owner released it (each says ZNDX to the driver), but
    // the server ends once, after the last. The owners' watches are left: there is no bus
    // to take them back from.
    while (!objects_.empty()) {
        // Each entry leaves the map before its object is destroyed. ObjectLetGo(false) only counts
        // down, and the single HandleLastRelease below ends the server.
        auto it = objects_.begin();
        std::shared_ptr<TPinDisplay> object = std::move(it->second.object);
        objects_.erase(it);
        object.reset();
        form_.ObjectLetGo(false);
    }
    form_.HandleLastRelease();
}

void PinDisplayService::Withdraw() {
    if (!registered_) return;
    registered_ = false;
    bus_.interface()->unregisterService(QLatin1String(kBusName));
}

// For example, id 7 gives the objects folder followed by "/7".
QString PinDisplayService::pathOf(int id) { return kObjects + u'/' + QString::number(id); }

std::shared_ptr<TPinDisplay> PinDisplayService::objectAt(const QString& path) const {
    // Accepts only the folder, a slash and a number: ".../PinDisplay/7" gives object 7, while
    // ".../PinDisplay/x" or the folder alone gives null. The shared pointer returned keeps the
    // object alive through a call even if it is removed meanwhile.
    if (!path.startsWith(kObjects + u'/')) return nullptr;
    bool ok = false;
    const int id = path.mid(kObjects.size() + 1).toInt(&ok);
    if (!ok) return nullptr;
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.object;
}

QStringList PinDisplayService::objectNodes() const {
    QStringList out;
    for (const auto& [id, e] : objects_) out << QString::number(id);
    return out;
}

QDBusObjectPath PinDisplayService::add(const QString& owner, const QString& name) {
    if (idleExit_) idleExit_->stop();
    // Ids start at 1 and are never reused, so the path of a released object never names a newer
    // one.
    const int id = nextId_++;
    objects_[id] = Entry{std::make_shared<TPinDisplay>(form_), owner, name};
    form_.ObjectHeld();
    if (!owner.isEmpty()) watcher_.addWatchedService(owner);
    return QDBusObjectPath(pathOf(id));
}

QDBusObjectPath PinDisplayService::Create() {
    // A caller outside the bus (a direct call in this process) owns nothing: the object
    // then lives until released.
    return add(calledFromDBus() ? message().service() : QString(), QString());
}

QDBusObjectPath PinDisplayService::CreateNamed(const QString& name) {
    // An existing named object with the same name is returned instead of making a second one.
    // Objects from Create have an owner and a null name, so they never match.
    for (const auto& [id, e] : objects_)
        if (e.owner.isEmpty() && !e.name.isNull() && e.name == name) return QDBusObjectPath(pathOf(id));
    // A null name is stored as an empty non-null one so it can still match; two unnamed
    // CreateNamed calls therefore yield the same object.
    return add(QString(), name.isNull() ? QStringLiteral("") : name);
}

void PinDisplayService::Release(const QDBusObjectPath& object) {
    const QString path = object.path();
    // Parses the path as objectAt does but keeps the iterator for removal. An unknown path is an
    // error only for bus callers; a direct caller gets nothing back.
    bool ok = path.startsWith(kObjects + u'/');
    const int id = ok ? path.mid(kObjects.size() + 1).toInt(&ok) : 0;
    auto it = ok ? objects_.find(id) : objects_.end();
    if (it == objects_.end()) {
        if (calledFromDBus()) sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("No such object: ") + path);
        return;
    }
    // An object from Create belongs to the connection that created it: only that one may
    // release it. Named objects are shared and released by whoever names them.
    const QString& owner = it->second.owner;
    // A direct call from this process skips the owner check.
    if (!owner.isEmpty() && calledFromDBus() && message().service() != owner) {
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("Only its creator may release ") + path);
        return;
    }
    remove(it);
}

void PinDisplayService::remove(std::map<int, Entry>::iterator it) {
    // The owner is copied before the entry is erased. The watch on that owner is dropped only when
    // it has no other object left.
    const QString owner = it->second.owner;
    std::shared_ptr<TPinDisplay> object = std::move(it->second.object);
    objects_.erase(it);
    if (!owner.isEmpty()) {
        bool stillOwns = false;
        for (const auto& [id, e] : objects_) stillOwns = stillOwns || e.owner == owner;
        if (!stillOwns) watcher_.removeWatchedService(owner);
    }
    object.reset();  // the destruction steps run here unless a call in progress still holds it
    form_.ObjectLetGo();
}

void PinDisplayService::onOwnerGone(const QString& owner) {
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (it->second.owner == owner) {
            remove(it);
            // Ids start at 1, so lower_bound(0) is the first remaining entry.
            it = objects_.lower_bound(0);  // removal may have run nested calls: start over
        } else {
            ++it;
        }
    }
}

}  // namespace zindo::player
