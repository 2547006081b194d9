// The built-in functions by area; each area lists its entries (name, argument counts, function).
// The table is immutable; the functions run on the engine's thread.
#pragma once

#include <vector>

#include "vbscript/interpreter.h"

namespace zindo::vbscript {

void AddStringBuiltins(std::vector<BuiltinDef>& out);
void AddMathBuiltins(std::vector<BuiltinDef>& out);
void AddDateBuiltins(std::vector<BuiltinDef>& out);
void AddMiscBuiltins(std::vector<BuiltinDef>& out);

// Helpers shared by the areas.
inline const Value& Arg(std::vector<Value>& a, size_t i) {
    static const Value missing;
    return i < a.size() ? a[i] : missing;
}

}  // namespace zindo::vbscript
