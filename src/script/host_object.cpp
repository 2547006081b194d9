/*
 * Bridges host objects written in QVariant terms to the script engines' tagged values and back.
 * HostObject's engine-facing overrides (members, invoke, enumerate) pass each engine call on to
 * the derived class's Members, Invoke, Put and Elements, converting arguments with FromVbs and
 * results with ToVbs. CallMember, PutMember, MembersOf, DefaultMemberOf and ElementsOf reach any
 * vbscript::Object in host terms: they call a HostObject's own methods directly, and go through
 * the engine's calls for any other object. The error factories and argument helpers coerce script
 * arguments into the errors and values members expect.
 */
#include "script/host_object.h"

#include <QDateTime>

#include "vbscript/coerce.h"
#include "vbscript/value.h"

namespace zindo::script {

// Without an override no property can be assigned, so every assignment raises 438.
void HostObject::Put(const QString& member, const QVariantList&, const QVariant&) { throw NoSuchMember(member); }

// The descriptions carry raw name pointers into memberNames_, which this call clears and rebuilds,
// so descriptions from an earlier call are valid only until the next members() call on the same
// object.
std::vector<vbscript::MemberDescription> HostObject::members() const {
    const QList<MemberInfo> infos = Members();
    const QString byDefault = DefaultMember();
    memberNames_.clear();
    for (const MemberInfo& m : infos) memberNames_ << m.name.toLatin1();
    std::vector<vbscript::MemberDescription> out;
    for (qsizetype i = 0; i < infos.size(); ++i) {
        const MemberInfo& m = infos[i];
        // The default flag compares names ignoring case, and only when DefaultMember is not empty:
        // a default of "Path" marks a member named "path".
        out.push_back({memberNames_[i].constData(), m.kind == MemberKind::Method, m.settable, m.indexed,
                       !byDefault.isEmpty() && m.name.compare(byDefault, Qt::CaseInsensitive) == 0});
    }
    return out;
}

// An empty name is a bare reference to the object and resolves to the default member; with no
// default it raises 438. A Get calls Invoke; any other kind takes the last argument as the
// assigned value and the rest as index arguments, so args ("k", 5) become Put(member, ["k"], 5).
vbscript::Value HostObject::invoke(std::string_view name, vbscript::CallKind kind, std::vector<vbscript::Value>& args) {
    QString member = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (member.isEmpty()) member = DefaultMember();
    if (member.isEmpty()) throw NoSuchMember(member);
    QVariantList list;
    for (const vbscript::Value& a : args) list << FromVbs(a);
    if (kind == vbscript::CallKind::Get) return ToVbs(Invoke(member, list));
    const QVariant value = list.takeLast();
    Put(member, list, value);
    return {};
}

// A host object whose Elements returns nothing is not a collection and raises the engine's
// not-enumerable error.
std::vector<vbscript::Value> HostObject::enumerate() {
    const std::optional<QVariantList> items = Elements();
    if (!items) throw vbscript::ScriptError(vbscript::kErrNotEnumerable);
    std::vector<vbscript::Value> out;
    out.reserve(static_cast<size_t>(items->size()));
    for (const QVariant& v : *items) out.push_back(ToVbs(v));
    return out;
}

// For an engine object the name is lowercased before the call and the call is always a Get.
QVariant CallMember(vbscript::Object& object, const QString& member, const QVariantList& args) {
    if (auto* host = dynamic_cast<HostObject*>(&object)) return host->Invoke(member, args);
    std::vector<vbscript::Value> list;
    for (const QVariant& a : args) list.push_back(ToVbs(a));
    return FromVbs(object.invoke(member.toLower().toStdString(), vbscript::CallKind::Get, list));
}

// The value goes last in the argument list, the order a Let call expects and HostObject::invoke
// unpacks.
void PutMember(vbscript::Object& object, const QString& member, const QVariantList& args, const QVariant& value) {
    if (auto* host = dynamic_cast<HostObject*>(&object)) return host->Put(member, args, value);
    std::vector<vbscript::Value> list;
    for (const QVariant& a : args) list.push_back(ToVbs(a));
    list.push_back(ToVbs(value));
    object.invoke(member.toLower().toStdString(), vbscript::CallKind::Let, list);
}

// The engine's default flag is not carried over, since MemberInfo has no field for it;
// DefaultMemberOf reads it separately.
QList<MemberInfo> MembersOf(const vbscript::Object& object) {
    if (auto* host = dynamic_cast<const HostObject*>(&object)) return host->Members();
    QList<MemberInfo> out;
    for (const vbscript::MemberDescription& m : object.members())
        out.push_back({QString::fromLatin1(m.name), m.method ? MemberKind::Method : MemberKind::Property, m.settable, m.indexed});
    return out;
}

// The first member the engine marks as default wins; an empty string means none.
QString DefaultMemberOf(const vbscript::Object& object) {
    if (auto* host = dynamic_cast<const HostObject*>(&object)) return host->DefaultMember();
    for (const vbscript::MemberDescription& m : object.members())
        if (m.isDefault) return QString::fromLatin1(m.name);
    return {};
}

// Any ScriptError from the engine's enumerate becomes nullopt, matching what HostObject::Elements
// returns for a non-collection.
std::optional<QVariantList> ElementsOf(vbscript::Object& object) {
    if (auto* host = dynamic_cast<HostObject*>(&object)) return host->Elements();
    try {
        QVariantList out;
        for (const vbscript::Value& v : object.enumerate()) out << FromVbs(v);
        return out;
    } catch (const vbscript::ScriptError&) {
        return std::nullopt;
    }
}

HostError NoSuchMember(const QString& member) {
    return {438, QStringLiteral("Object doesn't support this property or method: '%1'").arg(member)};
}
HostError WrongArguments() { return {450, QStringLiteral("Wrong number of arguments or invalid property assignment")}; }
HostError InvalidCall() { return {5, QStringLiteral("Invalid procedure call or argument")}; }
HostError TypeMismatch() { return {13, QStringLiteral("Type mismatch")}; }

// An invalid QVariant (Empty) counts as missing, so an Empty passed explicitly also yields the
// default.
QVariant Arg(const QVariantList& args, qsizetype i, const QVariant& otherwise) {
    return i < args.size() && args[i].isValid() ? args[i] : otherwise;
}

// Strings are trimmed, parsed as a number and truncated toward zero: " 3.9 " gives 3 and "-2.5"
// gives -2, while unparsable text raises 13. Null and objects also raise 13.
int IntArg(const QVariantList& args, qsizetype i, int otherwise) {
    const QVariant v = Arg(args, i);
    if (!v.isValid()) return otherwise;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok) throw TypeMismatch();
        return static_cast<int>(d);
    }
    if (IsNull(v) || ObjectOf(v)) throw TypeMismatch();
    return v.toInt();
}

