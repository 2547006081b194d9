/*
 * Implements the operators on Values. Binary sends each BinOp to concatenation, comparison,
 * arithmetic, integer division or the logical helpers, after numericOperand turns strings into
 * Doubles and objects into their Dereference result. Arithmetic takes the wider Kind of the two
 * operands, and fitInteger narrows integer results, so Integer grows to Long and then Double
 * instead of wrapping. A Null side gives Null for arithmetic, while the logical helpers follow
 * three-valued rules. Compare returns a three-way order, with 2 reserved for Null, which
 * comparison turns into Null.
 */
#include "vbscript/operators.h"

#include "common/rounding.h"
#include "vbscript/coerce.h"
#include "vbscript/error.h"
#include "vbscript/object.h"
#include "vbscript/text_case.h"

#include <algorithm>
#include <cmath>

namespace zindo::vbscript {

namespace {

// Ordering of the numeric result kinds.
enum class Kind { Byte, Integer, Long, Single, Currency, Double, Date };

// Empty and Boolean rank as Integer. Any type not listed here ranks as Double, so mixing such a
// value with an integer promotes the result to Double.
Kind kindOf(const Value& v) {
    switch (v.type()) {
    case VType::Byte: return Kind::Byte;
    case VType::Empty: case VType::Boolean: case VType::Integer: return Kind::Integer;
    case VType::Long: return Kind::Long;
    case VType::Single: return Kind::Single;
    case VType::Currency: return Kind::Currency;
    case VType::Date: return Kind::Date;
    default: return Kind::Double;
    }
}

// An integer result in the narrowest kind at least `k` that holds it.
Value fitInteger(int64_t n, Kind k) {
    // A result stays Byte only when both operands were Byte and it fits 0..255. Byte 200 + Byte
    // 100 = 300 fails that test and falls through to Integer 300.
    if (k == Kind::Byte && n >= 0 && n <= 255) return Value::byte(static_cast<int>(n));
    if (k <= Kind::Integer && n >= -32768 && n <= 32767) return Value::integer(static_cast<int>(n));
    // Past the Long range the result becomes a Double rather than overflowing: Long 2147483647 + 1
    // gives Double 2147483648.
    if (n >= INT32_MIN && n <= INT32_MAX) return Value::lng(static_cast<int32_t>(n));
    return Value::dbl(static_cast<double>(n));
}

// A Single result unless a Long takes part or the float cannot hold it: then a Double.
Value singleOr(double r, const Value& a, const Value& b) {
    // 3.402823466e38 is the largest finite float, so a larger magnitude would turn into infinity
    // if stored as a Single.
    if (kindOf(a) == Kind::Long || kindOf(b) == Kind::Long || std::fabs(r) > 3.402823466e38) return Value::dbl(r);
    return Value::sng(static_cast<float>(r));
}

Value currencyOf(double d) {
    // Currency is held as a 64-bit count of 1/10000 units, so the magnitude is limited before
    // scaling. For example, 1.23456 becomes llround(12345.6) = 12346 units.
    if (std::fabs(d) > 922337203685477.0) throw ScriptError(kErrOverflow);
    return Value::currency(std::llround(d * 10000.0));
}

Value arith(BinOp op, const Value& a, const Value& b) {
    // At Long or below, the operation runs on 64-bit integers. Even a product of two 32-bit values
    // cannot overflow there, and fitInteger then narrows the result: Integer 32767 + 1 becomes
    // 32768, returned as Long.
    const Kind k = std::max(kindOf(a), kindOf(b));
    if (k <= Kind::Long) {
        const int64_t x = a.isEmpty() ? 0 : a.intValue(), y = b.isEmpty() ? 0 : b.intValue();
        const int64_t r = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
        return fitInteger(r, k);
    }
    // Above Long, both sides go through Double, and a non-finite result raises Overflow before the
    // result is packed into its kind.
    const double x = ToDouble(a), y = ToDouble(b);
    const double r = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
    if (!std::isfinite(r)) throw ScriptError(kErrOverflow);
    if (k == Kind::Single) return singleOr(r, a, b);
    if (k == Kind::Currency) return currencyOf(r);
    // A Date plus or minus a number stays a Date. A product involving a Date falls through to
    // Double.
    if (k == Kind::Date && op != BinOp::Mul) return Value::date(r);
    return Value::dbl(r);
}

Value numericOperand(const Value& v) {
    // Strings are parsed as Double and objects are dereferenced, then checked again. Arrays raise
    // Type mismatch, and every other value passes through unchanged.
    if (v.isString()) return Value::dbl(ToDouble(v));
    if (v.isObject()) return numericOperand(Dereference(v));
    if (v.isArray()) throw ScriptError(kErrTypeMismatch);
    return v;
}

Value integerDivide(BinOp op, const Value& a, const Value& b) {
    const Kind k = std::max(kindOf(a), kindOf(b)) <= Kind::Integer ? Kind::Integer : Kind::Long;
    const int64_t x = ToLong(a), y = ToLong(b);
    if (y == 0) throw ScriptError(kErrDivByZero);
    return fitInteger(op == BinOp::IntDiv ? x / y : x % y, k);
}

bool bothBoolean(const Value& a, const Value& b) {
    return a.type() == VType::Boolean && b.type() == VType::Boolean;
}

// And/Or/Xor/Eqv/Imp on 32-bit patterns; Null follows VBScript's three-valued tables.
Value logical(BinOp op, const Value& a, const Value& b) {
    // With exactly one Null side, the known side decides: False And Null is False, True Or Null is
    // True, Null Imp True and False Imp Null are True, and everything else is Null. A non-Boolean
    // known side gives Integer 0 or -1 instead of a Boolean.
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn) {
        if (an && bn) return Value::null();
        const Value& known = an ? b : a;
        const int32_t other = ToLong(known);
        const bool boolean = known.type() == VType::Boolean;
        if (op == BinOp::And && other == 0) return boolean ? Value::boolean(false) : Value::integer(0);
        if (op == BinOp::Or && other == -1) return boolean ? Value::boolean(true) : Value::integer(-1);
        if (op == BinOp::Imp && ((an && other == -1) || (bn && other == 0))) return Value::boolean(true);
        return Value::null();
    }
    // Without Null, the operands are 32-bit patterns, so 6 And 3 = 2. Two Booleans give a Boolean
    // result; otherwise the Integer or Long rule applies.
    const int32_t x = ToLong(a), y = ToLong(b);
    int32_t r = 0;
    switch (op) {
    case BinOp::And: r = x & y; break;
    case BinOp::Or: r = x | y; break;
    case BinOp::Xor: r = x ^ y; break;
    case BinOp::Eqv: r = ~(x ^ y); break;
    // The remaining operator is Imp, computed as (Not x) Or y.
    default: r = ~x | y; break;
    }
    if (bothBoolean(a, b)) return Value::boolean(r != 0);
    const Kind k = std::max(kindOf(a), kindOf(b)) <= Kind::Integer ? Kind::Integer : Kind::Long;
    return fitInteger(r, k);
}

Value concat(const Value& a, const Value& b, const std::shared_ptr<MemoryMeter>& meter) {
    // Null & Null is Null, but a single Null side counts as an empty string. Both limits are
    // checked on the combined length before any string is built.
    if (a.isNull() && b.isNull()) return Value::null();
    const std::string x = a.isNull() ? std::string() : ToStr(a);
    const std::string y = b.isNull() ? std::string() : ToStr(b);
    if (meter && x.size() + y.size() > meter->max_string_bytes) throw ScriptError(kErrOutOfString);
    if (meter && meter->wouldExceed(x.size() + y.size())) throw ScriptError(kErrOutOfMemory);
    std::string r;
    r.reserve(x.size() + y.size());
    r += x;
    r += y;
    return Value::str(std::move(r), meter);
}

Value comparison(BinOp op, const Value& a, const Value& b, bool al, bool bl) {
    // Compare's 2 means a Null operand, which makes every comparison operator return Null rather
    // than True or False.
    const int c = Compare(a, b, al, bl);
    if (c == 2) return Value::null();
    switch (op) {
    case BinOp::Eq: return Value::boolean(c == 0);
    case BinOp::Ne: return Value::boolean(c != 0);
    case BinOp::Lt: return Value::boolean(c < 0);
    case BinOp::Le: return Value::boolean(c <= 0);
    case BinOp::Gt: return Value::boolean(c > 0);
    default: return Value::boolean(c >= 0);
    }
}

}  // namespace

