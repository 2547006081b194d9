#include "vbscript/coerce.h"

#include "common/rounding.h"
#include "vbscript/error.h"
#include "vbscript/object.h"

#include <cctype>
#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zindo::vbscript {

// An object stands for its default member, read with no arguments. Nothing raises Object not set,
// and a default that is itself an object is a Type mismatch. Values that are not objects pass
// through unchanged.
Value Dereference(const Value& v) {
    if (!v.isObject()) return v;
    if (!v.object()) throw ScriptError(kErrObjectNotSet);
    std::vector<Value> none;
    Value r = v.object()->invoke("", CallKind::Get, none);
    if (r.isObject()) throw ScriptError(kErrTypeMismatch);
    return r;
}

namespace {

// The radix is 16 when the second character is H (either case) and 8 otherwise, with digits read
// from the third character on. A value needing more than 32 bits fails.
bool parseRadix(std::string_view t, double& out) {
    const int radix = (std::toupper(static_cast<unsigned char>(t[1])) == 'H') ? 16 : 8;
    if (t.size() < 3) return false;
    // Examples: "&HFFFF" has four digits and reads as the Integer pattern -1, "&H10000" is 65536,
    // and "&HFFFFFFFF" is -1 as a Long.
    uint64_t n = 0;
    for (size_t i = 2; i < t.size(); ++i) {
        const int c = std::toupper(static_cast<unsigned char>(t[i]));
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
        if (digit >= radix) return false;
        n = n * radix + digit;
        if (n > 0xFFFFFFFFull) return false;
    }
    // Four hex digits or fewer read as a 16-bit value, more as a 32-bit one (both signed).
    if (radix == 16 && t.size() <= 6) out = static_cast<int16_t>(n);
    else out = static_cast<int32_t>(static_cast<uint32_t>(n));
    return true;
}

}  // namespace

// Whitespace is trimmed, then the text may have an optional sign, digits with an optional fraction
// (at least one digit in all) and an optional exponent. Any character left over makes the parse
// fail.
bool ParseNumber(std::string_view text, double& out) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string_view t = text.substr(b, e - b);
    if (t.empty()) return false;
    // A lone "&" skips the radix path, falls to the decimal rules below and fails there for lack
    // of digits.
    if (t[0] == '&' && t.size() > 1) return parseRadix(t, out);
    std::string s(t);
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        // A D exponent is rewritten as e so that strtod reads it: "1D3" is 1000.
        s[i] = 'e';
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j >= s.size() || !std::isdigit(static_cast<unsigned char>(s[j]))) return false;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        i = j;
    }
    if (i != s.size()) return false;
    out = std::strtod(s.c_str(), nullptr);
    // Text that overflows to infinity, such as "1E999", is rejected rather than returned.
    return std::isfinite(out);
}

double ToDouble(const Value& v) {
    switch (v.type()) {
    case VType::Empty: return 0;
    case VType::Null: throw ScriptError(kErrInvalidNull);
    case VType::Boolean: case VType::Byte: case VType::Integer: case VType::Long: return v.intValue();
    case VType::Single: case VType::Double: case VType::Date: return v.doubleValue();
    // Currency is held as a count of 1/10000 units: 12345 units are 1.2345.
    case VType::Currency: return static_cast<double>(v.currencyUnits()) / 10000.0;
    case VType::String: {
        double d;
        if (ParseNumber(v.text(), d)) return d;
        throw ScriptError(kErrTypeMismatch);
    }
    case VType::Object: return ToDouble(Dereference(v));
    case VType::Array: break;
    }
    throw ScriptError(kErrTypeMismatch);
}

int32_t ToLong(const Value& v) {
    switch (v.type()) {
    case VType::Boolean: case VType::Byte: case VType::Integer: case VType::Long: return v.intValue();
    default: break;
    }
    return static_cast<int32_t>(RoundedInRange(ToDouble(v), INT32_MIN, INT32_MAX));
}

