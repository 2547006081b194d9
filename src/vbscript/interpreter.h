// Runs resolved programs: the global table, procedure frames, expression evaluation, statement
// execution, calls (ByRef by default), classes, On Error, and the run limits (time, steps,
// call depth, memory). One per engine; the engine's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/clock.h"
#include "common/script_limits.h"
#include "vbscript/ast.h"
#include "vbscript/error.h"
#include "vbscript/object.h"

namespace zindo::vbscript {

class Interpreter;
class ErrObject;

// Arguments bound for one call. An array element passed ByRef goes as a copy that is written
// back after the call, so the callee resizing the array cannot leave a dangling reference.
struct BoundArgs {
    struct WriteBack {
        std::shared_ptr<Array> array;
        std::vector<int32_t> index;
        Value* value;
    };
    std::vector<Value*> refs;
    std::vector<WriteBack> writeBacks;
    size_t expected = 0;  // arguments to bind
    void writeBack();
    // Storage for an argument passed by value; stable until the call ends.
    Value* temp(Value v, size_t capacity);

private:
    std::array<Value, 4> inlineTemps_;
    size_t inlineUsed_ = 0;
    std::vector<Value> temps_;  // reserved once: never reallocates
};

// A variable of the global table; functions and classes share the one namespace.
struct GlobalEntry {
    Value value;
    Proc* proc = nullptr;
    ClassDef* cls = nullptr;
    bool declared = false;
    bool isConst = false;
};

// One running procedure (or the top level).
struct Frame {
    static constexpr int kInline = 8;
    // Provided, so a frame made in place is not zero-filled first: init makes what is used.
    Frame() {}  // NOLINT(modernize-use-equals-default)
    ~Frame() { destroyInline(); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // Back to a fresh frame, its locals gone: a frame kept for the next call.
    void clear() {
        destroyInline();
        if (!store_.empty()) store_.clear();
        if (!moreVars_.empty()) moreVars_.clear();
        extra_.reset();
        with.clear();
        me.reset();
        fields = nullptr;
        resumeNext = false;
        proc = nullptr;
        vars = nullptr;
        varCount = 0;
    }
    Proc* proc = nullptr;
    Value** vars = nullptr;  // each local's storage (a caller's variable when ByRef)
    int varCount = 0;
    // Gives the frame count fresh locals (inline for small procedures: no allocation).
    void init(int count);
    std::shared_ptr<Object> me;           // class code: the instance
    std::vector<Value>* fields = nullptr;  // class code: the instance's fields
    std::vector<Value> with;
    bool resumeNext = false;
    Value* slot(int i) {
        if (i < varCount) [[likely]] return vars[i];
        return growTo(i);
    }

private:
    Value* growTo(int i);
    void destroyInline() {
        Value* values = inlineStore();
        for (int i = inlineUsed_; i-- > 0;) values[i].~Value();
        inlineUsed_ = 0;
    }
    // A small procedure's locals live in the frame itself, made only as many as it has (a call
    // is made often: no allocation, no values nobody uses).
    Value* inlineStore() { return std::launder(reinterpret_cast<Value*>(inlineRaw_)); }
    alignas(Value) unsigned char inlineRaw_[kInline * sizeof(Value)];
    int inlineUsed_ = 0;
    std::array<Value*, kInline> inlineVars_;
    std::vector<Value> store_;
    std::vector<Value*> moreVars_;
    std::unique_ptr<std::deque<Value>> extra_;  // locals Execute adds later
};

using BuiltinFn = Value (*)(Interpreter&, std::vector<Value>&);
struct BuiltinDef {
    const char* name;
    int minArgs;
    int maxArgs;
    BuiltinFn fn;
    // A conversion whose value a statement throws away ("Call CInt(1)") is error 458, as the
    // numeric conversions are.
    bool valueRequired = false;
    // A statement with no value ("Randomize"): using it as a value is error 13.
    bool isStatement = false;
};

// Creates an object for a ProgID (lower case) or returns null when it is not known.
using ObjectFactory = std::function<std::shared_ptr<Object>(const std::string& progId)>;

class Interpreter {
public:
    explicit Interpreter(common::Clock& clock);
    ~Interpreter();

    // Resolves and runs a program's top level in the global scope (ExecuteGlobal, loading).
    void runGlobal(std::unique_ptr<Program> program);
    // Calls a global procedure by name with arguments passed by value.
    Value callByName(const std::string& name, std::vector<Value> args);
    bool hasProc(const std::string& name) const;
    void addGlobalObject(const std::string& name, std::shared_ptr<Object> object);

