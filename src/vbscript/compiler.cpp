#include "vbscript/compiler.h"

namespace zindo::vbscript {

namespace {

// Nesting past this (expressions or blocks) is left to the tree walker, which checks its own
// stack; the compiler's recursion stays shallow whatever the script.
constexpr int kMaxDepth = 64;

class Compiler {
public:
    Compiler(Proc& proc, Code& code) : proc_(proc), code_(code) {}

    void body() {
        block(proc_.body);
        emit({Op::End});
    }

private:
    // A loop whose Exit jumps to its end, and the jumps waiting for that end.
    struct Loop {
        SK kind;
        std::vector<int32_t> exitJumps;  // Jump instructions (field a)
        std::vector<int32_t> execs;      // Exec instructions (field b for Exit For, c for Exit Do)
    };

    int32_t pc() const { return static_cast<int32_t>(code_.ops.size()); }
    int32_t emit(Instr i) {
        code_.ops.push_back(i);
        code_.siteOf.push_back(site_);
        return pc() - 1;
    }
    int32_t newTemp() {
        const int32_t t = temp_++;
        if (temp_ > code_.temps) code_.temps = temp_;
        return MakeReg(RegKind::Temp, t);
    }
    int32_t constant(const Value& v) {
        code_.constants.push_back(v);
        return MakeReg(RegKind::Constant, static_cast<int32_t>(code_.constants.size()) - 1);
    }

    bool plainLocal(const Expr& e) const {
        if (e.kind != EK::Ident || e.bind.kind != Binding::Local) return false;
        const size_t i = static_cast<size_t>(e.bind.index);
        return !(i < proc_.constSlots.size() && proc_.constSlots[i]);
    }

    // Whether evaluating e leaves the frame's variables alone (a call can change its ByRef
    // arguments): a local read before an expression that is not must be copied first.
    // Operators on locals and literals count as pure, as they are unless an operand is an
    // object whose default property changes the variable behind a ByRef parameter.
    static bool pure(const Expr& e, int depth = 0) {
        if (depth > 8) return false;
        switch (e.kind) {
        case EK::Literal: return true;
        case EK::Ident: return e.bind.kind == Binding::Local;
        case EK::Paren: case EK::Unary: return pure(*e.target, depth + 1);
        case EK::Binary: return pure(*e.target, depth + 1) && pure(*e.rhs, depth + 1);
        default: return false;
        }
    }

    // A call of a procedure of the script by its global name, with arguments the compact form
    // binds itself (anything that could be an array element passed ByRef, a copy made by
    // parentheses or a variable outside the frame goes the tree walker's way).
    static bool compilableCall(const Expr& e) {
        if (e.kind != EK::Call || e.target->kind != EK::Ident || e.target->bind.kind != Binding::Global) return false;
        if (e.args.size() > 255) return false;
        for (const auto& a : e.args) {
            switch (a->kind) {
            case EK::Literal: case EK::Binary: case EK::Unary: break;
            case EK::Ident: if (a->bind.kind != Binding::Local) return false; break;
            default: return false;
            }
        }
        return true;
    }

    int32_t evalFallback(Expr& e) {
        const int32_t dst = newTemp();
        code_.exprs.push_back(&e);
        emit({Op::Eval, BinOp::Add, 0, dst, static_cast<int32_t>(code_.exprs.size()) - 1});
        return dst;
    }

    // The register holding e's value once its instructions have run.
    int32_t expr(Expr& e) {
        if (depth_ > kMaxDepth) return evalFallback(e);
        ++depth_;
        const int32_t r = exprAt(e);
        --depth_;
        return r;
    }

    int32_t exprAt(Expr& e) {
        switch (e.kind) {
        case EK::Literal: return constant(e.literal);
        case EK::Ident:
            if (e.bind.kind == Binding::Local) return MakeReg(RegKind::Local, e.bind.index);
            return evalFallback(e);
        case EK::Paren: return expr(*e.target);
        case EK::Unary: {
            const int32_t src = expr(*e.target);
            const int32_t dst = RegKindOf(src) == RegKind::Temp ? src : newTemp();
            emit({e.negate ? Op::Negate : Op::Not, BinOp::Add, 0, dst, src});
            return dst;
        }
        case EK::Binary: return chain(e);
        case EK::Call:
            if (compilableCall(e)) {
                const int32_t dst = newTemp();
                call(e, dst);
                return dst;
            }
            return evalFallback(e);
        default: return evalFallback(e);
        }
    }

