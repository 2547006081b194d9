// Binds every name of a parsed program once: procedure locals to frame slots, class members to
// fields or member calls, everything else to the global table or the built-ins. Undeclared
// names become implicit variables (an error at run time under Option Explicit). Engine thread
// only; it adds entries to the interpreter's global table.
#pragma once

#include "vbscript/ast.h"

namespace zindo::vbscript {

class Interpreter;

// scope: the procedure whose locals Execute code sees (null: the global scope); cls: its class.
void Resolve(Interpreter& in, Program& program, Proc* scope, ClassDef* cls);
// A single expression (Eval) in a scope.
void ResolveExpr(Interpreter& in, Expr& e, Proc* scope, ClassDef* cls);

}  // namespace zindo::vbscript