    // Run limits; a host's load or call is one Run. A run that starts while another is in
    // progress (a host object calling back into the engine) has its own time and steps and
    // counts its nesting on top of the outer run's.
    common::ScriptLimits limits;
    class Run {
    public:
        explicit Run(Interpreter& in);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        Interpreter& in_;
        int64_t steps_;
        int64_t deadline_ms_;
        int paused_;
        int64_t pausedSince_ms_;
    };
    // While paused (calls nest), clock time does not count against limits.time_ms of the run in
    // progress: resuming moves its deadline on by the time spent paused.
    void pauseLimits(bool paused);
    // Ends the run in progress at its next step with a fatal error (a host call that returns
    // into the script meets it at once); the next outermost run clears it.
    void interrupt() { interrupted_ = true; }
    void addFactory(ObjectFactory factory) { factories_.push_back(std::move(factory)); }
    std::shared_ptr<Object> createObject(const std::string& progId);

    // For the built-ins.
    common::Clock& clock() { return clock_; }
    const std::shared_ptr<MemoryMeter>& meter() const { return meter_; }
    Value str(std::string s) const;
    ErrObject& err() { return *err_; }
    std::shared_ptr<ErrObject> errRef() const { return err_; }
    // Rnd's 24-bit generator state (Randomize and a negative Rnd argument seed it).
    uint32_t& randomState() { return randomState_; }
    void execute(const std::string& text, bool global);  // Execute / ExecuteGlobal
    Value evaluate(const std::string& text);               // Eval
    Value getRef(const std::string& name);
    std::function<void(const std::string&)> onMessage;     // MsgBox text when headless

    // Used by the resolver and class objects.
    int globalIndex(const std::string& name, bool declare);
    GlobalEntry& global(int index) { return globals_[index]; }
    int builtinIndex(const std::string& name) const;
    Value callProc(Proc& proc, Value* const* args, size_t count, const std::shared_ptr<Object>& me,
                   std::vector<Value>* fields);
    Value callProc(Proc& proc, std::vector<Value*>& args, const std::shared_ptr<Object>& me,
                   std::vector<Value>* fields) {
        return callProc(proc, args.data(), args.size(), me, fields);
    }
    Value construct(ClassDef& cls);
    // Counts a step (a loop's turn, a call, a statement outside procedures); every 1024th
    // checks the run's limits.
    void step() {
        if ((++steps_ & 1023) != 0 && !interrupted_) [[likely]] return;
        checkLimits();
    }
    // Out of stack space when the run has used up limits.stack_bytes of the native stack.
    void checkStack() const {
        if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < stackLimit_) [[unlikely]] outOfStack();
    }
    [[noreturn]] static void outOfStack();
    // One level deeper (a call, dynamic code): Out of stack space past limits.max_call_depth.
    void enterNesting() {
        if (depth_ >= limits.max_call_depth) [[unlikely]] outOfStack();
        ++depth_;
    }
    // One level of nesting (a script call or dynamic code) for the time it lives: Out of stack
    // space past limits.max_call_depth or the native stack budget.
    class Nesting {
    public:
        explicit Nesting(Interpreter& in) : depth_(in.depth_) {
            in.checkStack();
            in.enterNesting();
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& depth_;
    };

private:
    friend class ClassInstance;
    // interp_expr.cpp
    Value eval(Expr& e, Frame& f);
    Value evalIdent(Expr& e, Frame& f);
    Value* ref(Expr& e, Frame& f);
    Value* variable(Expr& e, Frame& f);
    Value evalBinary(Expr& e, Frame& f);
    Value indexArray(Array& a, std::vector<Value>& idx);
    Value* elementRef(Array& a, std::vector<Value>& idx);
    // interp_call.cpp
    Value evalCall(Expr& e, Frame& f);
    Value callGlobal(GlobalEntry& g, Expr& call, Frame& f);
    Value callValue(const Value& callee, std::vector<Value>& args);
    Value callMember(Expr& member, Expr* call, Frame& f, CallKind kind, Value* assigned);
    Value callBuiltin(int index, Expr* call, Frame& f);
    std::vector<Value> evalArgs(Expr* call, size_t from, Frame& f);
    void bindArgs(Proc* proc, Expr* call, Frame& f, BoundArgs& out);
    void bindArg(Expr& arg, bool byVal, Frame& f, BoundArgs& out);
    Value objectOf(Expr* target, Frame& f);
    void checkLimits();
    // interp_stmt.cpp
    enum class Flow { Normal, ExitDo, ExitFor, ExitProc };
    // A frame's locals for a call: the parameters bound (ByVal ones copied) to the arguments.
    void enterFrame(Proc& proc, Frame& frame, Value* const* args, size_t count);
    // Calls between compiled procedures run in the caller's instruction loop: each callee is
    // an activation on this stack, which the loop pushes at the call and pops at the return.
    struct Activation;
    struct VmState {
        Code* code = nullptr;
        Frame* frame = nullptr;
        Value* temps = nullptr;
        int32_t pc = 0;  // the instruction running: its errors belong to its statement
        std::vector<std::unique_ptr<Activation>> stack;
        size_t depth = 0;  // activations in use above the procedure the loop was entered for
    };
    // What an instruction makes goes to its dst: held in a temp, assigned to a local.
    void put(Value& slot, bool toTemp, Value&& v) {
        if (toTemp || (!v.isObject() && !v.isArray())) slot = std::move(v);
        else store(slot, std::move(v), false);
    }
    // vm.cpp: a procedure's body in its compact form, made at its first run.
    Flow runBody(Proc& proc, Frame& f);
    Flow run(VmState& st);
    void pushActivation(VmState& st, Proc& callee, Value* const* args, size_t count);
    Value popActivation(VmState& st);
    Flow exec(Block& b, Frame& f);
    Flow execStmt(Stmt& s, Frame& f);
    Flow dispatch(Stmt& s, Frame& f);
    bool appendInPlace(Stmt& s, Frame& f);
    bool isConstant(const Expr& name, const Frame& f) const;
    void assign(Expr& target, Value v, bool isSet, Frame& f);
    void store(Value& slot, Value v, bool isSet);
    void execDim(Stmt& s, Frame& f);
    void execReDim(Stmt& s, Frame& f);
    Flow execIf(Stmt& s, Frame& f);
    Flow execSelect(Stmt& s, Frame& f);
    Flow execFor(Stmt& s, Frame& f);
    Flow execForEach(Stmt& s, Frame& f);
    Flow execDo(Stmt& s, Frame& f);
    Flow execWith(Stmt& s, Frame& f);
    std::shared_ptr<Array> newArray(std::vector<ExprPtr>& bounds, Frame& f, bool fixed);
    void runProgram(Program& p, Frame& f);