    // "a + b - c ...": down the left side in a loop, then the operators from the first up.
    int32_t chain(Expr& e) {
        std::vector<Expr*> spine;
        for (Expr* p = &e; p->kind == EK::Binary; p = p->target.get()) spine.push_back(p);
        Expr& first = *spine.back()->target;
        int32_t acc = expr(first);
        bool accLiteral = first.numericLiteral;
        for (size_t k = spine.size(); k-- > 0;) {
            Expr& node = *spine[k];
            if (RegKindOf(acc) == RegKind::Local && !pure(*node.rhs)) {
                const int32_t copy = newTemp();
                emit({Op::Move, BinOp::Add, 0, copy, acc});
                acc = copy;
            }
            const int32_t dst = RegKindOf(acc) == RegKind::Temp ? acc : newTemp();
            const int32_t right = expr(*node.rhs);
            const uint16_t literals = static_cast<uint16_t>((accLiteral ? kLeftLiteral : 0) | (node.rhs->numericLiteral ? kRightLiteral : 0));
            emit({OpFor(node.op), node.op, literals, dst, acc, right});
            temp_ = RegIndex(dst) + 1;
            acc = dst;
            accLiteral = false;
        }
        return acc;
    }

    // A call of a script procedure, followed by the tree walker's way for when the name is no
    // procedure when the call runs. Arguments that could run script code are evaluated only
    // once that is known; the others are harmless to evaluate again.
    void call(Expr& e, int32_t dst) {
        const int32_t global = e.target->bind.index;
        bool guarded = false;
        for (auto& a : e.args) guarded = guarded || !pure(*a);
        const int32_t guard = guarded ? emit({Op::IfNotProc, BinOp::Add, 0, global, 0}) : -1;
        std::vector<int32_t> pairs;
        for (auto& a : e.args) {
            const int32_t r = expr(*a);
            // A constant passed ByRef would be changed for good: the procedure gets a copy.
            pairs.push_back(r);
            pairs.push_back(RegKindOf(r) == RegKind::Constant ? newTemp() : -1);
        }
        const auto first = static_cast<int32_t>(code_.args.size());
        code_.args.insert(code_.args.end(), pairs.begin(), pairs.end());
        emit({Op::CallProc, BinOp::Add, static_cast<uint16_t>(e.args.size()), dst, global, first});
        if (guarded) code_.ops[guard].b = pc();
        code_.exprs.push_back(&e);
        emit({Op::Eval, BinOp::Add, 0, dst, static_cast<int32_t>(code_.exprs.size()) - 1});
    }

    void block(Block& b) {
        for (auto& s : b) stmt(*s);
    }

    void fallback(Stmt& s) {
        code_.stmts.push_back(&s);
        const int32_t at = emit({Op::Exec, BinOp::Add, 0, static_cast<int32_t>(code_.stmts.size()) - 1, -1, -1});
        for (Loop& l : loops_) l.execs.push_back(at);
    }

    void stmt(Stmt& s) {
        const int32_t floor = temp_;
        const int32_t outer = site_;
        site_ = static_cast<int32_t>(code_.sites.size());
        code_.sites.push_back({&s, -1});
        const int32_t site = site_;
        if (++blockDepth_ > kMaxDepth) fallback(s);
        else compileStmt(s);
        --blockDepth_;
        code_.sites[site].resume_pc = pc();
        site_ = outer;
        temp_ = floor;
    }

    void compileStmt(Stmt& s) {
        switch (s.kind) {
        case SK::Assign: {
            if (s.selfAppend || !plainLocal(*s.a)) return fallback(s);
            const int32_t local = MakeReg(RegKind::Local, s.a->bind.index);
            if (compilableCall(*s.b)) return call(*s.b, local);
            const int32_t before = pc();
            const int32_t value = expr(*s.b);
            // An operator's result (never an object or an array) goes straight to the local.
            Instr* last = pc() > before ? &code_.ops.back() : nullptr;
            const bool operatorResult = last && (IsOperator(last->op) || last->op == Op::Negate || last->op == Op::Not);
            if (operatorResult && RegKindOf(value) == RegKind::Temp && last->a == value) last->a = local;
            else emit({Op::Store, BinOp::Add, 0, s.a->bind.index, value});
            return;
        }
        case SK::Call:
            if (!compilableCall(*s.a)) return fallback(s);
            call(*s.a, newTemp());
            return;
        case SK::If: return compileIf(s);
        case SK::For:
            if (!plainLocal(*s.a)) return fallback(s);
            return compileFor(s);
        case SK::Do: case SK::While: return compileDo(s);
        case SK::Exit: return compileExit(s);
        default: return fallback(s);
        }
    }

