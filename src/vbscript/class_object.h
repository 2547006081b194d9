// Instances of script classes (Class ... End Class) and the Err object. Engine thread only.
#pragma once

#include <memory>
#include <vector>

#include "vbscript/ast.h"
#include "vbscript/object.h"

namespace zindo::vbscript {
class ScriptError;
}

namespace zindo::vbscript {

class Interpreter;

class ClassInstance : public Object, public std::enable_shared_from_this<ClassInstance> {
public:
    ClassInstance(Interpreter& in, ClassDef& cls, std::shared_ptr<bool> alive);
    ~ClassInstance() override;
    std::string typeName() const override { return cls_.displayName; }
    Value invoke(std::string_view name, CallKind kind, std::vector<Value>& args) override;
    bool hasDefault() const override { return cls_.defaultMember != nullptr; }
    std::vector<Value>& fields() { return fields_; }
    ClassDef& classDef() { return cls_; }
    // Calls one member with the arguments' own storage (ByRef reaches the caller).
    Value invokeRefs(const std::string& name, CallKind kind, std::vector<Value*>& args);
    // The same for a member bound to this instance's class (bind).
    Value invokeBound(const MemberBinding& member, CallKind kind, std::vector<Value*>& args);
    // What a member name (lower case; empty: the default member) is in this class.
    MemberBinding bind(const std::string& name) const;

private:
    void runTerminate();

    Interpreter& in_;
    ClassDef& cls_;
    std::vector<Value> fields_;
    std::shared_ptr<bool> alive_;
    std::shared_ptr<MemoryMeter> meter_;
    size_t charged_;
};

// Err: Number, Description, Source, Raise, Clear.
class ErrObject : public Object {
public:
    std::string typeName() const override { return "ErrObject"; }
    Value invoke(std::string_view name, CallKind kind, std::vector<Value>& args) override;
    bool hasDefault() const override { return true; }
    // The error a statement under On Error Resume Next made.
    void set(const ScriptError& e);
    void clear();
    int number = 0;
    std::string description;
    std::string source;
    std::string helpFile;
    int32_t helpContext = 0;
};

// GetRef: an object whose default member calls a global procedure.
std::shared_ptr<Object> MakeProcRef(Interpreter& in, Proc& proc);

}  // namespace zindo::vbscript
