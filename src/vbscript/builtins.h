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
    static const Value missing{};
    return i < a.size() ? a[i] : missing;
}

// A Null among the arguments from `from` on is error 94 (Invalid use of Null).
void RejectNullArgs(const std::vector<Value>& a, size_t from = 0);

// The comparison argument at i of InStr, Split, Replace, StrComp...: false (binary) when absent
// or 0, true (text) for 1; Null is error 94, other numbers error 5.
bool TextCompareArg(std::vector<Value>& a, size_t i);

// Reads the counts and positions at [from, from + least.size()) of a string function into out,
// checked in the order the functions check them: a Null among them first (94), then each as a
// number (13), then each against its least value (5).
void CheckCounts(std::vector<Value>& a, size_t from, std::initializer_list<long> least, std::vector<long>& out);

}  // namespace zindo::vbscript