// Booleans become "True" or "False"; objects raise 13.
QString TextArg(const QVariantList& args, qsizetype i, const QString& otherwise) {
    const QVariant v = Arg(args, i);
    if (!v.isValid()) return otherwise;
    if (ObjectOf(v)) throw TypeMismatch();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

// Strings accept "true" or "false" in any letter case, otherwise any number: "0" is false, " 2 "
// is true, "yes" raises 13. Other types go through QVariant::toBool.
bool BoolArg(const QVariantList& args, qsizetype i, bool otherwise) {
    const QVariant v = Arg(args, i);
    if (!v.isValid()) return otherwise;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0) return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0) return false;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok) throw TypeMismatch();
        return d != 0;
    }
    return v.toBool();
}

// Only a variant of the registered HostObjectPtr type counts; any other value gives null.
HostObjectPtr ObjectOf(const QVariant& value) {
    return value.userType() == qMetaTypeId<HostObjectPtr>() ? value.value<HostObjectPtr>() : nullptr;
}

QVariant FromObject(HostObjectPtr object) { return QVariant::fromValue(std::move(object)); }

// Null is a variant holding std::nullptr_t, kept apart from the invalid variant that stands for
// Empty.
QVariant NullValue() { return QVariant::fromValue(nullptr); }

bool IsNull(const QVariant& value) { return value.typeId() == QMetaType::Nullptr; }

// Int maps to Long; UInt, 64-bit integers and Double map to Double, since they can exceed Long's
// range. Types without a case become strings.
vbscript::Value ToVbs(const QVariant& value) {
    if (!value.isValid()) return {};
    if (IsNull(value)) return vbscript::Value::null();
    if (value.userType() == qMetaTypeId<HostObjectPtr>()) return vbscript::Value::object(value.value<HostObjectPtr>());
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
    case QMetaType::QDateTime: {
        // A date from JavaScript keeps being a date, in local time as scripts read dates.
        const QDateTime t = value.toDateTime().toLocalTime();
        const double day = vbscript::DateFromParts(t.date().year(), t.date().month(), t.date().day());
        const double time = vbscript::TimeFromParts(t.time().hour(), t.time().minute(), t.time().second());
        // For a day number below zero the time is subtracted, so the time part keeps pointing away
        // from zero: day -1 at 6:00 (0.25) gives -1.25.
        return vbscript::Value::date(day < 0 ? day - time : day + time);
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // One dimension with upper bound size - 1, so an empty list makes an array with bound -1
        // and no items.
        auto array = std::make_shared<vbscript::Array>(std::vector<int32_t>{static_cast<int32_t>(list.size()) - 1}, false, nullptr);
        for (qsizetype i = 0; i < list.size(); ++i) array->items()[static_cast<size_t>(i)] = ToVbs(list[i]);
        return vbscript::Value::array(std::move(array));
    }
    default:
        return vbscript::Value::str(value.toString().toStdString());
    }
}

// Byte, Integer and Long become int. Currency is held as units of 1/10000, so 12345 units give
// 1.2345. A Date becomes formatted text rather than a QDateTime, and Nothing becomes Empty.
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
        return FromObject(value.objectRef());
    }
    return {};
}

}  // namespace zindo::script
