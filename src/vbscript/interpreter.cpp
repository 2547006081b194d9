/*
 * Sets up the interpreter and runs code for the host, for Execute and for Eval. Global names map
 * to indices in a deque, so an entry's address stays put as the table grows. Each Run saves the
 * outer run's steps, deadline and pause state and puts them back when it ends. Only the outermost
 * Run resets nesting depth, interruption and the native stack floor. Execute and Eval count as one
 * nesting level and are resolved against the current frame's procedure.
 */
#include "vbscript/interpreter.h"

#include <algorithm>

#include "vbscript/class_object.h"
#include "vbscript/coerce.h"
#include "vbscript/lexer.h"
#include "vbscript/parser.h"
#include "vbscript/resolver.h"

namespace zindo::vbscript {

// Makes slot i exist, for locals that Execute adds after the frame was set up. The first time, it
// copies the current pointer list into moreVars_, so ByRef parameters still point at the caller's
// variables. New values go into a deque, whose elements never move, so earlier pointers stay
// valid. For example, with varCount 3 and i 5, it copies 3 pointers, adds 3 values and sets
// varCount to 6.
Value* Frame::growTo(int i) {
    if (!extra_) extra_ = std::make_unique<std::deque<Value>>();
    if (vars != moreVars_.data() || moreVars_.empty()) moreVars_.assign(vars, vars + varCount);
    while (static_cast<int>(moreVars_.size()) <= i) moreVars_.push_back(&extra_->emplace_back());
    vars = moreVars_.data();
    varCount = static_cast<int>(moreVars_.size());
    return vars[i];
}

Interpreter::Interpreter(common::Clock& clock)
    : clock_(clock), meter_(std::make_shared<MemoryMeter>()), err_(std::make_shared<ErrObject>()),
      alive_(std::make_shared<bool>(true)) {
    meter_->limit_bytes = limits.memory_bytes;
}

Interpreter::~Interpreter() {
    *alive_ = false;
    // Objects may hold each other and the script's globals; let go of them before the code.
    for (GlobalEntry& g : globals_) g.value = Value();
    globals_.clear();
}

Value Interpreter::str(std::string s) const {
    // A string over max_string_bytes is Out of string space, even when the meter still has room
    // for it.
    if (s.size() > meter_->max_string_bytes) throw ScriptError(kErrOutOfString);
    if (meter_->wouldExceed(s.size())) throw ScriptError(kErrOutOfMemory);
    return Value::str(std::move(s), meter_);
}

// Looks up the name exactly as given, so callers lower-case it first. With create false, an
// unknown name gives -1. A new entry starts undeclared, with no proc and no class.
int Interpreter::globalIndex(const std::string& name, bool create) {
    const auto it = globalIndex_.find(name);
    if (it != globalIndex_.end()) return it->second;
    if (!create) return -1;
    globals_.emplace_back();
    const int index = static_cast<int>(globals_.size()) - 1;
    globalIndex_.emplace(name, index);
    return index;
}

void Interpreter::addGlobalObject(const std::string& name, std::shared_ptr<Object> object) {
    GlobalEntry& g = globals_[globalIndex(LowerName(name), true)];
    g.value = Value::object(std::move(object));
    g.declared = true;
    g.isConst = true;
}

bool Interpreter::hasProc(const std::string& name) const {
    const auto it = globalIndex_.find(LowerName(name));
    // Only a name bound to a procedure counts; a variable or class with that name gives false.
    return it != globalIndex_.end() && globals_[it->second].proc;
}

namespace {

// Where the calling function's frame is on the native stack (it grows downwards).
[[gnu::always_inline]] inline uintptr_t StackHere() {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

Interpreter::Run::Run(Interpreter& in)
    : in_(in), steps_(in.steps_), deadline_ms_(in.deadline_ms_), paused_(in.paused_), pausedSince_ms_(in.pausedSince_ms_) {
    // Only the outermost run resets these. A nested run keeps the outer depth and stack floor. The
    // floor is this frame's address minus stack_bytes, held at 0 when the budget is larger than
    // the address.
    if (in_.runs_++ == 0) {
        in_.depth_ = 0;
        in_.interrupted_ = false;
        const uintptr_t here = StackHere();
        in_.stackLimit_ = here > in_.limits.stack_bytes ? here - in_.limits.stack_bytes : 0;
    }
    // Each run counts its own steps and deadline; ~Run puts back the outer run's values.
    in_.steps_ = 0;
    in_.paused_ = 0;
    in_.deadline_ms_ = in_.limits.time_ms > 0 ? in_.clock_.monotonicMs() + in_.limits.time_ms : 0;
    in_.meter_->limit_bytes = in_.limits.memory_bytes;
}

Interpreter::Run::~Run() {
    --in_.runs_;
    in_.steps_ = steps_;
    in_.deadline_ms_ = deadline_ms_;
    in_.paused_ = paused_;
    in_.pausedSince_ms_ = pausedSince_ms_;
}

void Interpreter::pauseLimits(bool paused) {
    if (paused) {
        // Pauses nest, and only the first one records when the pause began.
        if (paused_++ == 0) pausedSince_ms_ = clock_.monotonicMs();
        return;
    }
    if (paused_ == 0) return;  // a resume without its pause
    // The last resume moves the deadline on by the paused time, never backwards. For example, a
    // deadline of 5000 with a pause from 3000 to 3400 becomes 5400.
    if (--paused_ == 0 && deadline_ms_ > 0) deadline_ms_ += std::max<int64_t>(0, clock_.monotonicMs() - pausedSince_ms_);
}

void Interpreter::outOfStack() { throw ScriptError(kErrOutOfStack); }

void Interpreter::checkLimits() {
    // An interruption is checked on every call; step calls this at once while interrupted_ is set.
    if (interrupted_) [[unlikely]] {
        ScriptError e(kErrTimeout, "the run was interrupted");
        e.fatal = true;
        throw e;
    }
    // The other limits are checked only at multiples of 1024: a steps_ of 2048 checks them, 2049
    // returns here.
    if ((steps_ & 1023) != 0) return;
    const bool outOfSteps = limits.steps > 0 && steps_ > limits.steps;
    const bool outOfTime = deadline_ms_ > 0 && paused_ == 0 && clock_.monotonicMs() > deadline_ms_;
    if (outOfSteps || outOfTime) {
        ScriptError e(kErrTimeout);
        e.fatal = true;
        throw e;
    }
    if (meter_->over()) {
        ScriptError e(kErrOutOfMemory);
        e.fatal = true;
        throw e;
    }
}

void Interpreter::runProgram(Program& p, Frame& f) {
    if (p.optionExplicit) optionExplicit_ = true;
    // current_ is put back on error too, so Execute and Eval that run later see the outer frame.
    Frame* saved = current_;
    current_ = &f;
    try {
        exec(p.body, f);
    } catch (...) {
        current_ = saved;
        throw;
    }
    current_ = saved;
}

void Interpreter::runGlobal(std::unique_ptr<Program> program) {
    // Resolved with no procedure or class scope. The program is kept in programs_ so its
    // procedures live after this call.
    Resolve(*this, *program, nullptr, nullptr);
    Program& p = *program;
    programs_.push_back(std::move(program));
    Frame top;
    runProgram(p, top);
}

Value Interpreter::callByName(const std::string& name, std::vector<Value> args) {
    const auto it = globalIndex_.find(LowerName(name));
    if (it == globalIndex_.end() || !globals_[it->second].proc) throw ScriptError(kErrUndefinedProc);
    std::vector<Value*> refs;
    // The callee binds to these local copies, so writes through ByRef parameters change only this
    // vector.
    for (Value& a : args) refs.push_back(&a);
    return callProc(*globals_[it->second].proc, refs, nullptr, nullptr);
}

std::shared_ptr<Object> Interpreter::createObject(const std::string& progId) {
    const std::string key = LowerName(progId);
    // Factories are tried in the order they were added; the first object that is not null wins.
    for (auto& factory : factories_) {
        if (auto o = factory(key)) return o;
    }
    throw ScriptError(kErrCantCreate);
}

void Interpreter::execute(const std::string& text, bool global) {
    // Dynamic code nests like a call: "c = "Execute c" : Execute c" ends in Out of stack space.
    const Nesting nest(*this);
    auto program = Parser(text).parseProgram();
    Frame* f = current_;
    // ExecuteGlobal, or code outside any procedure, runs in the global scope. Otherwise it is
    // resolved against the procedure and its class and runs in the same frame, so new names land
    // there through growTo.
    if (global || !f || !f->proc) {
        runGlobal(std::move(program));
        return;
    }
    Resolve(*this, *program, f->proc, f->proc->owner);
    Program& p = *program;
    programs_.push_back(std::move(program));
    runProgram(p, *f);
}

Value Interpreter::evaluate(const std::string& text) {
    const Nesting nest(*this);
    auto e = Parser(text).parseExpressionOnly();
    Frame* f = current_;
    Proc* scope = f ? f->proc : nullptr;
    ResolveExpr(*this, *e, scope, scope ? scope->owner : nullptr);
    // Outside any run, Eval works against an empty top-level frame.
    Frame top;
    return eval(*e, f ? *f : top);
}

}  // namespace zindo::vbscript
