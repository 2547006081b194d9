// Calls: script procedures (ByRef by default), members of objects, built-ins, new instances.
#include "vbscript/class_object.h"
#include "vbscript/coerce.h"
#include "vbscript/interpreter.h"
#include "vbscript/lexer.h"

namespace zindo::vbscript {

// Evaluates the call's arguments as values, left to right, starting at index from. A null call (a
// name used without parentheses) gives no arguments.
std::vector<Value> Interpreter::evalArgs(Expr* call, size_t from, Frame& f) {
    std::vector<Value> out;
    if (!call) return out;
    out.reserve(call->args.size());
    for (size_t i = from; i < call->args.size(); ++i) out.push_back(eval(*call->args[i], f));
    return out;
}

// Gives a slot that stays put for a value with no variable behind it, such as an expression
// argument or an array element passed ByRef. The inline slots are used first. The vector is
// reserved once to the expected argument count and never grows, because growing would move values
// that earlier pointers in refs point at; running out is error 450.
Value* BoundArgs::temp(Value v, size_t capacity) {
    if (inlineUsed_ < inlineTemps_.size()) {
        inlineTemps_[inlineUsed_] = std::move(v);
        return &inlineTemps_[inlineUsed_++];
    }
    if (temps_.capacity() == 0) temps_.reserve(capacity);
    if (temps_.size() == temps_.capacity()) throw ScriptError(kErrWrongArgs);
    return &temps_.emplace_back(std::move(v));
}

// Copies each ByRef array element's final value back into its array after the call; an element
// that at() no longer finds is skipped.
void BoundArgs::writeBack() {
    for (WriteBack& w : writeBacks) {
        if (Value* el = w.array->at(w.index.data(), w.index.size())) *el = *w.value;
    }
}

void Interpreter::bindArg(Expr& arg, bool byVal, Frame& f, BoundArgs& out) {
    // A named array's element passed ByRef: the indices are evaluated once, the procedure works on
    // a copy in a temp slot, and writeBack stores it into the same element afterwards. For f(a(2))
    // with a(2) = 5 and a callee that sets its parameter to 7, a(2) is 7 after the call.
    if (!byVal && arg.kind == EK::Call && arg.target->kind == EK::Ident && !arg.args.empty()) {
        Value* base = variable(*arg.target, f);
        if (base && base->isArray()) {
            BoundArgs::WriteBack w{base->arrayRef(), {}, nullptr};
            for (auto& i : arg.args) w.index.push_back(ToLong(eval(*i, f)));
            Value* el = w.array->at(w.index.data(), w.index.size());
            if (!el) throw ScriptError(kErrSubscript);
            w.value = out.temp(*el, out.expected);
            out.refs.push_back(w.value);
            out.writeBacks.push_back(std::move(w));
            return;
        }
    }
    // A plain variable passed ByRef goes as the variable itself, so the callee writes straight
    // into it. Everything else, and any ByVal parameter, gets a temp.
    Value* r = byVal || arg.kind != EK::Ident ? nullptr : variable(arg, f);
    if (r) {
        out.refs.push_back(r);
        return;
    }
    Value v = eval(arg, f);
    // "(arr)" passes a copy: what the procedure does to it stays out of the caller's array.
    if (arg.kind == EK::Paren && v.isArray()) v = Value::array(v.array()->clone());
    out.refs.push_back(out.temp(std::move(v), out.expected));
}

// A null proc binds every argument ByRef. refs gets one spare place for a value pushed after the
// arguments, as callMember does for an assigned value.
void Interpreter::bindArgs(Proc* proc, Expr* call, Frame& f, BoundArgs& out) {
    if (!call) return;
    out.expected = call->args.size();
    out.refs.reserve(call->args.size() + 1);
    for (size_t i = 0; i < call->args.size(); ++i) {
        bindArg(*call->args[i], proc && i < proc->params.size() && proc->params[i].byVal, f, out);
    }
}

Value Interpreter::callProc(Proc& proc, Value* const* args, size_t count, const std::shared_ptr<Object>& me,
                            std::vector<Value>* fields) {
    // The argument count must match exactly; no parameter is optional here.
    if (count != proc.params.size()) throw ScriptError(kErrWrongArgs);
    // Nesting counts this call against the nesting limit for as long as it lasts.
    const Nesting nest(*this);
    step();
    Frame frame;
    frame.me = me;
    frame.fields = fields;
    enterFrame(proc, frame, args, count);
    // current_ must point back at the caller's frame however the body ends, so it is restored on
    // the throw path as well.
    Frame* saved = current_;
    current_ = &frame;
    try {
        runBody(proc, frame);
    } catch (...) {
        current_ = saved;
        throw;
    }
    current_ = saved;
    // Slot 0 of the frame is what the procedure returns.
    return *frame.vars[0];
}

// Calling a value: an array is indexed, an object's default member gets the arguments, and a
// scalar with no arguments is itself. A scalar with arguments is a type mismatch.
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
    // The argument count is checked before the built-in runs; the statement-or-value checks below
    // come after it has run.
    if (n < def.minArgs || n > def.maxArgs) throw ScriptError(kErrWrongArgs);
    Value result = def.fn(*this, args);
    const bool asStatement = call && call->statementCall;
    if (def.valueRequired && asStatement) throw ScriptError(kErrUnsupportedType);
    if (def.isStatement && !asStatement) throw ScriptError(kErrTypeMismatch);
    return result;
}

