// The interface every object a script holds implements: dispatch by member name, as late-bound
// automation calls do. Host objects (such as "App") and built-in objects derive from it.
// Called on the engine's thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vbscript/value.h"

namespace zindo::vbscript {

enum class CallKind {
    Get,     // property read or method call: obj.Name(args)
    Let,     // property assignment: obj.Name(args) = value
    Set,     // object assignment: Set obj.Name(args) = value
};

// One member of an object, for hosts that bind members ahead of a call (JavaScript).
struct MemberDescription {
    const char* name;      // as scripts usually spell it ("CompareMode")
    bool method = false;   // a method; otherwise a property
    bool settable = false; // a property that can be assigned
    bool indexed = false;  // a property read with arguments (a dictionary's Item)
    bool isDefault = false;
};

class Object {
public:
    virtual ~Object() = default;
    // Name TypeName prints.
    virtual std::string typeName() const = 0;
    // Reads a property or calls a method. name is lower case; an empty name is the default
    // member (obj(args)). For Let/Set the assigned value is args.back(). Throws ScriptError
    // (438 for an unknown member, 450 for wrong arguments).
    virtual Value invoke(std::string_view name, CallKind kind, std::vector<Value>& args) = 0;
    // For Each: the values to walk, or throws ScriptError 451 when not a collection.
    virtual std::vector<Value> enumerate();
    // Whether the object has a default member (for printing and comparing it as a value).
    virtual bool hasDefault() const { return false; }
    // The members, where the object lists them (built-in objects do; a script's class does not).
    virtual std::vector<MemberDescription> members() const { return {}; }
};

}  // namespace zindo::vbscript
