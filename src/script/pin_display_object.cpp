/*
 * Implements the PinDisplay object over D-Bus. Create asks the server's factory for an object
 * path, introspects that path, and keeps the IPinDisplay methods with their argument signatures
 * and whether each returns a value. Invoke and Put look a member up ignoring case, then call
 * converts each script argument with ToBus to its declared signature, sends the call through
 * Exchange and turns the reply back with FromBus. Every exchange goes through the EventWait, so
 * the caller's events keep running while it waits. The destructor hands the path back to the
 * factory with Release.
 */
#include "script/pin_display_object.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QXmlStreamReader>

namespace zindo::script {

namespace {

const QString kService = QStringLiteral("org.zindo.ZindoPlayer");
const QString kFactoryPath = QStringLiteral("/org/zindo/ZindoPlayer");
const QString kFactoryInterface = QStringLiteral("org.zindo.ZindoPlayer.Factory");
const QString kInterface = QStringLiteral("org.zindo.ZindoPlayer.IPinDisplay");
// Covers the server's own wait for a driver that is starting.
constexpr int kCallTimeout_ms = 30000;

HostError CannotCreate() { return {429, QStringLiteral("ActiveX component can't create object")}; }

// Sends a call and waits for its reply with events flowing.
QDBusMessage Exchange(QDBusConnection& bus, const EventWait& wait, const QDBusMessage& call) {
    // The pending call finishes either with the server's reply or, once kCallTimeout_ms has
    // passed, with a timeout error message. Either way it ends.
    QDBusPendingCall pending = bus.asyncCall(call, kCallTimeout_ms);
    QDBusPendingCallWatcher watcher(pending);  // delivers the reply as an event
    // The predicate holds pending by reference, which stays valid because the watcher and pending
    // both live on this frame until the return.
    wait([&pending] { return pending.isFinished(); });
    // An error reply, including a timeout, comes back as a message of type ErrorMessage rather
    // than as an exception, so every caller checks type().
    return pending.reply();
}

// Declared ahead because FromBus and ArrayFromBus call each other.
QVariant FromBus(const QVariant& v);

// Reads a marshalled D-Bus array element by element, and passes each element through FromBus so
// that nested variants and arrays unwrap too.
QVariantList ArrayFromBus(const QDBusArgument& arg) {
    QVariantList out;
    arg.beginArray();
    while (!arg.atEnd()) out << FromBus(arg.asVariant());
    arg.endArray();
    return out;
}

// Strips the D-Bus wrappers so scripts see plain values. A QDBusVariant yields its content,
// unwrapped again if that is itself a variant, and a QDBusArgument is read as an array. Any other
// value is returned as it is.
QVariant FromBus(const QVariant& v) {
    if (v.userType() == qMetaTypeId<QDBusVariant>()) return FromBus(v.value<QDBusVariant>().variant());
    if (v.userType() == qMetaTypeId<QDBusArgument>()) return ArrayFromBus(v.value<QDBusArgument>());
    return v;
}

// Wraps the value in a one-element list so the scripts' own argument coercions (TextArg, IntArg,
// BoolArg) apply. A declared type other than s, i, u, b, d or v raises a type mismatch, so a
// method with such an argument cannot be called.
QVariant ToBus(const QVariant& v, const QString& type) {
    const QVariantList one{v};
    if (type == u"s") return TextArg(one, 0);
    if (type == u"i") return IntArg(one, 0);
    if (type == u"u") return static_cast<uint>(IntArg(one, 0));
    if (type == u"b") return BoolArg(one, 0);
    if (type == u"d") {
        // A string is trimmed and then parsed: " 2.5 " gives 2.5, while "abc" raises a type
        // mismatch. A non-string value uses QVariant's own conversion.
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (!ok) throw TypeMismatch();
            return d;
        }
        return v.toDouble();
    }
    // An empty (invalid) script value is sent as an empty string inside the variant.
    if (type == u"v") return QVariant::fromValue(QDBusVariant(v.isValid() ? v : QVariant(QString())));
    throw TypeMismatch();
}

}  // namespace

// Makes one pass over the XML, tracking whether the reader is inside the interface named
// interfaceName. Each method there opens a new entry, and each of its args is added to the latest
// entry. An out arg only marks that the method returns a value; any other arg appends its type
// signature in order. For example, <method name="put_Score"><arg type="i"
// direction="in"/></method> gives {put_Score, [i], false}.
std::vector<PinDisplayObject::Method> ParseIntrospection(const QString& xml, const QString& interfaceName) {
    std::vector<PinDisplayObject::Method> out;
    QXmlStreamReader r(xml);
    bool inInterface = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"interface") inInterface = r.attributes().value(QStringLiteral("name")) == interfaceName;
        else if (r.isEndElement() && r.name() == u"interface") inInterface = false;
        else if (inInterface && r.isStartElement() && r.name() == u"method") out.push_back({r.attributes().value(QStringLiteral("name")).toString(), {}, false});
        else if (inInterface && r.isStartElement() && r.name() == u"arg" && !out.empty()) {
            if (r.attributes().value(QStringLiteral("direction")) == u"out") out.back().returns = true;
            else out.back().argTypes << r.attributes().value(QStringLiteral("type")).toString();
        }
    }
    return out;
}

