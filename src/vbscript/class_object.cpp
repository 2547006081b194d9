#include "vbscript/class_object.h"

#include "vbscript/coerce.h"
#include "vbscript/error.h"
#include "vbscript/interpreter.h"

namespace zindo::vbscript {

ClassInstance::ClassInstance(Interpreter& in, ClassDef& cls, std::shared_ptr<bool> alive)
    : in_(in), cls_(cls), fields_(cls.fields.size()), alive_(std::move(alive)), meter_(in.meter()),
      charged_(sizeof(ClassInstance) + fields_.size() * sizeof(Value)) {
    if (meter_->wouldExceed(charged_)) throw ScriptError(kErrOutOfMemory);
    meter_->charge(charged_);
}

ClassInstance::~ClassInstance() {
    runTerminate();
    meter_->release(charged_);
    meter_->bury(fields_);
}

void ClassInstance::runTerminate() {
    const auto it = cls_.members.find("class_terminate");
    if (!*alive_ || it == cls_.members.end() || !it->second.get) return;
    // The instance is going away: the handler runs on a stand-in that shares the fields.
    try {
        std::vector<Value*> none;
        in_.callProc(*it->second.get, none, nullptr, &fields_);
    } catch (...) {
        // An error in Class_Terminate cannot reach anyone.
    }
}

Value ClassInstance::invokeRefs(const std::string& name, CallKind kind, std::vector<Value*>& args) {
    const std::string key = name.empty() && cls_.defaultMember ? cls_.defaultMember->name : name;
    const auto field = cls_.fieldIndex.find(key);
    if (field != cls_.fieldIndex.end() && cls_.fields[field->second].isPublic) {
        Value& slot = fields_[field->second];
        if (kind == CallKind::Get) {
            if (args.empty()) return slot;
            if (!slot.isArray()) throw ScriptError(kErrTypeMismatch);
            std::vector<int32_t> idx;
            for (Value* a : args) idx.push_back(ToLong(*a));
            Value* el = slot.array()->at(idx.data(), idx.size());
            if (!el) throw ScriptError(kErrSubscript);
            return *el;
        }
        if (args.size() != 1) throw ScriptError(kErrWrongArgs);
        if (kind == CallKind::Set && !args.back()->isObject()) throw ScriptError(kErrObjectRequired);
        slot = *args.back();
        return Value();
    }
    const auto it = cls_.members.find(key);
    if (it == cls_.members.end()) throw ScriptError(kErrNoProperty);
    Proc* proc = kind == CallKind::Get ? it->second.get : kind == CallKind::Let ? it->second.let : it->second.set;
    if (!proc && kind == CallKind::Let) proc = it->second.set;
    if (!proc || !proc->isPublic) throw ScriptError(kErrNoProperty);
    return in_.callProc(*proc, args, shared_from_this(), &fields_);
}

Value ClassInstance::invoke(std::string_view name, CallKind kind, std::vector<Value>& args) {
    std::vector<Value*> refs;
    for (Value& a : args) refs.push_back(&a);
    return invokeRefs(std::string(name), kind, refs);
}

void ErrObject::set(int n, std::string d, std::string s) {
    number = n;
    description = std::move(d);
    source = std::move(s);
}

Value ErrObject::invoke(std::string_view name, CallKind kind, std::vector<Value>& args) {
    if (name.empty() || name == "number") {
        if (kind != CallKind::Get) number = ToLong(args.back());
        return Value::lng(number);
    }
    if (name == "description") {
        if (kind != CallKind::Get) description = ToStr(args.back());
        return Value::str(description);
    }
    if (name == "source") {
        if (kind != CallKind::Get) source = ToStr(args.back());
        return Value::str(source);
    }
    if (name == "clear") {
        clear();
        return Value();
    }
    if (name == "raise") {
        if (args.empty() || args.size() > 5) throw ScriptError(kErrWrongArgs);
        const int n = ToLong(args[0]);
        // Zero is no error number: raising it is itself an invalid call.
        if (n == 0) throw ScriptError(kErrInvalidCall);
        std::string desc = args.size() > 2 && !args[2].isEmpty() ? ToStr(args[2]) : ErrorDescription(n);
        ScriptError e(n, desc);
        e.source = args.size() > 1 && !args[1].isEmpty() ? ToStr(args[1]) : "VBScript runtime error";
        throw e;
    }
    throw ScriptError(kErrNoProperty);
}

namespace {

class ProcRef : public Object {
public:
    ProcRef(Interpreter& in, Proc& proc) : in_(in), proc_(proc) {}
    std::string typeName() const override { return "Object"; }
    bool hasDefault() const override { return true; }
    Value invoke(std::string_view name, CallKind, std::vector<Value>& args) override {
        if (!name.empty()) throw ScriptError(kErrNoProperty);
        std::vector<Value*> refs;
        for (Value& a : args) refs.push_back(&a);
        return in_.callProc(proc_, refs, nullptr, nullptr);
    }

private:
    Interpreter& in_;
    Proc& proc_;
};

}  // namespace

std::shared_ptr<Object> MakeProcRef(Interpreter& in, Proc& proc) { return std::make_shared<ProcRef>(in, proc); }

}  // namespace zindo::vbscript
