// The syntax tree the parser builds and the resolver annotates: expressions, statements,
// procedures and classes, each with its script line and column. Owned by a Program; read by the
// interpreter on the engine's thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vbscript/operators.h"
#include "vbscript/value.h"

namespace zindo::vbscript {

struct Proc;
struct ClassDef;
struct Code;

// Where a name lives, decided once by the resolver.
struct Binding {
    enum Kind : uint8_t {
        Unresolved,
        Local,     // slot of the running procedure's frame
        Global,    // index in the global table
        Field,     // field of Me (class code)
        MeMember,  // method or property of Me, called by name
        Builtin,   // index in the built-in function table
        Implicit,  // undeclared local (Variable is undefined under Option Explicit)
    };
    Kind kind = Unresolved;
    int index = -1;
};

// The procedures of a class member: Function, Sub or Property Get, Property Let, Property Set.
struct MemberProcs {
    Proc* get = nullptr;
    Proc* let = nullptr;
    Proc* set = nullptr;
};

// A member name bound once for the class of the object it was last called on: a public field
// or the member's procedures (neither: the class has no such member).
struct MemberBinding {
    const ClassDef* cls = nullptr;
    int field = -1;
    const MemberProcs* procs = nullptr;
};

enum class EK : uint8_t { Literal, Ident, Member, Call, Unary, Binary, New, Me, Paren, Missing };

struct Expr {
    EK kind;
    int line = 0;
    int column = 0;
    bool numericLiteral = false;   // a number written in the script (see Compare)
    bool statementCall = false;    // Call: a call statement, whose value nothing takes
    int height = 1;                // nested evaluations this node needs (itself included)
    bool negate = true;            // Unary: true "-", false "Not"
    BinOp op = BinOp::Add;
    Value literal;
    std::string name;              // Ident, Member, New: lower case
    std::unique_ptr<Expr> target;  // Member object (null: the With object), Call callee, operands
    std::unique_ptr<Expr> rhs;
    std::vector<std::unique_ptr<Expr>> args;
    Binding bind;
    MemberBinding member;          // Member: on a script class's instance

    // A long operator chain "a + b + c + ..." is a tree as tall as it has terms, leaning left:
    // it is taken apart down its left side in a loop, so freeing it does not recurse per term.
    ~Expr() {
        std::unique_ptr<Expr> next = std::move(target);
        while (next && next->target) next = std::move(next->target);
    }
};
using ExprPtr = std::unique_ptr<Expr>;

enum class SK : uint8_t {
    Call, Assign, Set, Dim, ReDim, Const, If, Select, For, ForEach, Do, While, Exit, With,
    OnErrorResume, OnErrorGoto0, Erase, OptionExplicit, Nop,
};

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct DimItem {
    std::string name;
    int line = 0, column = 0;
    bool isArray = false;
    std::vector<ExprPtr> bounds;  // ReDim and sized Dim
    ExprPtr target;               // ReDim: the variable as an expression
    ExprPtr value;                // Const
    Binding bind;
};

struct CaseItem {
    enum Kind : uint8_t { Equal, Is, Range } kind = Equal;
    BinOp op = BinOp::Eq;  // Is
    ExprPtr a, b;
};

struct CaseClause {
    bool isElse = false;
    std::vector<CaseItem> items;
    Block body;
};

enum class ExitKind : uint8_t { None, Do, For, Proc };
enum class LoopKind : uint8_t { Forever, PreWhile, PreUntil, PostWhile, PostUntil };

struct Stmt {
    SK kind;
    int line = 0;
    int column = 0;
    ExprPtr a, b, c, d;                // Assign: a = b; For: a = b To c Step d; If/Do/While: a
    std::vector<ExprPtr> conds;        // If/ElseIf conditions
    std::vector<Block> blocks;         // If branches (+ Else), loop and With bodies
    std::vector<DimItem> dims;         // Dim, ReDim, Const, Erase
    std::vector<CaseClause> cases;     // Select
    ExitKind exit = ExitKind::None;
    LoopKind loop = LoopKind::Forever;
    bool preserve = false;
    bool selfAppend = false;           // Assign "x = x & a & ...": may grow x's text in place
};

enum class ProcKind : uint8_t { Sub, Function, PropGet, PropLet, PropSet };

struct Param {
    std::string name;
    bool byVal = false;
    bool isArray = false;
};

struct Proc {
    std::string name;         // lower case
    std::string displayName;  // as written
    ProcKind kind = ProcKind::Sub;
    bool isPublic = true;
    bool isDefault = false;
    int line = 0;
    std::vector<Param> params;  // slots 1..n; slot 0 is the result
    Block body;
    std::unordered_map<std::string, int> locals;  // every local name and its slot
    std::vector<bool> constSlots;                 // the locals that are constants
    int slotCount = 1;
    ClassDef* owner = nullptr;
    std::shared_ptr<Code> code;  // the body's compact form, made at the first call
};

struct FieldDecl {
    std::string name;
    bool isPublic = true;
    std::vector<ExprPtr> bounds;
    bool isArray = false;
};

struct ClassDef {
    std::string name;
    std::string displayName;
    std::vector<FieldDecl> fields;
    std::unordered_map<std::string, int> fieldIndex;
    std::vector<std::unique_ptr<Proc>> procs;
    using Members = MemberProcs;
    std::unordered_map<std::string, Members> members;
    Proc* defaultMember = nullptr;
};

// One parsed text: its top-level statements and the procedures and classes it declares.
struct Program {
    Block body;
    std::vector<std::unique_ptr<Proc>> procs;
    std::vector<std::unique_ptr<ClassDef>> classes;
    std::vector<DimItem> globals;  // top-level Dim/Public/Private names (with array bounds)
    bool optionExplicit = false;
    int lines = 0;
};

}  // namespace zindo::vbscript
