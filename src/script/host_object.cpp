#include "script/host_object.h"

namespace zindo::script {

void HostObject::Put(const QString& member, const QVariantList&, const QVariant&) { throw NoSuchMember(member); }

HostError NoSuchMember(const QString& member) {
    return {438, QStringLiteral("Object doesn't support this property or method: '%1'").arg(member)};
}
HostError WrongArguments() { return {450, QStringLiteral("Wrong number of arguments or invalid property assignment")}; }
HostError InvalidCall() { return {5, QStringLiteral("Invalid procedure call or argument")}; }
HostError TypeMismatch() { return {13, QStringLiteral("Type mismatch")}; }

QVariant Arg(const QVariantList& args, qsizetype i, const QVariant& otherwise) {
    return i < args.size() && args[i].isValid() ? args[i] : otherwise;
}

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

QString TextArg(const QVariantList& args, qsizetype i, const QString& otherwise) {
    const QVariant v = Arg(args, i);
    if (!v.isValid()) return otherwise;
    if (ObjectOf(v)) throw TypeMismatch();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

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

HostObjectPtr ObjectOf(const QVariant& value) {
    return value.canConvert<HostObjectPtr>() && value.userType() == qMetaTypeId<HostObjectPtr>() ? value.value<HostObjectPtr>() : nullptr;
}

QVariant FromObject(HostObjectPtr object) { return QVariant::fromValue(std::move(object)); }

QVariant NullValue() { return QVariant::fromValue(nullptr); }

bool IsNull(const QVariant& value) { return value.typeId() == QMetaType::Nullptr; }

}  // namespace zindo::script
