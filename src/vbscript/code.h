// The compact form a procedure's body runs in: a flat list of 16-byte instructions over
// registers (the frame's locals, temporaries of the run, constants), with jumps for the control
// flow, made once from the resolved tree by the compiler (compiler.h) and run by the
// interpreter's instruction loop (vm.cpp). Statements the compact form does not cover run
// through the tree walker from one instruction, so every statement keeps one meaning.
// Owned by its Proc; read on the engine's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "vbscript/operators.h"
#include "vbscript/value.h"

namespace zindo::vbscript {

struct Expr;
struct Stmt;

// A register: the low two bits say where it lives, the rest is its index there.
enum class RegKind : uint8_t { Temp = 0, Local = 1, Constant = 2 };
constexpr int32_t MakeReg(RegKind kind, int32_t index) { return index * 4 + static_cast<int32_t>(kind); }
constexpr RegKind RegKindOf(int32_t reg) { return static_cast<RegKind>(reg & 3); }
constexpr int32_t RegIndex(int32_t reg) { return reg >> 2; }

// An instruction whose dst is a local assigns to it as "=" does (the value of an object's
// default property, a copy of an array); into a temp it just holds the value.
enum class Op : uint8_t {
    Eval,         // a: dst, b: expression. Evaluates the expression with the tree walker.
    Exec,         // a: statement, b: pc for Exit For (-1: leave the code), c: pc for Exit Do.
    Move,         // a: dst, b: src.
    Arith,        // a: dst, b: left, c: right; bin: the operator; small: literal operands.
    // The same for the operators with an integer fast path of their own.
    Add, Sub, Mul, Mod, IntDiv, Eq, Ne, Lt, Le, Gt, Ge,
    Negate,       // a: dst, b: src.
    Not,          // a: dst, b: src.
    Jump,         // a: pc. small: kCountsTurn on a loop's way back.
    JumpIfNot,    // a: condition, b: pc. Null counts as False.
    JumpIf,       // a: condition, b: pc. small: kCountsTurn on a loop's way back.
    Store,        // a: local slot, b: src. Assignment (Let) to a local.
    ForInit,      // a: loop variable's slot, b: first of 3 temps (from, to, step in; step, end,
                  // increment out), c: pc past the loop. Starts the loop or skips it.
    ForNext,      // a: loop variable's slot, b: the loop's temps, c: pc of the body.
    IfNotProc,    // a: global index, b: pc. Jumps when the global is no procedure (any more).
    CallProc,     // a: dst, b: global index, c: first argument list entry; small: their count.
                  // The next instruction is the call's way when the global is no procedure.
    Leave,        // a: flow to leave the code with (Exit Sub/Function, or an Exit outside it).
    End,          // the end of the code.
};

// The instruction of an operator: its own for those with an integer fast path, else Arith.
constexpr Op OpFor(BinOp bin) {
    switch (bin) {
    case BinOp::Add: return Op::Add;
    case BinOp::Sub: return Op::Sub;
    case BinOp::Mul: return Op::Mul;
    case BinOp::Mod: return Op::Mod;
    case BinOp::IntDiv: return Op::IntDiv;
    case BinOp::Eq: return Op::Eq;
    case BinOp::Ne: return Op::Ne;
    case BinOp::Lt: return Op::Lt;
    case BinOp::Le: return Op::Le;
    case BinOp::Gt: return Op::Gt;
    case BinOp::Ge: return Op::Ge;
    default: return Op::Arith;
    }
}
constexpr bool IsOperator(Op op) { return op >= Op::Arith && op <= Op::Ge; }

// An operator's small: which operand is a number written in the script (comparisons need it).
constexpr uint16_t kLeftLiteral = 1, kRightLiteral = 2;
// A jump back to a loop's head counts the turn against the run's limits.
constexpr uint16_t kCountsTurn = 1;

struct Instr {
    Op op;
    BinOp bin = BinOp::Add;
    uint16_t small = 0;
    int32_t a = 0, b = 0, c = 0;
};
static_assert(sizeof(Instr) == 16);

struct Code {
    // Where a statement starts, and where a run that meets an error there under
    // "On Error Resume Next" goes on.
    struct Site {
        Stmt* stmt;
        int32_t resume_pc;
    };
    std::vector<Instr> ops;
    std::vector<int32_t> siteOf;  // each instruction's statement: its errors belong there
    std::vector<Value> constants;
    std::vector<Expr*> exprs;
    std::vector<Stmt*> stmts;
    std::vector<Site> sites;
    // The calls' arguments, each call's in a row: a register, and the temp a constant is
    // copied to (-1 for the others).
    std::vector<int32_t> args;
    int temps = 0;
};

}  // namespace zindo::vbscript
