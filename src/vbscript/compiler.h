// Makes the compact form (code.h) of a procedure's resolved body. Assignments to locals,
// operators, If, For and Do loops, Exit and calls of the script's own procedures become
// instructions; everything else (members of objects, built-ins, globals, With, Select Case,
// For Each, declarations) is handed to the tree walker from one instruction, so its meaning
// stays the tree walker's. Pure function of the tree; the engine's thread.
#pragma once

#include <memory>

#include "vbscript/ast.h"
#include "vbscript/code.h"

namespace zindo::vbscript {

std::unique_ptr<Code> Compile(Proc& proc);

}  // namespace zindo::vbscript