    void compileIf(Stmt& s) {
        std::vector<int32_t> toEnd;
        for (size_t i = 0; i < s.conds.size(); ++i) {
            const int32_t skip = emit({Op::JumpIfNot, BinOp::Add, 0, expr(*s.conds[i])});
            block(s.blocks[i]);
            if (i + 1 < s.blocks.size()) toEnd.push_back(emit({Op::Jump}));
            code_.ops[skip].b = pc();
        }
        if (s.blocks.size() > s.conds.size()) block(s.blocks.back());
        for (int32_t j : toEnd) code_.ops[j].a = pc();
    }

    void compileFor(Stmt& s) {
        // Three temps live through the loop: from, to and step on the way in; the step, the
        // end and the increment once the loop runs.
        const int32_t state = newTemp();
        newTemp();
        newTemp();
        const int32_t index = RegIndex(state);
        into(*s.b, index);
        into(*s.c, index + 1);
        if (s.d) into(*s.d, index + 2);
        else emit({Op::Move, BinOp::Add, 0, MakeReg(RegKind::Temp, index + 2), constant(Value::integer(1))});
        const int32_t slot = s.a->bind.index;
        const int32_t init = emit({Op::ForInit, BinOp::Add, 0, slot, index});
        const int32_t body = pc();
        loops_.push_back({SK::For, {}, {}});
        block(s.blocks[0]);
        emit({Op::ForNext, BinOp::Add, 0, slot, index, body});
        code_.ops[init].c = pc();
        closeLoop();
    }

    // Evaluates e into the given temp.
    void into(Expr& e, int32_t tempIndex) {
        const int32_t saved = temp_;
        const int32_t r = expr(e);
        emit({Op::Move, BinOp::Add, 0, MakeReg(RegKind::Temp, tempIndex), r});
        temp_ = saved;
    }

    // Each turn counts a step on the way back to the head.
    void compileDo(Stmt& s) {
        const LoopKind kind = s.kind == SK::While ? LoopKind::PreWhile : s.loop;
        const int32_t head = pc();
        int32_t exitJump = -1;
        if (kind == LoopKind::PreWhile || kind == LoopKind::PreUntil) {
            const int32_t c = expr(*s.a);
            exitJump = emit({kind == LoopKind::PreWhile ? Op::JumpIfNot : Op::JumpIf, BinOp::Add, 0, c});
        }
        loops_.push_back({s.kind, {}, {}});
        block(s.blocks[0]);
        if (kind == LoopKind::PostWhile || kind == LoopKind::PostUntil) {
            const int32_t c = expr(*s.a);
            emit({kind == LoopKind::PostWhile ? Op::JumpIf : Op::JumpIfNot, BinOp::Add, kCountsTurn, c, head});
        } else {
            emit({Op::Jump, BinOp::Add, kCountsTurn, head});
        }
        if (exitJump >= 0) code_.ops[exitJump].b = pc();
        closeLoop();
    }

    // The loop just compiled ends here: its Exits jump here.
    void closeLoop() {
        Loop l = std::move(loops_.back());
        loops_.pop_back();
        const bool isFor = l.kind == SK::For, isDo = l.kind == SK::Do;
        for (int32_t j : l.exitJumps) code_.ops[j].a = pc();
        for (int32_t x : l.execs) {
            Instr& i = code_.ops[x];
            if (isFor && i.b < 0) i.b = pc();
            if (isDo && i.c < 0) i.c = pc();
        }
    }

    // Exit For leaves the innermost For, Exit Do the innermost Do (a While loop passes both
    // on, a For passes Exit Do on, as the loops do when they run in the tree walker).
    void compileExit(Stmt& s) {
        if (s.exit == ExitKind::Proc) {
            emit({Op::Leave, BinOp::Add, 0, static_cast<int32_t>(ExitKind::Proc)});
            return;
        }
        const SK wanted = s.exit == ExitKind::For ? SK::For : SK::Do;
        for (size_t i = loops_.size(); i-- > 0;) {
            if (loops_[i].kind != wanted) continue;
            const int32_t j = emit({Op::Jump});
            // The loops inside the one left must not close this jump.
            loops_[i].exitJumps.push_back(j);
            return;
        }
        emit({Op::Leave, BinOp::Add, 0, static_cast<int32_t>(s.exit)});
    }

    Proc& proc_;
    Code& code_;
    std::vector<Loop> loops_;
    int32_t temp_ = 0;
    int32_t site_ = -1;  // the statement being compiled
    int depth_ = 0;
    int blockDepth_ = 0;
};

}  // namespace

std::unique_ptr<Code> Compile(Proc& proc) {
    auto code = std::make_unique<Code>();
    Compiler(proc, *code).body();
    return code;
}

}  // namespace zindo::vbscript