int64_t RoundedInRange(double d, int64_t low, int64_t high) {
    // Rounded first, then checked: -32768.5 rounds to -32768, which fits an Integer.
    if (!(d > static_cast<double>(low) - 1.0 && d < static_cast<double>(high) + 1.0)) throw ScriptError(kErrOverflow);
    const int64_t r = common::RoundHalfEven(d);
    if (r < low || r > high) throw ScriptError(kErrOverflow);
    return r;
}

int16_t ToInteger(const Value& v) {
    return static_cast<int16_t>(RoundedInRange(ToDouble(v), INT16_MIN, INT16_MAX));
}

bool ToBool(const Value& v) {
    // True and False in any case, and their #True#/#False# forms, are read as words. Any other
    // text must parse as a number, where nonzero is True; text that does not parse is a Type
    // mismatch.
    if (v.isString()) {
        if (v.text().size() == 4 && strncasecmp(v.text().c_str(), "true", 4) == 0) return true;
        if (v.text().size() == 5 && strncasecmp(v.text().c_str(), "false", 5) == 0) return false;
        // The spelling a Boolean is written to a data file with.
        if (v.text().size() == 6 && strncasecmp(v.text().c_str(), "#true#", 6) == 0) return true;
        if (v.text().size() == 7 && strncasecmp(v.text().c_str(), "#false#", 7) == 0) return false;
    }
    return ToDouble(v) != 0;
}

namespace {

// d with at most `digits` significant digits, without trailing zeros.
std::string formatSignificant(double d, int digits) {
    // %G picks fixed or exponent form, then trailing zeros of the mantissa and a bare point are
    // cut. For example, 1E20 with 15 digits prints 1.00000000000000E+20 and becomes 1E+20.
    if (d == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, d);
    std::string s = buf;
    const size_t e = s.find('E');
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    const std::string exp = e == std::string::npos ? "" : s.substr(e);
    if (mant.find('.') != std::string::npos) {
        while (!mant.empty() && mant.back() == '0') mant.pop_back();
        if (!mant.empty() && mant.back() == '.') mant.pop_back();
    }
    return mant + exp;
}

}  // namespace

std::string FormatDouble(double d) { return formatSignificant(d, 15); }
std::string FormatSingle(double d) { return formatSignificant(d, 7); }

// Currency prints as its double value with 15 significant digits, so 12345 units print as 1.2345.
std::string FormatCurrency(int64_t units) {
    return FormatDouble(static_cast<double>(units) / 10000.0);
}

// Null raises Invalid use of Null rather than giving text. An object prints its default value, and
// an array is a Type mismatch.
std::string ToStr(const Value& v) {
    switch (v.type()) {
    case VType::Empty: return "";
    case VType::Null: throw ScriptError(kErrInvalidNull);
    case VType::Boolean: return v.boolValue() ? "True" : "False";
    case VType::Byte: case VType::Integer: case VType::Long: return std::to_string(v.intValue());
    case VType::Single: return FormatSingle(v.doubleValue());
    case VType::Double: return FormatDouble(v.doubleValue());
    case VType::Currency: return FormatCurrency(v.currencyUnits());
    case VType::Date: return FormatDate(v.doubleValue());
    case VType::String: return v.text();
    case VType::Object: return ToStr(Dereference(v));
    case VType::Array: break;
    }
    throw ScriptError(kErrTypeMismatch);
}

bool IsNumericValue(const Value& v) {
    // An object stands for its default value; one without is no number.
    if (v.isObject()) return v.object() && v.object()->hasDefault() && IsNumericValue(Dereference(v));
    if (v.isString()) {
        double d;
        return ParseNumber(v.text(), d);
    }
    // Dates count as not numeric even though they hold a number internally.
    if (v.type() == VType::Date) return false;
    return v.isNumeric();
}

}  // namespace zindo::vbscript
