// Objects the host hands to game scripts and to `zindo-script`: "App", the objects a script makes
// with CreateObject / new ActiveXObject, and what their members return. One language-neutral
// shape that each script engine wraps in its own way. Values cross as QVariant: an invalid
// QVariant is Empty, a null std::nullptr_t is Null, bool, int, double and QString as themselves,
// QVariantList an array, and a HostObjectPtr an object. Thread of the script engine only.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace zindo::script {

class HostObject;
using HostObjectPtr = std::shared_ptr<HostObject>;

// An error a member raises, with the number and text a Windows script would see.
struct HostError {
    int number = 0;
    QString description;
};

enum class MemberKind { Method, Property };

struct MemberInfo {
    QString name;
    MemberKind kind = MemberKind::Method;
    bool settable = false;  // a property that can be assigned
    bool indexed = false;   // a property read with arguments (a dictionary's Item)
};

class HostObject {
public:
    virtual ~HostObject() = default;

    // The class name TypeName reports ("Dictionary", "FileSystemObject", ...).
    virtual QString TypeName() const = 0;
    // The members, for engines that bind them ahead of a call (JavaScript).
    virtual QList<MemberInfo> Members() const = 0;
    // Calls a method or reads a property (args are a property's index arguments). The member
    // name is matched ignoring letter case. Throws HostError.
    virtual QVariant Invoke(const QString& member, const QVariantList& args) = 0;
    // Assigns a property. Throws HostError (438 when the object has no such property).
    virtual void Put(const QString& member, const QVariantList& args, const QVariant& value);
    // The member a bare reference to the object means ("Item" of a dictionary), or "".
    virtual QString DefaultMember() const { return {}; }
    // The elements For Each and Enumerator walk; nothing when the object is not a collection.
    virtual std::optional<QVariantList> Elements() { return std::nullopt; }
};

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

}  // namespace zindo::script

Q_DECLARE_METATYPE(zindo::script::HostObjectPtr)
