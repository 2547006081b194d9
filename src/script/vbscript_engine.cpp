#include "script/vbscript_engine.h"

#include "common/line_log.h"
#include "script/object_catalog.h"
#include "vbscript/coerce.h"
#include "vbscript/error.h"

namespace zindo::script {

namespace {

// A host object as the engine holds it.
class HostObjectAdapter : public vbscript::Object {
public:
    explicit HostObjectAdapter(HostObjectPtr host) : host_(std::move(host)) {}
    const HostObjectPtr& host() const { return host_; }

    std::string typeName() const override { return host_->TypeName().toStdString(); }
    bool hasDefault() const override { return !host_->DefaultMember().isEmpty(); }

    vbscript::Value invoke(std::string_view name, vbscript::CallKind kind, std::vector<vbscript::Value>& args) override {
        QString member = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        if (member.isEmpty()) member = host_->DefaultMember();
        if (member.isEmpty()) throw vbscript::ScriptError(vbscript::kErrNoProperty);
        QVariantList list;
        for (const vbscript::Value& a : args) list << FromVbs(a);
        try {
            if (kind == vbscript::CallKind::Get) return ToVbs(host_->Invoke(member, list));
            const QVariant value = list.takeLast();
            host_->Put(member, list, value);
            return {};
        } catch (const HostError& e) {
            throw vbscript::ScriptError(e.number, e.description.toStdString());
        }
    }

    std::vector<vbscript::Value> enumerate() override {
        const std::optional<QVariantList> items = host_->Elements();
        if (!items) throw vbscript::ScriptError(vbscript::kErrNotEnumerable);
        std::vector<vbscript::Value> out;
        out.reserve(static_cast<size_t>(items->size()));
        for (const QVariant& v : *items) out.push_back(ToVbs(v));
        return out;
    }

private:
    HostObjectPtr host_;
};

// An engine object (a script's dictionary or class, or the dictionary JavaScript makes) as a
// host object.
class EngineObjectProxy : public HostObject {
public:
    explicit EngineObjectProxy(std::shared_ptr<vbscript::Object> object) : object_(std::move(object)) {}
    const std::shared_ptr<vbscript::Object>& object() const { return object_; }

