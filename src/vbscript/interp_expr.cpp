// Expression evaluation: names by their binding, operators, array elements.
#include "vbscript/class_object.h"
#include "vbscript/coerce.h"
#include "vbscript/interpreter.h"
#include "vbscript/regexp.h"

namespace zindo::vbscript {

// Each expression kind has its own path. A member without parentheses is a property get with no
// arguments. Paren only groups here; its copy-of-array meaning is handled in bindArg.
Value Interpreter::eval(Expr& e, Frame& f) {
    switch (e.kind) {
    case EK::Literal: return e.literal;
    case EK::Ident: return evalIdent(e, f);
    case EK::Member: return callMember(e, nullptr, f, CallKind::Get, nullptr);
    case EK::Call: return evalCall(e, f);
    case EK::Unary: {
        const Value v = eval(*e.target, f);
        return e.negate ? Negate(v) : Not(v);
    }
    case EK::Binary: return evalBinary(e, f);
    case EK::New: {
        // The built-in RegExp is made whatever class of that name the script declares.
        if (e.name == "regexp") return Value::object(MakeRegExp(meter_));
        // Otherwise New needs a global that names a class; an unknown name or a non-class global
        // is error 429.
        const int g = globalIndex(e.name, false);
        if (g < 0 || !globals_[g].cls) throw ScriptError(kErrCantCreate);
        return construct(*globals_[g].cls);
    }
    case EK::Me:
        if (!f.me) throw ScriptError(kErrObjectRequired);
        return Value::object(f.me);
    case EK::Paren: return eval(*e.target, f);
    case EK::Missing: return Value();
    }
    return Value();
}

// Returns the storage of a name that is a variable, or null when it names a procedure, class, Me
// member or built-in, which callers then call instead. Under Option Explicit an undeclared name is
// error 500 when it is used.
Value* Interpreter::variable(Expr& e, Frame& f) {
    if (e.kind != EK::Ident) return nullptr;
    switch (e.bind.kind) {
    case Binding::Local: return f.slot(e.bind.index);
    case Binding::Implicit:
        if (optionExplicit_) throw ScriptError(kErrUndefinedVar);
        return f.slot(e.bind.index);
    case Binding::Global: {
        GlobalEntry& g = globals_[e.bind.index];
        if (g.proc || g.cls) return nullptr;
        if (!g.declared && optionExplicit_) throw ScriptError(kErrUndefinedVar);
        return &g.value;
    }
    // Fields exist only inside a class's procedures; elsewhere the name has no storage.
    case Binding::Field: return f.fields ? &(*f.fields)[e.bind.index] : nullptr;
    default: return nullptr;
    }
}

// A name that is not a variable is called with no arguments: a global procedure, a property of Me
// or a built-in. A global class name used as a value is a type mismatch.
Value Interpreter::evalIdent(Expr& e, Frame& f) {
    if (Value* v = variable(e, f)) return *v;
    switch (e.bind.kind) {
    case Binding::Global: {
        GlobalEntry& g = globals_[e.bind.index];
        if (g.proc) {
            std::vector<Value*> none;
            return callProc(*g.proc, none, nullptr, nullptr);
        }
        throw ScriptError(kErrTypeMismatch);
    }
    case Binding::MeMember: {
        auto* self = dynamic_cast<ClassInstance*>(f.me.get());
        if (!self) throw ScriptError(kErrObjectRequired);
        std::vector<Value*> none;
        return self->invokeRefs(e.name, CallKind::Get, none);
    }
    case Binding::Builtin: return callBuiltin(e.bind.index, nullptr, f);
    default: throw ScriptError(kErrUndefinedVar);
    }
}

// Indices are converted with ToLong into a fixed buffer, so more than 64 dimensions is error 9, as
// is an index outside the bounds.
Value* Interpreter::elementRef(Array& a, std::vector<Value>& idx) {
    int32_t buf[64];
    if (idx.size() > 64) throw ScriptError(kErrSubscript);
    for (size_t i = 0; i < idx.size(); ++i) buf[i] = ToLong(idx[i]);
    Value* el = a.at(buf, idx.size());
    if (!el) throw ScriptError(kErrSubscript);
    return el;
}

Value Interpreter::indexArray(Array& a, std::vector<Value>& idx) { return *elementRef(a, idx); }

// Storage for a name or for a named array's element, the forms Erase and ReDim accept; anything
// else gives null.
Value* Interpreter::ref(Expr& e, Frame& f) {
    if (e.kind == EK::Ident) return variable(e, f);
    if (e.kind == EK::Call && e.target->kind == EK::Ident && !e.args.empty()) {
        Value* base = variable(*e.target, f);
        if (base && base->isArray()) {
            std::vector<Value> idx = evalArgs(&e, 0, f);
            return elementRef(*base->array(), idx);
        }
    }
    return nullptr;
}

Value Interpreter::evalBinary(Expr& e, Frame& f) {
    if (e.target->kind != EK::Binary) {
        const Value a = eval(*e.target, f);
        const Value b = eval(*e.rhs, f);
        return Binary(e.op, a, b, meter_, e.target->numericLiteral, e.rhs->numericLiteral);
    }
    // "a + b + c + ..." leans left as deep as it is long: walk down its left side, then apply
    // the operators from the first up, left to right like the recursion would, without it.
    size_t n = 0;
    // Example: a - b - c parses as (a - b) - c. Here n is 2, spine[0] is the outer node and
    // spine[1] the inner one, first is a, and the loop applies - b and then - c.
    for (Expr* p = &e; p->kind == EK::Binary; p = p->target.get()) ++n;
    constexpr size_t kInline = 32;
    Expr* inlineSpine[kInline];
    std::unique_ptr<Expr*[]> heapSpine;
    Expr** spine = inlineSpine;
    // Up to 32 operators use the stack buffer; longer chains use a heap array.
    if (n > kInline) {
        heapSpine = std::make_unique<Expr*[]>(n);
        spine = heapSpine.get();
    }
    size_t i = 0;
    for (Expr* p = &e; p->kind == EK::Binary; p = p->target.get()) spine[i++] = p;
    Expr& first = *spine[n - 1]->target;
    Value acc = eval(first, f);
    bool accLiteral = first.numericLiteral;
    for (size_t k = n; k-- > 0;) {
        Expr& node = *spine[k];
        const Value b = eval(*node.rhs, f);
        acc = Binary(node.op, acc, b, meter_, accLiteral, node.rhs->numericLiteral);
        // Only the first operand keeps its written-literal flag; the running result never counts
        // as a literal.
        accLiteral = false;
    }
    return acc;
}

}  // namespace zindo::vbscript
