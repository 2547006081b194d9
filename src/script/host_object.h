// The objects scripts hold, in one model for both languages: every object is a
// vbscript::Object (members called by name with the engine's tagged values, a default member,
// elements for For Each). The VBScript engine holds them as they are; JavaScript holds them
// through a handle that lists their members. Host objects written in the host's terms derive
// from HostObject, which speaks QVariant and converts at its edge: an invalid QVariant is Empty,
// a null std::nullptr_t is Null, bool, int, double, QDateTime and QString as themselves,
// QVariantList an array, and a HostObjectPtr an object. Thread of the script engine only.
#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "vbscript/error.h"
#include "vbscript/object.h"

namespace zindo::script {

using HostObjectPtr = std::shared_ptr<vbscript::Object>;

// An error a member raises, with the number and text a Windows script would see: the engine's
// own error type.
struct HostError : vbscript::ScriptError {
    HostError(int number, const QString& description) : vbscript::ScriptError(number, description.toStdString()) {}
};

enum class MemberKind { Method, Property };

struct MemberInfo {
    QString name;
    MemberKind kind = MemberKind::Method;
    bool settable = false;  // a property that can be assigned
    bool indexed = false;   // a property read with arguments (a dictionary's Item)
};

// An object of the host, in the host's terms.
class HostObject : public vbscript::Object {
public:
    // The class name TypeName reports ("FileSystemObject", ...).
    virtual QString TypeName() const = 0;
    // The members, for engines that bind them ahead of a call (JavaScript).
    virtual QList<MemberInfo> Members() const = 0;
    // Calls a method or reads a property (args are a property's index arguments). The member
    // name is matched ignoring letter case. Throws HostError.
    virtual QVariant Invoke(const QString& member, const QVariantList& args) = 0;
    // Assigns a property. Throws HostError (438 when the object has no such property).
    virtual void Put(const QString& member, const QVariantList& args, const QVariant& value);
    // The member a bare reference to the object means ("Item" of a collection), or "".
    virtual QString DefaultMember() const { return {}; }
    // The elements For Each and Enumerator walk; nothing when the object is not a collection.
    virtual std::optional<QVariantList> Elements() { return std::nullopt; }

    // The object as the engines see it.
    std::string typeName() const final { return TypeName().toStdString(); }
    bool hasDefault() const final { return !DefaultMember().isEmpty(); }
    std::vector<vbscript::MemberDescription> members() const final;
    vbscript::Value invoke(std::string_view name, vbscript::CallKind kind, std::vector<vbscript::Value>& args) final;
    std::vector<vbscript::Value> enumerate() final;

private:
    mutable QByteArrayList memberNames_;  // the names members() points into
};

// Any object in the host's terms (a host object directly, another through the engine's calls).
QVariant CallMember(vbscript::Object& object, const QString& member, const QVariantList& args);
void PutMember(vbscript::Object& object, const QString& member, const QVariantList& args, const QVariant& value);
QList<MemberInfo> MembersOf(const vbscript::Object& object);
QString DefaultMemberOf(const vbscript::Object& object);
std::optional<QVariantList> ElementsOf(vbscript::Object& object);

// Errors with the numbers and texts of the Windows script runtime.
HostError NoSuchMember(const QString& member);       // 438
HostError WrongArguments();                          // 450
HostError InvalidCall();                             // 5
HostError TypeMismatch();                            // 13

// Argument helpers: a missing argument is the given default.
QVariant Arg(const QVariantList& args, qsizetype i, const QVariant& otherwise = {});
int IntArg(const QVariantList& args, qsizetype i, int otherwise = 0);
QString TextArg(const QVariantList& args, qsizetype i, const QString& otherwise = {});
bool BoolArg(const QVariantList& args, qsizetype i, bool otherwise = false);

// The object a value holds, or null.
HostObjectPtr ObjectOf(const QVariant& value);
QVariant FromObject(HostObjectPtr object);
// The Null value.
QVariant NullValue();
bool IsNull(const QVariant& value);

// Conversions between the host's values and the engine's.
vbscript::Value ToVbs(const QVariant& value);
QVariant FromVbs(const vbscript::Value& value);

}  // namespace zindo::script

Q_DECLARE_METATYPE(zindo::script::HostObjectPtr)
