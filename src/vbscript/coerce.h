// Conversions between subtypes as VBScript makes them, and the US English text of numbers,
// Booleans and dates. Pure functions; they throw ScriptError (13 Type mismatch, 6 Overflow,
// 94 Invalid use of Null) where VBScript raises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vbscript/value.h"

namespace zindo::vbscript {

// The value itself, or an object's default property value (objects without one: 438).
Value Dereference(const Value& v);

// Parses a numeric text ("  -1.5e3 ", "&HFF", "&O17"); false when it is not a number.
bool ParseNumber(std::string_view text, double& out);
double ToDouble(const Value& v);
int32_t ToLong(const Value& v);      // rounds halves to even; Overflow outside 32 bits
int16_t ToInteger(const Value& v);   // rounds halves to even; Overflow outside 16 bits
// d rounded half to even; Overflow when that is outside [low, high].
int64_t RoundedInRange(double d, int64_t low, int64_t high);
bool ToBool(const Value& v);
std::string ToStr(const Value& v);
// Whether a value can be read as a number (IsNumeric).
bool IsNumericValue(const Value& v);

// Numbers as VBScript prints them: 15 significant digits, exponent form outside 1E-5..1E15.
std::string FormatDouble(double d);
// A Single prints with the 7 significant digits it holds.
std::string FormatSingle(double d);
std::string FormatCurrency(int64_t units);

// Dates are days since 30 December 1899, the fraction the time of day.
double DateFromParts(int year, int month, int day);  // months and days may overflow
double TimeFromParts(int hour, int minute, int second);
struct DateParts {
    int year, month, day, hour, minute, second, weekday;  // weekday 1 = Sunday
};
DateParts SplitDate(double date);
std::string FormatDate(double date);  // "12/13/2026 3:04:05 PM", date or time alone when the other is zero
std::string FormatShortDate(const DateParts& p);  // "12/13/2026"
std::string FormatLongTime(const DateParts& p);   // "3:04:05 PM"
bool ParseDate(std::string_view text, double& out);
double ToDate(const Value& v);

}  // namespace zindo::vbscript
