// Statement execution: assignment, declarations, control flow, With, On Error.
#include "vbscript/class_object.h"
#include "vbscript/coerce.h"
#include "vbscript/interpreter.h"

namespace zindo::vbscript {

// Runs the statements in order and stops at the first that leaves by Exit, handing that flow to
// the caller.
Interpreter::Flow Interpreter::exec(Block& b, Frame& f) {
    for (auto& s : b) {
        const Flow flow = execStmt(*s, f);
        if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execStmt(Stmt& s, Frame& f) {
    try {
        // Every statement checks the native stack and counts a step before it runs, so deep
        // recursion and long runs hit the limits between statements.
        checkStack();
        step();
        return dispatch(s, f);
    } catch (ScriptError& e) {
        // An error keeps the position of the innermost statement it passed through; outer
        // statements do not overwrite it.
        if (e.line == 0) {
            e.line = s.line;
            e.column = s.column;
        }
        // Under On Error Resume Next the error goes into Err and the next statement runs. Fatal
        // errors from the host's limits always propagate.
        if (!f.resumeNext || e.fatal) throw;
        err_->set(e);
        return Flow::Normal;
    }
}

Interpreter::Flow Interpreter::dispatch(Stmt& s, Frame& f) {
    switch (s.kind) {
    case SK::Call: {
        Expr& c = *s.a;
        // A call statement on a member, such as obj.M x, calls the member with its arguments. Any
        // other call expression is evaluated and its value dropped.
        if (c.kind == EK::Call && c.target->kind == EK::Member) callMember(*c.target, &c, f, CallKind::Get, nullptr);
        else eval(c, f);
        return Flow::Normal;
    }
    case SK::Assign:
        // The in-place append is tried first; when it declines, the usual evaluation runs.
        if (s.selfAppend && appendInPlace(s, f)) return Flow::Normal;
        assign(*s.a, eval(*s.b, f), false, f);
        return Flow::Normal;
    case SK::Set: assign(*s.a, eval(*s.b, f), true, f); return Flow::Normal;
    case SK::Dim: execDim(s, f); return Flow::Normal;
    case SK::ReDim: execReDim(s, f); return Flow::Normal;
    case SK::Const:
        // Each constant's value is stored, then a global one is marked so that later assignments
        // to it are error 501. Local constants are found through the procedure's constSlots
        // instead.
        for (auto& d : s.dims) {
            Expr name;
            name.kind = EK::Ident;
            name.bind = d.bind;
            if (Value* slot = variable(name, f)) *slot = eval(*d.value, f);
            if (d.bind.kind == Binding::Global) globals_[d.bind.index].isConst = true;
        }
        return Flow::Normal;
    case SK::If: return execIf(s, f);
    case SK::Select: return execSelect(s, f);
    case SK::For: return execFor(s, f);
    case SK::ForEach: return execForEach(s, f);
    case SK::Do: case SK::While: return execDo(s, f);
    case SK::Exit:
        if (s.exit == ExitKind::Proc) {
            err_->clear();  // Exit Sub/Function/Property clears Err as On Error does
            return Flow::ExitProc;
        }
        return s.exit == ExitKind::Do ? Flow::ExitDo : Flow::ExitFor;
    case SK::With: return execWith(s, f);
    // On Error Resume Next and On Error GoTo 0 each clear Err and set the mode of this frame only.
    case SK::OnErrorResume: f.resumeNext = true; err_->clear(); return Flow::Normal;
    case SK::OnErrorGoto0: f.resumeNext = false; err_->clear(); return Flow::Normal;
    case SK::Erase:
        for (const DimItem& d : s.dims) {
            Value* v = ref(*d.target, f);
            if (!v || !v->isArray()) throw ScriptError(kErrTypeMismatch);
            Array& a = *v->array();
            // Erase of a fixed array empties its elements and keeps its size; a dynamic array
            // becomes one with no dimensions.
            if (a.fixed()) {
                for (Value& item : a.items()) item = Value();
            } else {
                *v = Value::array(std::make_shared<Array>(std::vector<int32_t>{}, false, meter_));
            }
        }
        return Flow::Normal;
    case SK::OptionExplicit: case SK::Nop: return Flow::Normal;
    }
    return Flow::Normal;
}

// Set requires an object, while a plain assignment of an object stores the value Dereference
// gives. Arrays are cloned on every store, so b = a gives b its own copy.
void Interpreter::store(Value& slot, Value v, bool isSet) {
    if (isSet) {
        if (!v.isObject()) throw ScriptError(kErrObjectRequired);
    } else if (v.isObject()) {
        v = Dereference(v);
    }
    if (v.isArray()) v = Value::array(v.array()->clone());
    slot = std::move(v);
}

// Targets are tried in order: a variable, a property of Me, obj.Prop, obj.Prop(args), an element
// of a named array, and an object's default member with arguments. Anything else is error 501 or
// 13.
void Interpreter::assign(Expr& target, Value v, bool isSet, Frame& f) {
    if (target.kind == EK::Ident) {
        if (Value* slot = variable(target, f)) {
            if (isConstant(target, f)) throw ScriptError(kErrIllegalAssign);
            store(*slot, std::move(v), isSet);
            return;
        }
        // A Me property assigned by bare name inside a class becomes a Let or Set call with the
        // value as its only argument.
        if (target.bind.kind == Binding::MeMember) {
            auto* self = dynamic_cast<ClassInstance*>(f.me.get());
            if (!self) throw ScriptError(kErrObjectRequired);
            std::vector<Value*> refs{&v};
            self->invokeRefs(target.name, isSet ? CallKind::Set : CallKind::Let, refs);
            return;
        }
        throw ScriptError(kErrIllegalAssign);
    }
    if (target.kind == EK::Member) {
        callMember(target, nullptr, f, isSet ? CallKind::Set : CallKind::Let, &v);
        return;
    }
    if (target.kind == EK::Call) {
        Expr& callee = *target.target;
        if (callee.kind == EK::Member) {
            callMember(callee, &target, f, isSet ? CallKind::Set : CallKind::Let, &v);
            return;
        }
        // The value on the right was already evaluated by the caller, so the element's indices are
        // evaluated after it.
        Value* base = callee.kind == EK::Ident ? variable(callee, f) : nullptr;
        if (base && base->isArray()) {
            std::vector<Value> idx = evalArgs(&target, 0, f);
            store(*elementRef(*base->array(), idx), std::move(v), isSet);
            return;
        }
        const Value obj = base ? *base : eval(callee, f);
        if (obj.isObject() && obj.object()) {
            std::vector<Value> args = evalArgs(&target, 0, f);
            args.push_back(std::move(v));
            obj.object()->invoke("", isSet ? CallKind::Set : CallKind::Let, args);
            return;
        }
        throw ScriptError(kErrTypeMismatch);
    }
    throw ScriptError(kErrIllegalAssign);
}

// Each bound is an upper bound counted from 0; -1 gives a dimension with no elements, and anything
// lower is error 9. The element count is a product of doubles so it cannot overflow: Dim a(9, 19)
// gives 10 × 20 = 200 elements, which are checked against 1e9 and the memory meter before the
// array is made.
std::shared_ptr<Array> Interpreter::newArray(std::vector<ExprPtr>& bounds, Frame& f, bool fixed) {
    std::vector<int32_t> upper;
    double count = 1;
    for (auto& b : bounds) {
        const int32_t u = ToLong(eval(*b, f));
        if (u < -1) throw ScriptError(kErrSubscript);
        upper.push_back(u);
        count *= u + 1.0;
    }
    if (count > 1e9 || meter_->wouldExceed(static_cast<size_t>(count * sizeof(Value)))) throw ScriptError(kErrOutOfMemory);
    return std::make_shared<Array>(std::move(upper), fixed, meter_);
}

// Whether the name is a constant of the script or the host: assigning to one is error 501.
bool Interpreter::isConstant(const Expr& name, const Frame& f) const {
    const int i = name.bind.index;
    if (name.bind.kind == Binding::Global) return globals_[i].isConst;
    return name.bind.kind == Binding::Local && f.proc && static_cast<size_t>(i) < f.proc->constSlots.size() &&
           f.proc->constSlots[i];
}

// "x = x & a & b" where x holds the only reference to its text and each part appended is a
// literal or a plain variable (reading them runs no script code): the text grows where it is,
// so building a text by appends takes time linear in its length instead of a copy per append.
// Anything else (x not a text, a part that calls something) takes the usual way.
bool Interpreter::appendInPlace(Stmt& s, Frame& f) {
    Value* target = variable(*s.a, f);
    // ownsText is the only-reference test; appending to a shared text in place would change it for
    // every holder.
    if (!target || !target->ownsText()) return false;
    if (isConstant(*s.a, f)) return false;
    constexpr int kMaxParts = 8;
    const Expr* parts[kMaxParts];
    int n = 0;
    // For x = x & a & b the right side is ((x & a) & b). Walking down the left side collects b,
    // then a, and stops at x, so n is 2; more than 8 parts declines.
    for (const Expr* e = s.b.get(); e->kind == EK::Binary; e = e->target.get()) {
        if (n == kMaxParts) return false;
        parts[n++] = e->rhs.get();
    }
    std::string added;
    // Parts are appended starting from the last one collected, which restores the written order a,
    // b; Null adds nothing.
    for (int i = n - 1; i >= 0; --i) {
        const Expr& p = *parts[i];
        const Value* v = p.kind == EK::Literal ? &p.literal : p.kind == EK::Ident ? variable(const_cast<Expr&>(p), f) : nullptr;
        // An object or array part, or a part that is neither a literal nor a variable, declines
        // and leaves the statement to the usual concatenation.
        if (!v || v->isObject() || v->isArray()) return false;
        if (!v->isNull()) added += ToStr(*v);
    }
    // The limits are checked before anything changes, so on error 14 or 7 the target keeps its old
    // text.
    if (target->text().size() + added.size() > meter_->max_string_bytes) throw ScriptError(kErrOutOfString);
    if (meter_->wouldExceed(added.size())) throw ScriptError(kErrOutOfMemory);
    target->appendText(added);
    return true;
}

// Only array declarations do any work here. Dim a(2) makes a fixed array; Dim a() makes a dynamic
// one with no dimensions.
void Interpreter::execDim(Stmt& s, Frame& f) {
    for (auto& d : s.dims) {
        if (!d.isArray) continue;
        Expr name;
        name.kind = EK::Ident;
        name.bind = d.bind;
        if (Value* slot = variable(name, f)) *slot = Value::array(newArray(d.bounds, f, !d.bounds.empty()));
    }
}

void Interpreter::execReDim(Stmt& s, Frame& f) {
    for (auto& d : s.dims) {
        Value* slot = ref(*d.target, f);
        if (!slot) throw ScriptError(kErrTypeMismatch);
        if (slot->isArray() && slot->array()->fixed()) {
            // ReDim Preserve reads its new bounds first, so a bound that is no number is that error.
            if (s.preserve) newArray(d.bounds, f, false);
            throw ScriptError(kErrFixedArray);
        }
        // The new bounds are evaluated before the old array is looked at.
        auto fresh = newArray(d.bounds, f, false);
        // Preserve needs a matching rank and the same bound in every dimension but the last. ReDim
        // Preserve a(5, 10) on an a(5, 3) is fine; a(6, 3) is error 9. The old Array is resized in
        // place, keeping its values, so the slot still holds it. Without Preserve, or when the
        // slot has no dimensions yet, the slot gets the fresh array.
        if (s.preserve && slot->isArray() && slot->array()->rank() > 0) {
            Array& old = *slot->array();
            if (old.rank() != fresh->rank()) throw ScriptError(kErrSubscript);
            for (int i = 0; i + 1 < old.rank(); ++i) {
                if (old.upper(i) != fresh->upper(i)) throw ScriptError(kErrSubscript);
            }
            std::vector<int32_t> upper;
            for (int i = 0; i < fresh->rank(); ++i) upper.push_back(fresh->upper(i));
            old.resize(std::move(upper), true);
            continue;
        }
        *slot = Value::array(std::move(fresh));
    }
}

}  // namespace zindo::vbscript