HostObjectPtr PinDisplayObject::Create(QDBusConnection bus, EventWait wait) {
    // Without a connected bus, no call is attempted.
    if (!bus.isConnected()) throw CannotCreate();
    const QDBusMessage created =
        Exchange(bus, wait, QDBusMessage::createMethodCall(kService, kFactoryPath, kFactoryInterface, QStringLiteral("Create")));
    // An error reply from the factory (no server on the bus, or a timeout), or a reply with no
    // arguments, means there is no object.
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) throw CannotCreate();
    // The factory's first reply argument is the new object's path. An argument of another type
    // converts to an empty path, which is refused below.
    const QString path = created.arguments().first().value<QDBusObjectPath>().path();
    const QDBusMessage described = Exchange(
        bus, wait, QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")));
    std::vector<Method> methods;
    // A failed introspection leaves methods empty.
    if (described.type() == QDBusMessage::ReplyMessage && !described.arguments().isEmpty())
        methods = ParseIntrospection(described.arguments().first().toString(), kInterface);
    // An object whose introspection lists no method of kInterface is refused just like one with no
    // path.
    if (path.isEmpty() || methods.empty()) throw CannotCreate();
    // The constructor is private, so Create is the only way to make one.
    return HostObjectPtr(new PinDisplayObject(std::move(bus), std::move(wait), path, std::move(methods)));
}

PinDisplayObject::PinDisplayObject(QDBusConnection bus, EventWait wait, QString path, std::vector<Method> methods)
    : bus_(std::move(bus)), wait_(std::move(wait)), path_(std::move(path)), methods_(std::move(methods)) {}

// The object goes when the script lets go of it. The release asks for no answer: an awaited
// answer would be held by the connection after a script that ends at once (and reported as a
// leak there).
PinDisplayObject::~PinDisplayObject() {
    // Release goes to the factory, naming the path, because the factory is what handed that path
    // out.
    QDBusMessage release = QDBusMessage::createMethodCall(kService, kFactoryPath, kFactoryInterface, QStringLiteral("Release"));
    release << QVariant::fromValue(QDBusObjectPath(path_));
    bus_.send(release);
}

// Each method is listed under its own name, and each get_X is listed a second time as X, so a
// script sees X as a member. put_X gets no extra entry. Every entry is reported as a method.
QList<MemberInfo> PinDisplayObject::Members() const {
    QList<MemberInfo> out;
    for (const Method& m : methods_) {
        out.push_back({m.name, MemberKind::Method, false});
        if (m.name.startsWith(u"get_")) out.push_back({m.name.mid(4), MemberKind::Method, false});
    }
    return out;
}

// A linear search ignoring case. If the XML lists the same name twice, the first entry wins.
const PinDisplayObject::Method* PinDisplayObject::find(const QString& name) const {
    for (const Method& m : methods_)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

QVariant PinDisplayObject::Invoke(const QString& member, const QVariantList& args) {
    const Method* m = find(member);
    // An exact match comes first; otherwise reading X calls get_X, so obj.Score calls get_Score.
    if (!m) m = find(QStringLiteral("get_") + member);
    if (!m) throw NoSuchMember(member);
    return call(*m, args);
}

void PinDisplayObject::Put(const QString& member, const QVariantList& args, const QVariant& value) {
    // Assignment looks only for put_X. The assigned value becomes the last argument, so
    // obj.Score(1) = 5 calls put_Score(1, 5).
    const Method* m = find(QStringLiteral("put_") + member);
    if (!m) throw NoSuchMember(member);
    call(*m, QVariantList(args) << value);
}

QVariant PinDisplayObject::call(const Method& m, QVariantList args) {
    // The argument count must equal the declared in-arguments exactly; there are no optional
    // arguments.
    if (args.size() != m.argTypes.size()) throw WrongArguments();
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, path_, kInterface, m.name);
    // A conversion failure throws before anything is sent.
    for (qsizetype i = 0; i < args.size(); ++i) msg << ToBus(args[i], m.argTypes[i]);
    const QDBusMessage reply = Exchange(bus_, wait_, msg);
    // Any reply that is not a ReplyMessage (a server error or a timeout) becomes error 440
    // carrying the bus's error text.
    if (reply.type() != QDBusMessage::ReplyMessage) throw HostError{440, QStringLiteral("Automation error: ") + reply.errorMessage()};
    // A method with no out-argument returns empty even if values arrive, and of several out-values
    // only the first is used.
    if (!m.returns || reply.arguments().isEmpty()) return {};
    return FromBus(reply.arguments().first());
}

}  // namespace zindo::script