    common::Clock& clock_;
    std::shared_ptr<MemoryMeter> meter_;
    std::deque<GlobalEntry> globals_;
    std::unordered_map<std::string, int> globalIndex_;
    std::vector<std::unique_ptr<Program>> programs_;  // everything loaded stays alive
    std::vector<ObjectFactory> factories_;
    std::shared_ptr<ErrObject> err_;
    std::shared_ptr<bool> alive_;
    uint32_t randomState_ = 0x50000;  // the state every script starts from, as on Windows
    bool optionExplicit_ = false;
    Frame* current_ = nullptr;
    int depth_ = 0;  // nested calls and dynamic code of the runs in progress
    int runs_ = 0;   // runs in progress (nested when a host object calls back)
    int64_t steps_ = 0;
    int64_t deadline_ms_ = 0;
    int paused_ = 0;
    int64_t pausedSince_ms_ = 0;
    uintptr_t stackLimit_ = 0;  // lowest native stack address the runs may reach
    bool interrupted_ = false;
};

// Made on every call: inline.
inline void Frame::init(int count) {
    Value* storage = inlineStore();
    vars = inlineVars_.data();
    if (count > kInline) {
        store_.resize(count);
        moreVars_.resize(count);
        storage = store_.data();
        vars = moreVars_.data();
    } else {
        for (int i = inlineUsed_; i < count; ++i) new (&storage[i]) Value();
        if (count > inlineUsed_) inlineUsed_ = count;
    }
    for (int i = 0; i < count; ++i) vars[i] = &storage[i];
    varCount = count;
}

inline void Interpreter::enterFrame(Proc& proc, Frame& frame, Value* const* args, size_t count) {
    frame.proc = &proc;
    frame.init(proc.slotCount);
    for (size_t i = 0; i < count; ++i) {
        if (proc.params[i].byVal) {
            Value v = *args[i];
            if (v.isArray()) v = Value::array(v.array()->clone());
            *frame.vars[i + 1] = std::move(v);
        } else {
            frame.vars[i + 1] = args[i];
        }
    }
}

// The built-in function table (builtins_*.cpp).
const std::vector<BuiltinDef>& Builtins();

}  // namespace zindo::vbscript
