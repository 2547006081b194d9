/*
 * Carries automation calls from loopback connections to TPinDisplay objects: a connection's open
 * makes its object and its close destroys it, and each frame is decoded, matched to an
 * interface-table row by kind and dispatch id, type-checked and run. An immediate result is
 * answered at once. A call that waits for the driver holds the connection's waiting flag and its
 * later frames are queued. A timer sends Working answers until the done callback writes the real
 * answer and drains the queue on a later event-loop turn.
 */
#include "player/pin_display_bridge.h"

#include <QVariant>
#include <QVariantList>
#include <cstring>
#include <exception>

#include "common/clock.h"
#include "platform/loopback_listener.h"
#include "player/pin_display.h"
#include "player/pin_display_interface.h"
#include "player/server_window.h"

namespace zindo::player {

namespace bridge = platform::bridge;
using bridge::Answer;
using bridge::AnswerStatus;
using bridge::BridgeError;
using bridge::CallKind;

namespace {

Answer Error(BridgeError code, const QString& text) {
    Answer a;
    a.status = AnswerStatus::Error;
    a.error = code;
    a.errorText = text.toStdString();
    return a;
}

// The arguments as the table's call takes them, or the position (from 1) of the first one of
// the wrong type. A double parameter also takes an integer.
std::optional<QVariantList> Arguments(const PinDisplayMethod& m, const std::vector<bridge::Value>& args, int* badArg) {
    // Needs args.size() equal to strlen(m.in), which RunBridgeCall checks first, since m.in is
    // read by the same index. For in "isii" and arguments (1, "x", 2.5, 3), the double fails the
    // 'i' test and badArg becomes 3; an integer given for 'd' is widened instead of rejected.
    QVariantList out;
    for (size_t i = 0; i < args.size(); ++i) {
        const bridge::Value& v = args[i];
        const char t = m.in[i];
        if (t == 'i' && std::holds_alternative<int32_t>(v)) {
            out << std::get<int32_t>(v);
        } else if (t == 'd' && std::holds_alternative<double>(v)) {
            out << std::get<double>(v);
        } else if (t == 'd' && std::holds_alternative<int32_t>(v)) {
            out << static_cast<double>(std::get<int32_t>(v));
        } else if (t == 's' && std::holds_alternative<std::string>(v)) {
            out << QString::fromStdString(std::get<std::string>(v));
        } else {
            *badArg = static_cast<int>(i) + 1;
            return std::nullopt;
        }
    }
    return out;
}

// Only the first result counts. Ints and strings map directly, and a QVariantList (what the GrabDC
// row returns) becomes an int32 array. Anything else is tried as QList<uint32_t> (what the GrabDC2
// row returns). An empty list, or a type that fails that conversion, gives no value.
bridge::Value ResultValue(const QVariantList& results) {
    if (results.isEmpty()) return bridge::NoValue{};
    const QVariant& r = results.front();
    switch (r.metaType().id()) {
    case QMetaType::Int: return r.toInt();
    case QMetaType::QString: return r.toString().toStdString();
    case QMetaType::QVariantList: {
        std::vector<int32_t> a;
        for (const QVariant& x : r.toList()) a.push_back(x.toInt());
        return a;
    }
    default:
        if (r.canConvert<QList<uint32_t>>()) {
            const QList<uint32_t> l = r.value<QList<uint32_t>>();
            return std::vector<uint32_t>(l.begin(), l.end());
        }
        return bridge::NoValue{};
    }
}

}  // namespace

// get_ and put_ rows share a dispatch id, so the name prefix picks the row for the call kind: Get
// 215 finds get_isPlaying, while a Method call on 215 matches neither row and gets null.
const PinDisplayMethod* FindBridgeMethod(CallKind kind, int32_t dispId) {
    for (const PinDisplayMethod& m : PinDisplayMethods()) {
        if (m.dispId != dispId) continue;
        const QLatin1String name(m.name);
        const bool get = name.startsWith(QLatin1String("get_")), put = name.startsWith(QLatin1String("put_"));
        if ((kind == CallKind::Get && get) || (kind == CallKind::Put && put) || (kind == CallKind::Method && !get && !put)) return &m;
    }
    return nullptr;
}

std::optional<Answer> RunBridgeCall(TPinDisplay& object, const bridge::Request& request, std::function<void(Answer)> done) {
    const PinDisplayMethod* m = FindBridgeMethod(request.kind, request.dispId);
    if (!m) return Error(BridgeError::UnknownMember, QStringLiteral("no member %1 of this kind").arg(request.dispId));
    const size_t count = std::strlen(m->in);
    if (request.args.size() != count)
        return Error(BridgeError::BadArgCount, QStringLiteral("%1 takes %2 arguments, not %3").arg(QLatin1String(m->name)).arg(count).arg(request.args.size()));
    int badArg = 0;
    const std::optional<QVariantList> args = Arguments(*m, request.args, &badArg);
    if (!args) return Error(BridgeError::BadArgType, QStringLiteral("%1: argument %2 has the wrong type").arg(QLatin1String(m->name)).arg(badArg));
    try {
        // Rows with begin (Init and B2SInit) answer only through done: a null error text means
        // success, while a non-null but empty one still counts as a failure and gets a generic
        // text.
        if (m->begin) {
            m->begin(object, *args, [done = std::move(done)](const QString& error) {
                done(error.isNull() ? Answer{} : Error(BridgeError::Failed, error.isEmpty() ? QStringLiteral("Unknown exception") : error));
            });
            return std::nullopt;
        }
        Answer a;
        a.value = ResultValue(m->invoke(object, *args));
        return a;
    } catch (const std::exception& e) {
        const QString what = QString::fromLocal8Bit(e.what());
        return Error(BridgeError::Failed, what.isEmpty() ? QStringLiteral("Unknown exception") : what);
    } catch (...) {
        return Error(BridgeError::Failed, QStringLiteral("Unknown exception"));
    }
}

PinDisplayBridge::PinDisplayBridge(TZNDMainForm& form, QObject* parent) : QObject(parent), form_(form) {
    platform::LoopbackListener::Handlers h;
    h.opened = [this](uint64_t id) { onOpened(id); };
    h.frame = [this](uint64_t id, const QByteArray& p) { onFrame(id, p); };
    h.closed = [this](uint64_t id) { onClosed(id); };
    listener_ = std::make_unique<platform::LoopbackListener>(form.clock(), std::move(h));
}

PinDisplayBridge::~PinDisplayBridge() {
    // Objects still held by Windows programs go with the server and say goodbye to the driver;
    // a call still waiting ends on an object no longer in the table.
    std::map<uint64_t, Conn> conns = std::move(conns_);
    // A moved-from map is only guaranteed valid, not empty; clearing it makes the lookup in a done
    // callback run by an object's destructor fail for certain.
    conns_.clear();
    conns.clear();
    listener_.reset();
}

bool PinDisplayBridge::Listen(QString* error, const QString& filePath) { return listener_->listen(error, filePath); }

uint16_t PinDisplayBridge::port() const { return listener_->port(); }

void PinDisplayBridge::onOpened(uint64_t id) {
    // One object per connection; the ObjectHeld call here is matched by ObjectLetGo in onClosed.
    Conn& c = conns_[id];
    c.object = std::make_shared<TPinDisplay>(form_);
    form_.ObjectHeld();
}

void PinDisplayBridge::onClosed(uint64_t id) {
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    // Erasing first means a waiting call that ends during the destruction finds no entry and
    // answers nothing; the connection's Working timer is destroyed with the entry.
    std::shared_ptr<TPinDisplay> object = std::move(it->second.object);
    conns_.erase(it);
    object.reset();  // the destruction steps: "ZNDX", the driver's end with the last connection
    form_.ObjectLetGo();
}

void PinDisplayBridge::answer(uint64_t id, const Answer& a) {
    listener_->send(id, QByteArray::fromStdString(bridge::WriteAnswer(a)));
}

void PinDisplayBridge::onFrame(uint64_t id, const QByteArray& payload) {
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    Conn& c = it->second;
    // Frames arriving during a wait are kept unparsed and in arrival order for runQueued to feed
    // back.
    if (c.waiting) {
        c.queued.push_back(payload);
        return;
    }
    const std::optional<bridge::Request> request = bridge::ReadRequest(std::string_view(payload.constData(), payload.size()));
    if (!request) return answer(id, Error(BridgeError::Malformed, QStringLiteral("unreadable request")));
    std::shared_ptr<TPinDisplay> object = c.object;  // kept while the call runs
    // Set before the call, since done may run synchronously inside RunBridgeCall and clear it
    // again.
    c.waiting = true;
    // Lets only one of the two paths, done or the immediate result, answer, and only once.
    auto ended = std::make_shared<bool>(false);
    const std::optional<Answer> now = RunBridgeCall(*object, *request, [this, id, ended](Answer a) {
        if (*ended) return;
        *ended = true;
        auto it = conns_.find(id);
        if (it == conns_.end()) return;
        it->second.waiting = false;
        it->second.working.reset();
        answer(id, a);
        // Deferred so the queue is not drained inside done, which may be running from within
        // TPinDisplay or RunBridgeCall.
        QMetaObject::invokeMethod(this, [this, id] { runQueued(id); }, Qt::QueuedConnection);
    });
    // Found again because the connection may have gone during the call; then nothing is answered.
    it = conns_.find(id);
    if (it == conns_.end()) return;
    if (now) {
        *ended = true;
        it->second.waiting = false;
        answer(id, *now);
    } else if (!*ended) {
        it->second.working = form_.clock().createTimer([this, id] {
            Answer w;
            w.status = AnswerStatus::Working;
            answer(id, w);
        });
        it->second.working->start(bridge::kWorkingEvery_ms);
    }
}

// Each onFrame either finishes its call at once, leaving waiting false so the loop goes on, or
// sets waiting and stops the loop until the next done reschedules it; the entry is looked up anew
// on each pass.
void PinDisplayBridge::runQueued(uint64_t id) {
    for (;;) {
        auto it = conns_.find(id);
        if (it == conns_.end() || it->second.waiting || it->second.queued.empty()) return;
        const QByteArray next = std::move(it->second.queued.front());
        it->second.queued.pop_front();
        onFrame(id, next);
    }
}

}  // namespace zindo::player
