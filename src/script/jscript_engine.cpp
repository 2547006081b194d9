/*
 * Runs JScript on QJSEngine. The constructor evaluates the prelude, a function that receives the
 * global object and a catalog bridge and returns two helpers: wrap, which builds a JavaScript
 * object around a JsHandle from its member list, and invoke, which calls a script function and
 * reports ok, value or error. toJs wraps each host object in a new JsHandle, whose call, put and
 * elements lead back to the host object through CallMember, PutMember and ElementsOf and turn host
 * errors into thrown JavaScript errors. Execute and Call arm the RunawayGuard first, and endRun
 * afterwards turns a guard trip or an Interrupt into a Stopped error.
 */
#include "script/jscript_engine.h"

#include <QDateTime>
#include <QFile>
#include <cmath>

#include "script/object_catalog.h"

namespace zindo::script {

namespace {

// Nested arrays deeper than this are cut off (a value that refers to itself).
constexpr int kMaxDepth = 64;

// Read from the Qt resource; if it cannot be opened the text is empty.
QString Prelude() {
    QFile f(QStringLiteral(":/zindo/script/jscript_prelude.js"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// After raise the engine holds a pending exception, so the empty value returned here is not what
// the script sees.
QJSValue JsHandle::call(const QString& member, const QJSValue& args) {
    try {
        const QVariantList list = engine_.argsFromJs(args);
        return engine_.toJs(CallMember(*object_, member, list));
    } catch (const vbscript::ScriptError& e) {
        engine_.raise(e);
        return {};
    }
}

void JsHandle::put(const QString& member, const QJSValue& args, const QJSValue& value) {
    try {
        PutMember(*object_, member, engine_.argsFromJs(args), engine_.fromJs(value));
    } catch (const vbscript::ScriptError& e) {
        engine_.raise(e);
    }
}

// A non-collection raises the not-enumerable error inside the script instead of returning a value.
QJSValue JsHandle::elements() {
    const std::optional<QVariantList> items = ElementsOf(*object_);
    if (!items) {
        engine_.raise(vbscript::ScriptError(vbscript::kErrNotEnumerable));
        return {};
    }
    return engine_.toJs(*items);
}

// An unknown ProgID or failed creation reaches the script as a thrown error numbered 429.
QJSValue JsCatalogBridge::create(const QString& progId) {
    try {
        return engine_.toJs(FromObject(engine_.catalog().Create(progId)));
    } catch (const vbscript::ScriptError& e) {
        engine_.raise(e);
        return {};
    }
}

// guard_ is declared after js_, so it is built after and destroyed before the engine its callback
// interrupts. The bridge is created without a parent and handed to JavaScript. wrap_ and invoke_
// come from the prelude, so toJs can wrap host objects only after this constructor has run.
JScriptEngine::JScriptEngine(ObjectCatalog& catalog, common::ScriptLimits limits)
    : catalog_(catalog), limits_(limits),
      guard_(limits.time_ms, static_cast<int64_t>(limits.memory_bytes), [this] { js_.setInterrupted(true); }) {
    js_.installExtensions(QJSEngine::ConsoleExtension);
    QJSValue maker = js_.evaluate(Prelude(), QStringLiteral("prelude.js"));
    QJSValue bridge = js_.newQObject(new JsCatalogBridge(*this));
    const QJSValue helpers = maker.call({js_.globalObject(), bridge});
    wrap_ = helpers.property(QStringLiteral("wrap"));
    invoke_ = helpers.property(QStringLiteral("invoke"));
}

JScriptEngine::~JScriptEngine() = default;

void JScriptEngine::raise(const vbscript::ScriptError& error) {
    const QString description = QString::fromStdString(error.description);
    QJSValue e = js_.newErrorObject(QJSValue::GenericError, description);
    // JScript numbers runtime errors in the facility of the script runtime (0x800A0000).
    e.setProperty(QStringLiteral("number"), static_cast<int>(0x800A0000u | static_cast<uint32_t>(error.number & 0xFFFF)));
    e.setProperty(QStringLiteral("description"), description);
    js_.throwError(e);
}

// Every conversion of a host object makes a new JsHandle and wrapper, so one host object passed
// twice gives two distinct JavaScript objects. QDateTime and QString fall to the default case and
// become strings.
QJSValue JScriptEngine::toJs(const QVariant& value) {
    if (!value.isValid()) return QJSValue(QJSValue::UndefinedValue);
    if (IsNull(value)) return QJSValue(QJSValue::NullValue);
    if (HostObjectPtr object = ObjectOf(value)) {
        QJSValue members = js_.newArray();
        quint32 i = 0;
        for (const MemberInfo& m : MembersOf(*object)) {
            QJSValue info = js_.newObject();
            info.setProperty(QStringLiteral("name"), m.name);
            info.setProperty(QStringLiteral("kind"), m.kind == MemberKind::Method ? QStringLiteral("method") : QStringLiteral("property"));
            info.setProperty(QStringLiteral("settable"), m.settable);
            info.setProperty(QStringLiteral("indexed"), m.indexed);
            members.setProperty(i++, info);
        }
        QJSValue handle = js_.newQObject(new JsHandle(*this, std::move(object)));  // owned by JavaScript
        return wrap_.call({handle, members});
    }
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        QJSValue array = js_.newArray(static_cast<uint>(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) array.setProperty(static_cast<quint32>(i), toJs(list[i]));
        return array;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJSValue(value.toBool());
    case QMetaType::Int:
        return QJSValue(value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return QJSValue(value.toDouble());
    default:
        return QJSValue(value.toString());
    }
}

// Whole numbers within ±2147483647 become int and the rest double: 3 gives int 3, while 3.5 and
// 3e10 give doubles. Arrays are tested before plain objects and read up to their length property.
// An object whose __handle is a JsHandle yields its host object; a date becomes a QDateTime;
// anything else becomes its string form.
QVariant JScriptEngine::fromJs(const QJSValue& value, int depth) {
    if (value.isUndefined()) return {};
    if (value.isNull()) return NullValue();
    if (value.isBool()) return value.toBool();
    if (value.isNumber()) {
        const double d = value.toNumber();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 2147483647.0) return static_cast<int>(d);
        return d;
    }
    if (value.isString()) return value.toString();
    if (value.isArray()) {
        QVariantList list;
        if (depth >= kMaxDepth) return list;
        const quint32 n = value.property(QStringLiteral("length")).toUInt();
        for (quint32 i = 0; i < n; ++i) list << fromJs(value.property(i), depth + 1);
        return list;
    }
    if (value.isObject()) {
        if (auto* handle = qobject_cast<JsHandle*>(value.property(QStringLiteral("__handle")).toQObject())) return FromObject(handle->object());
        if (value.isDate()) return value.toDateTime();
    }
    return value.toString();
}

// The arguments arrive from the prelude as one JavaScript array.
QVariantList JScriptEngine::argsFromJs(const QJSValue& array) { return fromJs(array).toList(); }

void JScriptEngine::AddNamedItem(const QString& name, HostObjectPtr object) {
    js_.globalObject().setProperty(name, toJs(FromObject(std::move(object))));
}

// A description property, as raise sets it, wins over an Error's message, which wins over the
// string form. A missing lineNumber reads as 0.
ScriptError JScriptEngine::errorFrom(const QJSValue& error, ScriptError::Kind kind) {
    ScriptError e;
    e.kind = kind;
    const QJSValue description = error.property(QStringLiteral("description"));
    e.description = description.isString() ? description.toString()
                    : error.isError()     ? error.property(QStringLiteral("message")).toString()
                                          : error.toString();
    e.line = error.property(QStringLiteral("lineNumber")).toInt();
    return e;
}

ScriptError JScriptEngine::stopped(RunawayGuard::Reason why) const {
    ScriptError e;
    e.kind = ScriptError::Kind::Stopped;
    // Bytes are shown in MB by shifting right 20 bits: 67108864 bytes reads as 64 MB.
    e.description = why == RunawayGuard::Reason::Memory ? QStringLiteral("it grew by more than %1 MB").arg(limits_.memory_bytes >> 20)
                    : why == RunawayGuard::Reason::Time ? QStringLiteral("it ran longer than %1 ms").arg(limits_.time_ms)
                                                        : QStringLiteral("it was interrupted");
    return e;
}

void JScriptEngine::Interrupt() {
    // interrupted_ lets endRun tell a requested interrupt apart from a guard trip, since both
    // interrupt the engine.
    interrupted_ = true;
    js_.setInterrupted(true);
}

// What ends a run: the guard's reason, or an interrupt asked for.
std::optional<RunawayGuard::Reason> JScriptEngine::endRun() {
    // The interrupt flag and any pending JavaScript error are cleared before returning, so the
    // next run starts clean. A guard reason takes precedence; an interrupt alone yields
    // Reason::None, which is still a stop; a run that ended by itself yields nullopt.
    const RunawayGuard::Reason why = guard_.Disarm();
    const bool cut = interrupted_.exchange(false);
    js_.setInterrupted(false);
    if (js_.hasError()) js_.catchError();
    if (why != RunawayGuard::Reason::None) return why;
    if (cut) return RunawayGuard::Reason::None;
    return std::nullopt;
}

void JScriptEngine::Execute(const QString& text, const QString& fileName) {
    guard_.Arm();
    const QJSValue result = js_.evaluate(text, fileName);
    // A stop is reported ahead of any script error the interruption may have caused.
    if (const auto why = endRun()) throw stopped(*why);
    if (result.isError()) {
        const bool syntax = result.errorType() == QJSValue::SyntaxError;
        throw errorFrom(result, syntax ? ScriptError::Kind::Syntax : ScriptError::Kind::Exception);
    }
}

bool JScriptEngine::HasFunction(const QString& name) const {
    // globalObject is not const on QJSEngine, so the const method casts the engine.
    return const_cast<QJSEngine&>(js_).globalObject().property(name).isCallable();
}

QVariant JScriptEngine::Call(const QString& name, const QVariantList& args) {
    QJSValue f = js_.globalObject().property(name);
    if (!f.isCallable()) throw ScriptError{ScriptError::Kind::NotFound, name};
    // Arguments are converted before the guard is armed, so conversion is not counted against the
    // time limit.
    QJSValue jsArgs = js_.newArray(static_cast<uint>(args.size()));
    for (qsizetype i = 0; i < args.size(); ++i) jsArgs.setProperty(static_cast<quint32>(i), toJs(args[i]));
    guard_.Arm();
    const QJSValue outcome = invoke_.call({f, jsArgs});
    if (const auto why = endRun()) throw stopped(*why);
    // invoke_ reports a thrown error as ok false with an error property; an error value returned
    // by the call itself is also handled.
    if (outcome.isError()) throw errorFrom(outcome, ScriptError::Kind::Exception);
    if (!outcome.property(QStringLiteral("ok")).toBool())
        throw errorFrom(outcome.property(QStringLiteral("error")), ScriptError::Kind::Exception);
    return fromJs(outcome.property(QStringLiteral("value")));
}

}  // namespace zindo::script
