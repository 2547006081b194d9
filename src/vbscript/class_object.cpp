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

MemberBinding ClassInstance::bind(const std::string& name) const {
    const std::string& key = name.empty() && cls_.defaultMember ? cls_.defaultMember->name : name;
    MemberBinding b;
    b.cls = &cls_;
    const auto field = cls_.fieldIndex.find(key);
    if (field != cls_.fieldIndex.end() && cls_.fields[field->second].isPublic) {
        b.field = field->second;
        return b;
    }
    const auto it = cls_.members.find(key);
    if (it != cls_.members.end()) b.procs = &it->second;
    return b;
}

Value ClassInstance::invokeRefs(const std::string& name, CallKind kind, std::vector<Value*>& args) {
    return invokeBound(bind(name), kind, args);
}

Value ClassInstance::invokeBound(const MemberBinding& member, CallKind kind, std::vector<Value*>& args) {
    if (member.field >= 0) {
        Value& slot = fields_[static_cast<size_t>(member.field)];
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
    if (!member.procs) throw ScriptError(kErrNoProperty);
    const MemberProcs& procs = *member.procs;
    Proc* proc = kind == CallKind::Get ? procs.get : kind == CallKind::Let ? procs.let : procs.set;
    if (!proc && kind == CallKind::Let) proc = procs.set;
    if (!proc || !proc->isPublic) throw ScriptError(kErrNoProperty);
    return in_.callProc(*proc, args, shared_from_this(), &fields_);
}

Value ClassInstance::invoke(std::string_view name, CallKind kind, std::vector<Value>& args) {
    std::vector<Value*> refs;
    for (Value& a : args) refs.push_back(&a);
    return invokeRefs(std::string(name), kind, refs);
}

namespace {

// What Err.Source says of an error the engine raised.
constexpr const char* kEngineErrorSource = "Microsoft VBScript runtime error";

// Err.Raise takes an error number or a COM status: a status of the script engine's own facility
// or one of the common system ones becomes the script error it stands for.
int32_t ScriptErrorNumber(int32_t raised) {
    const uint32_t status = static_cast<uint32_t>(raised);
    if ((status & 0xFFFF0000u) == 0x800A0000u) return static_cast<int32_t>(status & 0xFFFFu);
    switch (status) {
    case 0x8007000Eu: return 7;    // out of memory
    case 0x80070057u: return 5;    // invalid argument
    case 0x80004001u: return 445;  // not implemented
    case 0x80020005u: return 13;   // type mismatch
    case 0x8002000Au: return 6;    // overflow
    case 0x8002000Bu: return 9;    // bad index
    case 0x80020006u: return 438;  // unknown name
    case 0x8002000Eu: return 450;  // wrong argument count
    default: return raised;
    }
}

}  // namespace

void ErrObject::set(const ScriptError& e) {
    number = e.number;
    description = e.description;
    source = e.source == kRuntimeErrorKind ? kEngineErrorSource : e.source;
    helpFile = e.helpFile;
    helpContext = e.helpContext;
}

void ErrObject::clear() {
    number = 0;
    description.clear();
    source.clear();
    helpFile.clear();
    helpContext = 0;
}

Value ErrObject::invoke(std::string_view name, CallKind kind, std::vector<Value>& args) {
    // The properties: read, or assigned from the last argument.
    auto numberProperty = [&](auto& field) {
        if (kind != CallKind::Get) field = ToLong(args.back());
        return Value::lng(field);
    };
    auto textProperty = [&](std::string& field) {
        if (kind != CallKind::Get) field = ToStr(args.back());
        return Value::str(field);
    };
    if (name.empty() || name == "number") return numberProperty(number);
    if (name == "description") return textProperty(description);
    if (name == "source") return textProperty(source);
    if (name == "helpfile") return textProperty(helpFile);
    if (name == "helpcontext") return numberProperty(helpContext);
    if (name == "clear") {
        clear();
        return Value();
    }
    if (name == "raise") {
        if (args.empty() || args.size() > 5) throw ScriptError(kErrWrongArgs);
        const int n = ScriptErrorNumber(ToLong(args[0]));
        // Zero is no error number, nor is a number past 16 bits that is no status: raising
        // either is itself an invalid call.
        if (n == 0 || n > 65535) throw ScriptError(kErrInvalidCall);
        // What the call leaves out stays as the Err object has it (a script may set Source or
        // Description first), or is the engine's own text for that number.
        auto given = [&](size_t i) { return args.size() > i && !args[i].isEmpty(); };
        ScriptError e(n, given(2) ? ToStr(args[2]) : !description.empty() ? description : ErrorDescription(n));
        e.source = given(1) ? ToStr(args[1]) : !source.empty() ? source : kEngineErrorSource;
        e.helpFile = given(3) ? ToStr(args[3]) : helpFile;
        e.helpContext = given(4) ? ToLong(args[4]) : helpContext;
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