int CompareText(const std::string& a, const std::string& b, bool text) {
    if (!text) {
        // std::string::compare can return any sign magnitude, so it is folded to -1, 0 or 1.
        const int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return CompareTextIgnoringCase(a, b);
}

int Compare(const Value& a0, const Value& b0, bool al, bool bl, bool text) {
    // An object compares as its dereferenced value. Null is checked before arrays, so Null against
    // an array gives 2 rather than Type mismatch.
    const Value a = a0.isObject() ? Dereference(a0) : a0;
    const Value b = b0.isObject() ? Dereference(b0) : b0;
    if (a.isNull() || b.isNull()) return 2;
    if (a.isArray() || b.isArray()) throw ScriptError(kErrTypeMismatch);
    if (a.isString() && b.isString()) return CompareText(a.text(), b.text(), text);
    // A string against Empty compares as text with "". A non-literal number orders below any
    // string, so "abc" > 5 is True. Only a numeric literal makes the string convert, so x = "10"
    // with x written as 10 is True.
    if (a.isString() || b.isString()) {
        const Value& s = a.isString() ? a : b;
        const Value& n = a.isString() ? b : a;
        const bool literal = a.isString() ? bl : al;
        if (n.isEmpty()) return CompareText(a.isString() ? a.text() : "", b.isString() ? b.text() : "", text);
        if (!literal) return a.isString() ? 1 : -1;
        const double x = a.isString() ? ToDouble(s) : ToDouble(n), y = a.isString() ? ToDouble(n) : ToDouble(s);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Byte through Long values, with Empty read as 0, compare as 32-bit integers. Everything else
    // compares as Double.
    if (a.type() != VType::Double && b.type() != VType::Double && kindOf(a) <= Kind::Long && kindOf(b) <= Kind::Long) {
        const int32_t x = a.isEmpty() ? 0 : a.intValue(), y = b.isEmpty() ? 0 : b.intValue();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    double x = ToDouble(a), y = ToDouble(b);
    // A Single compares at its own precision: CSng(0.1) = 0.1.
    if (a.type() == VType::Single || b.type() == VType::Single) {
        x = static_cast<float>(x);
        y = static_cast<float>(y);
    }
    return x < y ? -1 : x > y ? 1 : 0;
}

Value Binary(BinOp op, const Value& a0, const Value& b0, const std::shared_ptr<MemoryMeter>& meter, bool al, bool bl) {
    if (op == BinOp::Is) {
        // Is tests whether both sides hold the same object, and raises Object required unless both
        // sides are objects.
        if (!a0.isObject() || !b0.isObject()) throw ScriptError(kErrObjectRequired);
        return Value::boolean(a0.object() == b0.object());
    }
    if (op == BinOp::Concat) return concat(a0, b0, meter);
    if (op >= BinOp::Eq && op <= BinOp::Ge) return comparison(op, a0, b0, al, bl);
    // + concatenates only when both sides are strings. "1" + 2 goes on to arithmetic and gives
    // Double 3.
    if (op == BinOp::Add && a0.isString() && b0.isString()) return concat(a0, b0, meter);
    // The test op >= BinOp::And relies on And through Imp coming last in BinOp. Other operators
    // still pass the non-Null side through numericOperand, so Null + an array raises Type
    // mismatch.
    if (a0.isNull() || b0.isNull()) {
        if (op >= BinOp::And) return logical(op, a0.isObject() ? Dereference(a0) : a0, b0.isObject() ? Dereference(b0) : b0);
        (void)numericOperand(a0.isNull() ? b0 : a0);
        return Value::null();
    }
    const Value a = numericOperand(a0), b = numericOperand(b0);
    switch (op) {
    case BinOp::Add: case BinOp::Sub: case BinOp::Mul: return arith(op, a, b);
    case BinOp::Div: {
        const double y = ToDouble(b);
        // 0 / 0 raises Overflow; any other zero divisor raises Division by zero. Otherwise the
        // result is Double (7 / 2 = 3.5) unless the wider kind is Single.
        if (y == 0) throw ScriptError(ToDouble(a) == 0 ? kErrOverflow : kErrDivByZero);
        if (std::max(kindOf(a), kindOf(b)) == Kind::Single) return singleOr(ToDouble(a) / y, a, b);
        return Value::dbl(ToDouble(a) / y);
    }
    case BinOp::IntDiv: case BinOp::Mod: return integerDivide(op, a, b);
    case BinOp::Pow: {
        const double r = std::pow(ToDouble(a), ToDouble(b));
        // pow gives NaN for a negative base with a fractional exponent, such as (-8) ^ 0.5, which
        // raises Invalid procedure call.
        if (std::isnan(r)) throw ScriptError(kErrInvalidCall);
        if (!std::isfinite(r)) throw ScriptError(kErrOverflow);
        return Value::dbl(r);
    }
    default: return logical(op, a, b);
    }
}

Value Negate(const Value& a0) {
    // Null negates to Null. Integer-ranked values are negated in 64 bits before narrowing, so
    // -(-32768) becomes Long 32768, and a negated Byte becomes an Integer.
    if (a0.isNull()) return a0;
    const Value a = numericOperand(a0);
    switch (a.type()) {
    case VType::Empty: return Value::integer(0);
    case VType::Boolean: case VType::Byte: case VType::Integer: return fitInteger(-int64_t(a.intValue()), Kind::Integer);
    case VType::Long: return fitInteger(-int64_t(a.intValue()), Kind::Long);
    case VType::Currency: return Value::currency(-a.currencyUnits());
    case VType::Single: return Value::sng(static_cast<float>(-a.doubleValue()));
    case VType::Date: return Value::date(-a.doubleValue());
    default: return Value::dbl(-ToDouble(a));
    }
}

Value Not(const Value& a0) {
    if (a0.isNull()) return a0;
    const Value a = numericOperand(a0);
    if (a.type() == VType::Boolean) return Value::boolean(!a.boolValue());
    // For non-Booleans the 32-bit pattern is flipped: Not 0 = -1 and Not 5 = -6.
    const int32_t r = ~ToLong(a);
    return fitInteger(r, kindOf(a) <= Kind::Integer ? Kind::Integer : Kind::Long);
}

}  // namespace zindo::vbscript
