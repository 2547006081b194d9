#include "vbscript/interpreter.h"

#include "vbscript/class_object.h"
#include "vbscript/coerce.h"
#include "vbscript/lexer.h"
#include "vbscript/parser.h"
#include "vbscript/resolver.h"

namespace zindo::vbscript {

void Frame::init(int count) {
    Value* storage = inlineStore_.data();
    vars = inlineVars_.data();
    if (count > kInline) {
        store_.resize(count);
        moreVars_.resize(count);
        storage = store_.data();
        vars = moreVars_.data();
    }
    for (int i = 0; i < count; ++i) vars[i] = &storage[i];
    varCount = count;
}

Value* Frame::slot(int i) {
    if (i < varCount) return vars[i];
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
    if (s.size() > meter_->max_string_bytes) throw ScriptError(kErrOutOfString);
    if (meter_->wouldExceed(s.size())) throw ScriptError(kErrOutOfMemory);
    return Value::str(std::move(s), meter_);
}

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
    return it != globalIndex_.end() && globals_[it->second].proc;
}

void Interpreter::beginRun() {
    steps_ = 0;
    depth_ = 0;
    interrupted_ = false;
    deadline_ms_ = limits.time_ms > 0 ? clock_.monotonicMs() + limits.time_ms : 0;
    meter_->limit_bytes = limits.memory_bytes;
}

void Interpreter::step() {
    ++steps_;
    if (interrupted_) [[unlikely]] {
        ScriptError e(kErrTimeout, "the run was interrupted");
        e.fatal = true;
        throw e;
    }
    if ((steps_ & 1023) != 0) return;
    const bool outOfSteps = limits.steps > 0 && steps_ > limits.steps;
    const bool outOfTime = deadline_ms_ > 0 && clock_.monotonicMs() > deadline_ms_;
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
    for (Value& a : args) refs.push_back(&a);
    return callProc(*globals_[it->second].proc, refs, nullptr, nullptr);
}

std::shared_ptr<Object> Interpreter::createObject(const std::string& progId) {
    const std::string key = LowerName(progId);
    for (auto& factory : factories_) {
        if (auto o = factory(key)) return o;
    }
    throw ScriptError(kErrCantCreate);
}

void Interpreter::execute(const std::string& text, bool global) {
    auto program = Parser(text).parseProgram();
    Frame* f = current_;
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
    auto e = Parser(text).parseExpressionOnly();
    Frame* f = current_;
    Proc* scope = f ? f->proc : nullptr;
    ResolveExpr(*this, *e, scope, scope ? scope->owner : nullptr);
    Frame top;
    return eval(*e, f ? *f : top);
}

}  // namespace zindo::vbscript
