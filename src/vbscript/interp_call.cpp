// Calls: script procedures (ByRef by default), members of objects, built-ins, new instances.
#include "vbscript/class_object.h"
#include "vbscript/coerce.h"
#include "vbscript/interpreter.h"
#include "vbscript/lexer.h"

namespace zindo::vbscript {

std::vector<Value> Interpreter::evalArgs(Expr* call, size_t from, Frame& f) {
    std::vector<Value> out;
    if (!call) return out;
    out.reserve(call->args.size());
    for (size_t i = from; i < call->args.size(); ++i) out.push_back(eval(*call->args[i], f));
    return out;
}

void Interpreter::bindArgs(Proc& proc, Expr* call, Frame& f, std::vector<Value*>& refs, std::deque<Value>& temps) {
    if (!call) return;
    for (size_t i = 0; i < call->args.size(); ++i) {
        Expr& arg = *call->args[i];
        const bool byVal = i < proc.params.size() && proc.params[i].byVal;
        Value* r = byVal ? nullptr : ref(arg, f);
        if (!r) r = &temps.emplace_back(eval(arg, f));
        refs.push_back(r);
    }
}

Value Interpreter::callProc(Proc& proc, std::vector<Value*>& args, const std::shared_ptr<Object>& me,
                            std::vector<Value>* fields) {
    if (args.size() != proc.params.size()) throw ScriptError(kErrWrongArgs);
    if (depth_ >= limits.max_call_depth) throw ScriptError(kErrOutOfStack);
    step();
    Frame frame;
    frame.proc = &proc;
    frame.me = me;
    frame.fields = fields;
    frame.vars.reserve(proc.slotCount);
    frame.vars.push_back(&frame.store.emplace_back());
    for (size_t i = 0; i < args.size(); ++i) {
        if (proc.params[i].byVal) {
            Value v = *args[i];
            if (v.isArray()) v = Value::array(v.array()->clone());
            frame.vars.push_back(&frame.store.emplace_back(std::move(v)));
        } else {
            frame.vars.push_back(args[i]);
        }
    }
    while (static_cast<int>(frame.vars.size()) < proc.slotCount) frame.vars.push_back(&frame.store.emplace_back());
    Frame* saved = current_;
    current_ = &frame;
    ++depth_;
    try {
        exec(proc.body, frame);
    } catch (...) {
        --depth_;
        current_ = saved;
        throw;
    }
    --depth_;
    current_ = saved;
    return *frame.vars[0];
}

Value Interpreter::callValue(const Value& callee, std::vector<Value>& args) {
    if (callee.isArray()) return indexArray(*callee.array(), args);
    if (callee.isObject()) {
        if (!callee.object()) throw ScriptError(kErrObjectNotSet);
        return callee.object()->invoke("", CallKind::Get, args);
    }
    if (args.empty()) return callee;
    throw ScriptError(kErrTypeMismatch);
}

Value Interpreter::callBuiltin(int index, Expr* call, Frame& f) {
    const BuiltinDef& def = Builtins()[index];
    std::vector<Value> args = evalArgs(call, 0, f);
    const int n = static_cast<int>(args.size());
    if (n < def.minArgs || n > def.maxArgs) throw ScriptError(kErrWrongArgs);
    return def.fn(*this, args);
}

Value Interpreter::evalCall(Expr& e, Frame& f) {
    Expr& callee = *e.target;
    if (callee.kind == EK::Member) return callMember(callee, &e, f, CallKind::Get, nullptr);
    if (callee.kind != EK::Ident) {
        const Value v = eval(callee, f);
        std::vector<Value> args = evalArgs(&e, 0, f);
        return callValue(v, args);
    }
    if (Value* v = variable(callee, f)) {
        if (v->isArray()) {
            std::vector<Value> idx = evalArgs(&e, 0, f);
            return indexArray(*v->array(), idx);
        }
        std::vector<Value> args = evalArgs(&e, 0, f);
        return callValue(*v, args);
    }
    switch (callee.bind.kind) {
    case Binding::Global: {
        GlobalEntry& g = globals_[callee.bind.index];
        if (!g.proc) throw ScriptError(kErrTypeMismatch);
        std::vector<Value*> refs;
        std::deque<Value> temps;
        bindArgs(*g.proc, &e, f, refs, temps);
        return callProc(*g.proc, refs, nullptr, nullptr);
    }
    case Binding::MeMember: {
        auto* self = dynamic_cast<ClassInstance*>(f.me.get());
        if (!self) throw ScriptError(kErrObjectRequired);
        const auto& m = self->classDef().members[callee.name];
        std::vector<Value*> refs;
        std::deque<Value> temps;
        if (m.get) bindArgs(*m.get, &e, f, refs, temps);
        Proc* proc = m.get;
        if (!proc) throw ScriptError(kErrNoProperty);
        return callProc(*proc, refs, f.me, f.fields);
    }
    case Binding::Builtin: return callBuiltin(callee.bind.index, &e, f);
    default: throw ScriptError(kErrUndefinedProc);
    }
}

Value Interpreter::objectOf(Expr* target, Frame& f) {
    if (!target) {
        if (f.with.empty()) throw ScriptError(kErrObjectRequired);
        return f.with.back();
    }
    return eval(*target, f);
}

Value Interpreter::callMember(Expr& member, Expr* call, Frame& f, CallKind kind, Value* assigned) {
    const Value obj = objectOf(member.target.get(), f);
    if (!obj.isObject()) throw ScriptError(kErrObjectRequired);
    if (!obj.object()) throw ScriptError(kErrObjectRequired);
    if (auto* inst = dynamic_cast<ClassInstance*>(obj.object())) {
        std::vector<Value*> refs;
        std::deque<Value> temps;
        if (call) {
            for (auto& a : call->args) {
                Value* r = ref(*a, f);
                refs.push_back(r ? r : &temps.emplace_back(eval(*a, f)));
            }
        }
        if (assigned) refs.push_back(assigned);
        return inst->invokeRefs(member.name, kind, refs);
    }
    std::vector<Value> args = evalArgs(call, 0, f);
    if (assigned) args.push_back(*assigned);
    return obj.object()->invoke(member.name, kind, args);
}

Value Interpreter::construct(ClassDef& cls) {
    auto inst = std::make_shared<ClassInstance>(*this, cls, alive_);
    Frame top;
    for (size_t i = 0; i < cls.fields.size(); ++i) {
        if (cls.fields[i].isArray) inst->fields()[i] = Value::array(newArray(cls.fields[i].bounds, top, !cls.fields[i].bounds.empty()));
    }
    const auto it = cls.members.find("class_initialize");
    if (it != cls.members.end() && it->second.get) {
        std::vector<Value*> none;
        callProc(*it->second.get, none, inst, &inst->fields());
    }
    return Value::object(inst);
}

Value Interpreter::getRef(const std::string& name) {
    const int g = globalIndex(LowerName(name), false);
    if (g < 0 || !globals_[g].proc) throw ScriptError(kErrInvalidCall);
    return Value::object(MakeProcRef(*this, *globals_[g].proc));
}

}  // namespace zindo::vbscript