    QString TypeName() const override { return QString::fromStdString(object_->typeName()); }
    QList<MemberInfo> Members() const override {
        QList<MemberInfo> out;
        for (const vbscript::MemberDescription& m : object_->members())
            out.push_back({QString::fromLatin1(m.name), m.method ? MemberKind::Method : MemberKind::Property, m.settable, m.indexed});
        return out;
    }
    QString DefaultMember() const override {
        for (const vbscript::MemberDescription& m : object_->members())
            if (m.isDefault) return QString::fromLatin1(m.name);
        return {};
    }
    std::optional<QVariantList> Elements() override {
        try {
            QVariantList out;
            for (const vbscript::Value& v : object_->enumerate()) out << FromVbs(v);
            return out;
        } catch (const vbscript::ScriptError&) {
            return std::nullopt;
        }
    }
    QVariant Invoke(const QString& member, const QVariantList& args) override { return call(member, vbscript::CallKind::Get, args); }
    void Put(const QString& member, const QVariantList& args, const QVariant& value) override {
        call(member, vbscript::CallKind::Let, QVariantList(args) << value);
    }

private:
    QVariant call(const QString& member, vbscript::CallKind kind, const QVariantList& args) {
        std::vector<vbscript::Value> list;
        for (const QVariant& a : args) list.push_back(ToVbs(a));
        try {
            return FromVbs(object_->invoke(member.toLower().toStdString(), kind, list));
        } catch (const vbscript::ScriptError& e) {
            throw HostError{e.number, QString::fromStdString(e.description)};
        }
    }
    std::shared_ptr<vbscript::Object> object_;
};

ScriptError FromEngineError(const vbscript::ErrorInfo& e) {
    ScriptError out;
    if (e.source == "VBScript compilation error") out.kind = ScriptError::Kind::Syntax;
    else if (e.number == vbscript::kErrTimeout || e.number == vbscript::kErrOutOfMemory) out.kind = ScriptError::Kind::Stopped;
    else out.kind = ScriptError::Kind::Exception;
    out.description = QString::fromStdString(e.description);
    out.line = e.line;
    out.column = e.column;
    return out;
}

}  // namespace

vbscript::Value ToVbs(const QVariant& value) {
    if (!value.isValid()) return {};
    if (IsNull(value)) return vbscript::Value::null();
    if (HostObjectPtr object = ObjectOf(value)) {
        if (auto* proxy = dynamic_cast<EngineObjectProxy*>(object.get())) return vbscript::Value::object(proxy->object());
        return vbscript::Value::object(std::make_shared<HostObjectAdapter>(std::move(object)));
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return vbscript::Value::boolean(value.toBool());
    case QMetaType::Int:
        return vbscript::Value::lng(value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return vbscript::Value::dbl(value.toDouble());
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        auto array = std::make_shared<vbscript::Array>(std::vector<int32_t>{static_cast<int32_t>(list.size()) - 1}, false, nullptr);
        for (qsizetype i = 0; i < list.size(); ++i) array->items()[static_cast<size_t>(i)] = ToVbs(list[i]);
        return vbscript::Value::array(std::move(array));
    }
    default:
        return vbscript::Value::str(value.toString().toStdString());
    }
}

QVariant FromVbs(const vbscript::Value& value) {
    using T = vbscript::VType;
    switch (value.type()) {
    case T::Empty:
        return {};
    case T::Null:
        return NullValue();
    case T::Boolean:
        return value.boolValue();
    case T::Byte:
    case T::Integer:
    case T::Long:
        return value.intValue();
    case T::Single:
    case T::Double:
        return value.doubleValue();
    case T::Currency:
        return static_cast<double>(value.currencyUnits()) / 10000.0;
    case T::Date:
        return QString::fromStdString(vbscript::FormatDate(value.doubleValue()));
    case T::String:
        return QString::fromStdString(value.text());
    case T::Array: {
        QVariantList list;
        for (const vbscript::Value& v : value.array()->items()) list << FromVbs(v);
        return list;
    }
    case T::Object:
        if (value.isNothing()) return {};
        if (auto* adapter = dynamic_cast<HostObjectAdapter*>(value.object())) return FromObject(adapter->host());
        return FromObject(std::make_shared<EngineObjectProxy>(value.objectRef()));
    }
    return {};
}

HostObjectPtr EngineObjectHost(std::shared_ptr<vbscript::Object> object) {
    return std::make_shared<EngineObjectProxy>(std::move(object));
}

void AddCatalogObjects(vbscript::Engine& engine, ObjectCatalog& catalog) {
    engine.addObjectFactory([&catalog](const std::string& progId) -> std::shared_ptr<vbscript::Object> {
        const QString id = QString::fromStdString(progId);
        if (!catalog.Has(id)) return nullptr;
        try {
            return ToVbs(FromObject(catalog.Create(id))).objectRef();
        } catch (const HostError& e) {
            throw vbscript::ScriptError(e.number, e.description.toStdString());
        }
    });
}

VBScriptEngine::VBScriptEngine(ObjectCatalog& catalog, ScriptLimits limits, common::Clock& clock) : engine_(clock) {
    engine_.limits().time_ms = limits.callTime_ms;
    engine_.limits().memory_bytes = static_cast<size_t>(limits.memoryGrowth_bytes);
    engine_.limits().steps = limits.steps;
    AddCatalogObjects(engine_, catalog);
    // MsgBox and InputBox answer at once; what they asked goes to the line log.
    engine_.setMessageHandler([](const std::string& text) { common::LogLine(QStringLiteral("Script message: ") + QString::fromStdString(text)); });
}

VBScriptEngine::~VBScriptEngine() = default;

void VBScriptEngine::AddNamedItem(const QString& name, HostObjectPtr object) {
    engine_.addObject(name.toStdString(), std::make_shared<HostObjectAdapter>(std::move(object)));
}

void VBScriptEngine::Execute(const QString& text, const QString&) {
    if (const auto error = engine_.load(text.toStdString())) throw FromEngineError(*error);
}

bool VBScriptEngine::HasFunction(const QString& name) const { return engine_.hasProcedure(name.toStdString()); }

QVariant VBScriptEngine::Call(const QString& name, const QVariantList& args) {
    if (!HasFunction(name)) throw ScriptError{ScriptError::Kind::NotFound, name};
    std::vector<vbscript::Value> list;
    for (const QVariant& a : args) list.push_back(ToVbs(a));
    const vbscript::CallResult result = engine_.call(name.toStdString(), std::move(list));
    if (result.error) throw FromEngineError(*result.error);
    return FromVbs(result.value);
}

}  // namespace zindo::script