// Resolution order is a member call, then a callee that is an expression, then a variable (an
// array is indexed, any other value is called). Only after those comes the name's binding to a
// global procedure, a member of Me or a built-in.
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
        // variable() gave no storage, so a global without a procedure here names a class, which
        // cannot be called.
        if (!g.proc) throw ScriptError(kErrTypeMismatch);
        BoundArgs args;
        bindArgs(g.proc, &e, f, args);
        Value r = callProc(*g.proc, args.refs, nullptr, nullptr);
        // ByRef array elements are written back only after a call that returned; when it throws
        // they keep their old values.
        args.writeBack();
        return r;
    }
    case Binding::MeMember: {
        auto* self = dynamic_cast<ClassInstance*>(f.me.get());
        if (!self) throw ScriptError(kErrObjectRequired);
        const auto& m = self->classDef().members[callee.name];
        // A name the class lacks, or one with no getter, ends here as error 438.
        if (!m.get) throw ScriptError(kErrNoProperty);
        BoundArgs args;
        bindArgs(m.get, &e, f, args);
        Value r = callProc(*m.get, args.refs, f.me, f.fields);
        args.writeBack();
        return r;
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
    // Script class instances get their arguments ByRef as references. Host objects get evaluated
    // copies, with the assigned value as the last argument.
    if (auto* inst = dynamic_cast<ClassInstance*>(obj.object())) {
        // The name is looked up once per class it meets here, not at every call.
        if (member.member.cls != &inst->classDef()) member.member = inst->bind(member.name);
        BoundArgs args;
        bindArgs(nullptr, call, f, args);
        if (assigned) args.refs.push_back(assigned);
        Value r = inst->invokeBound(member.member, kind, args.refs);
        args.writeBack();
        return r;
    }
    std::vector<Value> args = evalArgs(call, 0, f);
    if (assigned) args.push_back(*assigned);
    return obj.object()->invoke(member.name, kind, args);
}

// Array fields are made before Class_Initialize runs, so it can use them. A field with bounds is
// fixed; one without is dynamic. Bounds are evaluated in an empty frame, so they cannot read any
// local.
Value Interpreter::construct(ClassDef& cls) {
    auto inst = std::make_shared<ClassInstance>(*this, cls, alive_);
    Frame top;
    for (size_t i = 0; i < cls.fields.size(); ++i) {
        if (cls.fields[i].isArray) inst->fields()[i] = Value::array(newArray(cls.fields[i].bounds, top, !cls.fields[i].bounds.empty()));
    }
    const auto it = cls.members.find("class_initialize");
    if (it != cls.members.end() && it->second.get) {
        std::vector<Value*> none;
        // Class_Initialize runs with no arguments, with Me and the fields set to the new instance.
        callProc(*it->second.get, none, inst, &inst->fields());
    }
    return Value::object(inst);
}

// GetRef lower-cases the name and accepts only a global procedure; anything else is error 5.
Value Interpreter::getRef(const std::string& name) {
    const int g = globalIndex(LowerName(name), false);
    if (g < 0 || !globals_[g].proc) throw ScriptError(kErrInvalidCall);
    return Value::object(MakeProcRef(*this, *globals_[g].proc));
}

}  // namespace zindo::vbscript
