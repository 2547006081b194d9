// The instruction loop of the compact form (code.h): registers, integer fast paths for the
// operators, the loops' counters, calls of script procedures, and the statement sites that give
// an error its line and tell "On Error Resume Next" where to go on. No exception handling is
// set up on the normal path: one handler around the loop re-enters it after a resumed error.
#include <alloca.h>

#include <array>
#include <iterator>
#include <new>
#include <vector>

#include "vbscript/class_object.h"
#include "vbscript/coerce.h"
#include "vbscript/compiler.h"
#include "vbscript/interpreter.h"

namespace zindo::vbscript {

namespace {

bool isInt(const Value& v) { return v.type() == VType::Integer || v.type() == VType::Long; }

// An integer result as the operators type it, written in place: Integer when both sides were
// and it fits, else Long when it fits, else Double.
[[gnu::always_inline]] inline void putFitted(Value& out, int64_t n, bool bothInteger) {
    if (bothInteger && n >= -32768 && n <= 32767) out.setInt(VType::Integer, static_cast<int32_t>(n));
    else if (n >= INT32_MIN && n <= INT32_MAX) out.setInt(VType::Long, static_cast<int32_t>(n));
    else out = Value::dbl(static_cast<double>(n));
}

// The operators on two Integer/Long values, written into out, or false when the general path
// must decide (a division by zero included, so the error comes from one place).
template <BinOp kOp>
[[gnu::always_inline]] inline bool intArith(int32_t x, int32_t y, bool bothInteger, Value& out) {
    if constexpr (kOp == BinOp::Add) putFitted(out, int64_t(x) + y, bothInteger);
    else if constexpr (kOp == BinOp::Sub) putFitted(out, int64_t(x) - y, bothInteger);
    else if constexpr (kOp == BinOp::Mul) putFitted(out, int64_t(x) * y, bothInteger);
    // 32-bit division where it cannot overflow (only INT32_MIN by -1 can): the 64-bit one
    // costs several times more.
    else if constexpr (kOp == BinOp::Mod) {
        if (y == 0) return false;
        putFitted(out, y == -1 ? 0 : x % y, bothInteger);
    } else if constexpr (kOp == BinOp::IntDiv) {
        if (y == 0) return false;
        putFitted(out, y == -1 ? -int64_t(x) : x / y, bothInteger);
    } else if constexpr (kOp == BinOp::Eq) out.setInt(VType::Boolean, x == y ? -1 : 0);
    else if constexpr (kOp == BinOp::Ne) out.setInt(VType::Boolean, x != y ? -1 : 0);
    else if constexpr (kOp == BinOp::Lt) out.setInt(VType::Boolean, x < y ? -1 : 0);
    else if constexpr (kOp == BinOp::Le) out.setInt(VType::Boolean, x <= y ? -1 : 0);
    else if constexpr (kOp == BinOp::Gt) out.setInt(VType::Boolean, x > y ? -1 : 0);
    else if constexpr (kOp == BinOp::Ge) out.setInt(VType::Boolean, x >= y ? -1 : 0);
    else return false;
    return true;
}

// A register of the running activation.
[[gnu::always_inline]] inline Value& RegisterOf(int32_t r, Value* temps, Frame& f, Value* constants) {
    switch (RegKindOf(r)) {
    case RegKind::Temp: return temps[RegIndex(r)];
    case RegKind::Local: return *f.slot(RegIndex(r));
    default: return constants[RegIndex(r)];
    }
}

// Conditions: Null counts as False, as If does.
bool truth(const Value& v) {
    if (v.type() == VType::Boolean) return v.boolValue();
    return !v.isNull() && ToBool(v);
}

// A For bound or step given as text counts as the number it spells.
Value forNumber(const Value& v) { return v.isString() ? Value::dbl(ToDouble(v)) : v; }

// The temporaries of one run of a code, on the native stack.
class Temps {
public:
    Temps(Value* at, int count) : values_(at), count_(count) {
        for (int i = 0; i < count; ++i) new (&values_[i]) Value();
    }
    ~Temps() {
        for (int i = 0; i < count_; ++i) values_[i].~Value();
    }
    Temps(const Temps&) = delete;
    Temps& operator=(const Temps&) = delete;
    Value* data() const { return values_; }

private:
    Value* values_;
    int count_;
};

}  // namespace

// A callee run by its caller's instruction loop, and what the return gives back to the caller.
struct Interpreter::Activation {
    Frame frame;  // cleared at the return, kept for the next call
    std::vector<Value> temps;
    size_t tempsUsed = 0;
    Code* callerCode = nullptr;
    Frame* callerFrame = nullptr;
    Value* callerTemps = nullptr;
    int32_t callPc = 0;  // the caller's call instruction
    Frame* savedCurrent = nullptr;
};

Interpreter::Flow Interpreter::runBody(Proc& proc, Frame& f) {
    if (!proc.code) proc.code = Compile(proc);
    Code& code = *proc.code;
    // The temporaries live on the native stack: a body that would need more than a few pages
    // of them (calls nested in the arguments of calls, hundreds deep) runs in the tree walker.
    constexpr int kMaxTemps = 256;
    if (code.temps > kMaxTemps) return exec(proc.body, f);
    Temps temps(static_cast<Value*>(alloca(sizeof(Value) * static_cast<size_t>(code.temps))), code.temps);
    VmState st;
    st.code = &code;
    st.frame = &f;
    st.temps = temps.data();
    for (;;) {
        try {
            return run(st);
        } catch (ScriptError& e) {
            // The innermost activation that resumes after errors goes on after the statement
            // that failed; the others end as a call that failed, out to the procedure the loop
            // was entered for, which throws on.
            for (;;) {
                const int32_t siteIndex = st.code->siteOf[static_cast<size_t>(st.pc)];
                if (siteIndex >= 0) {
                    const Code::Site& site = st.code->sites[static_cast<size_t>(siteIndex)];
                    if (e.line == 0) {
                        e.line = site.stmt->line;
                        e.column = site.stmt->column;
                    }
                    if (st.frame->resumeNext && !e.fatal) {
                        err_->set(e);
                        st.pc = site.resume_pc;
                        break;
                    }
                }
                if (st.depth == 0) throw;
                popActivation(st);
            }
        } catch (...) {
            while (st.depth > 0) popActivation(st);
            throw;
        }
    }
}

[[gnu::always_inline]] inline void Interpreter::pushActivation(VmState& st, Proc& callee, Value* const* args, size_t count) {
    if (count != callee.params.size()) throw ScriptError(kErrWrongArgs);
    if (depth_ >= limits.max_call_depth) outOfStack();  // before anything is bound
    step();
    if (!callee.code) callee.code = Compile(callee);
    if (st.depth == st.stack.size()) st.stack.push_back(std::make_unique<Activation>());
    Activation& a = *st.stack[st.depth];
    try {
        enterFrame(callee, a.frame, args, count);
    } catch (...) {
        a.frame.clear();
        throw;
    }
    // The temps only grow; a return empties those its callee used.
    a.tempsUsed = static_cast<size_t>(callee.code->temps);
    if (a.temps.size() < a.tempsUsed) a.temps.resize(a.tempsUsed);
    a.callerCode = st.code;
    a.callerFrame = st.frame;
    a.callerTemps = st.temps;
    a.callPc = st.pc;
    a.savedCurrent = current_;
    ++st.depth;
    ++depth_;
    current_ = &a.frame;
    st.code = callee.code.get();
    st.frame = &a.frame;
    st.temps = a.temps.data();
    st.pc = 0;
}

[[gnu::always_inline]] inline Value Interpreter::popActivation(VmState& st) {
    Activation& a = *st.stack[--st.depth];
    --depth_;
    current_ = a.savedCurrent;
    Value result = std::move(*a.frame.vars[0]);  // the result slot is the frame's own
    st.code = a.callerCode;
    st.frame = a.callerFrame;
    st.temps = a.callerTemps;
    st.pc = a.callPc;
    // The callee's locals go when it returns, as a frame of the tree walker's does.
    a.frame.clear();
    for (size_t k = 0; k < a.tempsUsed; ++k) a.temps[k] = Value();
    return result;
}

// Each instruction jumps straight to the next one's handler (a jump per handler predicts far
// better than one shared switch).
#define ZINDO_NEXT()                                       \
    do {                                                   \
        st.pc = pc; /* where an error comes from */        \
        i = &ops[pc];                                      \
        goto* kHandlers[static_cast<size_t>(i->op)];       \
    } while (0)

Interpreter::Flow Interpreter::run(VmState& st) {
    static void* const kHandlers[] = {
        &&op_eval, &&op_exec, &&op_move, &&op_arith, &&op_add, &&op_sub, &&op_mul, &&op_mod, &&op_int_div,
        &&op_eq, &&op_ne, &&op_lt, &&op_le, &&op_gt, &&op_ge, &&op_negate, &&op_not, &&op_jump, &&op_jump_if_not,
        &&op_jump_if, &&op_store, &&op_for_init, &&op_for_next, &&op_if_not_proc, &&op_call_proc, &&op_leave, &&op_end,
    };
    static_assert(std::size(kHandlers) == static_cast<size_t>(Op::End) + 1);
    // The running activation, copied out of st (and back in when a call or a return changes it).
    Code* code = nullptr;
    const Instr* ops = nullptr;
    Value* constants = nullptr;
    Frame* f = nullptr;
    Value* temps = nullptr;
    int32_t pc = 0;
    // The running activation's state lives in locals the handlers read directly (a lambda
    // holding them by reference would keep them in memory).
#define ZINDO_LOAD()                          \
    do {                                      \
        code = st.code;                       \
        ops = code->ops.data();               \
        constants = code->constants.data();   \
        f = st.frame;                         \
        temps = st.temps;                     \
        pc = st.pc;                           \
    } while (0)
#define ZINDO_REG(r) (RegisterOf((r), temps, *f, constants))
    ZINDO_LOAD();
    const Instr* i = nullptr;
    Flow flow = Flow::Normal;
    ZINDO_NEXT();

// Code handed to the tree walker may call the host, and a run the host interrupted meanwhile
// ends before the next instruction.
op_eval:
    {
        Value v = eval(*code->exprs[static_cast<size_t>(i->b)], *f);
        put(ZINDO_REG(i->a), RegKindOf(i->a) == RegKind::Temp, std::move(v));
    }
    if (interrupted_) [[unlikely]] checkLimits();
    ++pc;
    ZINDO_NEXT();

op_exec: {
    flow = dispatch(*code->stmts[static_cast<size_t>(i->a)], *f);
    if (interrupted_) [[unlikely]] checkLimits();
    if (flow == Flow::Normal) ++pc;
    else if (flow == Flow::ExitFor && i->b >= 0) pc = i->b;
    else if (flow == Flow::ExitDo && i->c >= 0) pc = i->c;
    else goto leave_with_flow;
    ZINDO_NEXT();
}

op_move:
    ZINDO_REG(i->a) = ZINDO_REG(i->b);
    ++pc;
    ZINDO_NEXT();

// An operator: the integer fast path of kOp where both operands are Integer or Long (it reads
// them before it writes: dst may be one of them), the general one otherwise.
#define ZINDO_OPERATOR(label, kOp)                                                                                         \
    label : {                                                                                                              \
        const Value& x = ZINDO_REG(i->b);                                                                                  \
        const Value& y = ZINDO_REG(i->c);                                                                                  \
        Value& dst = ZINDO_REG(i->a);                                                                                      \
        if (!(isInt(x) && isInt(y) &&                                                                                      \
              intArith<kOp>(x.intValue(), y.intValue(), x.type() == VType::Integer && y.type() == VType::Integer, dst))) { \
            Value r = Binary(i->bin, x, y, meter_, (i->small & kLeftLiteral) != 0, (i->small & kRightLiteral) != 0);       \
            dst = std::move(r);                                                                                            \
        }                                                                                                                  \
        ++pc;                                                                                                              \
        ZINDO_NEXT();                                                                                                      \
    }
    ZINDO_OPERATOR(op_arith, BinOp::Pow)  // no fast path: always the general one
    ZINDO_OPERATOR(op_add, BinOp::Add)
    ZINDO_OPERATOR(op_sub, BinOp::Sub)
    ZINDO_OPERATOR(op_mul, BinOp::Mul)
    ZINDO_OPERATOR(op_mod, BinOp::Mod)
    ZINDO_OPERATOR(op_int_div, BinOp::IntDiv)
    ZINDO_OPERATOR(op_eq, BinOp::Eq)
    ZINDO_OPERATOR(op_ne, BinOp::Ne)
    ZINDO_OPERATOR(op_lt, BinOp::Lt)
    ZINDO_OPERATOR(op_le, BinOp::Le)
    ZINDO_OPERATOR(op_gt, BinOp::Gt)
    ZINDO_OPERATOR(op_ge, BinOp::Ge)
#undef ZINDO_OPERATOR

// A handler's own values live in a block that ends before the jump to the next handler: a
// computed jump out of their scope would skip their destructors.
op_negate:
    {
        Value r = Negate(ZINDO_REG(i->b));
        ZINDO_REG(i->a) = std::move(r);
    }
    ++pc;
    ZINDO_NEXT();

op_not:
    {
        Value r = Not(ZINDO_REG(i->b));
        ZINDO_REG(i->a) = std::move(r);
    }
    ++pc;
    ZINDO_NEXT();

op_jump:
    if (i->small & kCountsTurn) step();
    pc = i->a;
    ZINDO_NEXT();

op_jump_if_not:
op_jump_if:
    if (truth(ZINDO_REG(i->a)) == (i->op == Op::JumpIf)) {
        if (i->small & kCountsTurn) step();
        pc = i->b;
    } else {
        ++pc;
    }
    ZINDO_NEXT();

op_store: {
    Value& src = ZINDO_REG(i->b);
    Value& slot = *f->slot(i->a);
    if (!src.isObject() && !src.isArray()) slot = src;  // nothing to take the value of or copy
    else store(slot, RegKindOf(i->b) == RegKind::Temp ? std::move(src) : Value(src), false);
    ++pc;
    ZINDO_NEXT();
}

op_for_init:
    {
        Value* state = &temps[i->b];
        const Value from = forNumber(state[0]);
        const Value stepValue = forNumber(state[2]);
        const double end = ToDouble(forNumber(state[1])), inc = ToDouble(stepValue);
        store(*f->slot(i->a), from, false);
        state[0] = stepValue;
        state[1] = Value::dbl(end);
        state[2] = Value::dbl(inc);
        const double cur = ToDouble(*f->slot(i->a));
        if (inc >= 0 ? cur > end : cur < end) {
            pc = i->c;
        } else {
            step();
            ++pc;
        }
    }
    ZINDO_NEXT();

op_for_next: {
    Value* state = &temps[i->b];
    Value& var = *f->slot(i->a);
    if (!(isInt(var) && isInt(state[0]) &&
          intArith<BinOp::Add>(var.intValue(), state[0].intValue(),
                               var.type() == VType::Integer && state[0].type() == VType::Integer, var))) {
        Value next = Binary(BinOp::Add, var, state[0], meter_);
        var = std::move(next);
    }
    const double cur = isInt(var) ? var.intValue() : ToDouble(var);
    const double end = state[1].doubleValue();
    if (state[2].doubleValue() >= 0 ? cur > end : cur < end) {
        ++pc;
    } else {
        step();
        pc = i->c;
    }
    ZINDO_NEXT();
}

op_if_not_proc:
    pc = globals_[static_cast<size_t>(i->a)].proc ? pc + 1 : i->b;
    ZINDO_NEXT();

op_call_proc: {
    // The instruction after this one is the tree walker's way, for a name that is no procedure.
    Proc* proc = globals_[static_cast<size_t>(i->b)].proc;
    if (!proc) {
        ++pc;
        ZINDO_NEXT();
    }
    {
        // Each argument: its register, and the temp a constant is copied to (it is passed ByRef).
        const int32_t* args = code->args.data() + i->c;
        std::array<Value*, 8> inlineRefs;
        std::unique_ptr<Value*[]> moreRefs;
        Value** refs = inlineRefs.data();
        if (i->small > inlineRefs.size()) {
            moreRefs = std::make_unique<Value*[]>(i->small);
            refs = moreRefs.get();
        }
        for (uint16_t k = 0; k < i->small; ++k) {
            const int32_t src = args[2 * k], copy = args[2 * k + 1];
            if (copy < 0) {
                refs[k] = &ZINDO_REG(src);
            } else {
                Value& t = temps[RegIndex(copy)];
                t = ZINDO_REG(src);
                refs[k] = &t;
            }
        }
        // The callee runs here; its return comes back to the instruction after this one's way
        // for a name that is no procedure.
        pushActivation(st, *proc, refs, i->small);
    }
    ZINDO_LOAD();
    ZINDO_NEXT();
}

op_leave: {
    const auto exit = static_cast<ExitKind>(i->a);
    if (exit == ExitKind::Proc) err_->clear();  // Exit Sub/Function/Property clears Err as On Error does
    flow = exit == ExitKind::Proc ? Flow::ExitProc : exit == ExitKind::Do ? Flow::ExitDo : Flow::ExitFor;
    goto leave_with_flow;
}

op_end:
    flow = Flow::Normal;
leave_with_flow:
    // The end of a callee is a return to its caller (whatever Exit ended it); the end of the
    // procedure the loop was entered for leaves the loop.
    if (st.depth == 0) return flow;
    {
        Value result = popActivation(st);
        ZINDO_LOAD();
        put(ZINDO_REG(ops[pc].a), RegKindOf(ops[pc].a) == RegKind::Temp, std::move(result));
        pc += 2;
    }
    ZINDO_NEXT();
}

#undef ZINDO_NEXT
#undef ZINDO_LOAD
#undef ZINDO_REG

}  // namespace zindo::vbscript
