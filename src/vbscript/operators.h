// The operators of the language on values: arithmetic with Integer to Long to Double promotion,
// Null propagation, concatenation, comparison and the logical/bitwise operators. Pure functions
// that throw ScriptError as VBScript raises.
#pragma once

#include <cstdint>
#include <memory>

#include "vbscript/value.h"

namespace zindo::vbscript {

enum class BinOp : uint8_t {
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
    Eq, Ne, Lt, Le, Gt, Ge, Is,
    And, Or, Xor, Eqv, Imp,
};

// Strings made by operators are charged to meter (may be null).
Value Binary(BinOp op, const Value& a, const Value& b, const std::shared_ptr<MemoryMeter>& meter,
             bool aLiteral = false, bool bLiteral = false);
Value Negate(const Value& a);
Value Not(const Value& a);

// Three-way comparison as "=" and "<" see it: -1, 0, 1, or 2 when either side is Null.
// A numeric literal against a string compares as numbers; otherwise a number is less than any
// string. text compares strings case-insensitively (StrComp/InStr with vbTextCompare).
int Compare(const Value& a, const Value& b, bool aLiteral, bool bLiteral, bool text = false);
// Binary compares the bytes; text ignores letter case over all of Unicode (text_case.h).
int CompareText(const std::string& a, const std::string& b, bool text);

}  // namespace zindo::vbscript
