// Conversion and maths functions: CInt ... CDate, Int, Fix, Round, Abs, Sqr, Rnd ...
#include "common/rounding.h"
#include "vbscript/builtins.h"
#include "vbscript/coerce.h"
#include "vbscript/operators.h"

#include <cmath>
#include <cstring>

namespace zindo::vbscript {

namespace {

using A = std::vector<Value>;

// Returns the same reference, so a conversion can wrap its argument inline and still get error 94
// for Null.
const Value& notNull(const Value& v) {
    if (v.isNull()) throw ScriptError(kErrInvalidNull);
    return v;
}

Value cbyte(Interpreter&, A& a) {
    // True is all bits set: 255 as a Byte.
    if (a[0].type() == VType::Boolean) return Value::byte(a[0].intValue() ? 255 : 0);
    // The Double is passed to RoundedInRange with the bounds 0 and 255 before it is narrowed to a
    // Byte.
    return Value::byte(static_cast<int>(RoundedInRange(ToDouble(notNull(a[0])), 0, 255)));
}
Value cdbl(Interpreter&, A& a) { return Value::dbl(a[0].type() == VType::Date ? a[0].doubleValue() : ToDouble(notNull(a[0]))); }
Value csng(Interpreter&, A& a) {
    const double d = ToDouble(notNull(a[0]));
    // The bound is the largest finite float. Anything past it is error 6 rather than becoming
    // infinity.
    if (std::fabs(d) > 3.402823466e38) throw ScriptError(kErrOverflow);
    return Value::sng(static_cast<float>(d));
}
Value ccur(Interpreter&, A& a) {
    const double d = ToDouble(notNull(a[0]));
    if (std::fabs(d) > 922337203685477.0) throw ScriptError(kErrOverflow);
    // Currency is stored as whole ten-thousandths. The scaled value is rounded half to even, so
    // 2.5 units becomes 2 and 3.5 units becomes 4.
    return Value::currency(common::RoundHalfEven(d * 10000.0));
}
Value cbool(Interpreter&, A& a) { return Value::boolean(ToBool(notNull(a[0]))); }
Value cstr(Interpreter& in, A& a) { return in.str(ToStr(notNull(a[0]))); }
Value cdate(Interpreter&, A& a) { return Value::date(ToDate(notNull(a[0]))); }

// Int and Fix keep the subtype of their argument (strings become Double).
Value truncate(A& a, bool toFloor) {
    const Value& v = a[0];
    if (v.isNull()) return v;
    switch (v.type()) {
    // Empty becomes Integer 0, and Boolean becomes an Integer of its value.
    case VType::Empty: return Value::integer(0);
    case VType::Boolean: return Value::integer(v.intValue());
    case VType::Byte: case VType::Integer: case VType::Long: return v;
    default: break;
    }
    const double d = ToDouble(v);
    // Int floors and Fix truncates: -2.5 gives -3 for Int and -2 for Fix.
    const double r = toFloor ? std::floor(d) : std::trunc(d);
    // The whole result is rebuilt into ten-thousandths, so any fraction of a Currency is gone.
    if (v.type() == VType::Currency) return Value::currency(static_cast<int64_t>(r) * 10000);
    if (v.type() == VType::Single) return Value::sng(static_cast<float>(r));
    if (v.type() == VType::Date) return Value::date(r);
    return Value::dbl(r);
}

Value roundFn(Interpreter&, A& a) {
    const Value& v = a[0];
    if (v.isNull()) return v;
    const long places = a.size() > 1 ? ToLong(a[1]) : 0;
    // A negative number of places is error 5, checked before the value's type.
    if (places < 0) throw ScriptError(kErrInvalidCall);
    switch (v.type()) {
    case VType::Empty: return Value::integer(0);
    // Integral subtypes are already whole, so they are returned unchanged.
    case VType::Boolean: case VType::Byte: case VType::Integer: case VType::Long: return v;
    default: break;
    }
    const double d = ToDouble(v);
    const double factor = std::pow(10.0, static_cast<double>(places));
    const double scaled = d * factor;
    // When the scaled value is too large for the 64-bit rounding, the value comes back as a
    // Double, unrounded.
    if (std::fabs(scaled) >= 9e18) return Value::dbl(d);
    // Rounding is half to even: Round(2.5) is 2 and Round(3.5) is 4. Subtypes other than Currency
    // and Single come back as Double.
    const double r = static_cast<double>(common::RoundHalfEven(scaled)) / factor;
    if (v.type() == VType::Currency) return Value::currency(std::llround(r * 10000));
    if (v.type() == VType::Single) return Value::sng(static_cast<float>(r));
    return Value::dbl(r);
}

Value absFn(Interpreter&, A& a) {
    const Value& v = a[0];
    if (v.isNull()) return v;
    if (v.isEmpty()) return Value::integer(0);
    // A Byte is never negative, so it comes back as it is.
    if (v.type() == VType::Byte) return v;
    if (v.type() == VType::Single) return Value::sng(static_cast<float>(std::fabs(v.doubleValue())));
    if (v.type() == VType::Integer || v.type() == VType::Long || v.type() == VType::Boolean) {
        // The value is widened to long long before negating, so the smallest Long does not
        // overflow. Value::number then picks the subtype for the result.
        return Value::number(std::llabs(static_cast<long long>(v.intValue())));
    }
    if (v.type() == VType::Currency) return Value::currency(std::llabs(v.currencyUnits()));
    return Value::dbl(std::fabs(ToDouble(v)));
}

Value sgn(Interpreter&, A& a) {
    // Unlike Abs, Sgn does not pass a Null through; it is error 94.
    if (a[0].isNull()) throw ScriptError(kErrInvalidNull);
    const double d = ToDouble(a[0]);
    return Value::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}

template <double (*F)(double)>
Value unary(Interpreter&, A& a) {
    // A Null passes through. Any non-finite result is error 5, which is why the checked helpers
    // below turn out-of-domain inputs into NaN or infinity.
    if (a[0].isNull()) return a[0];
    const double r = F(ToDouble(a[0]));
    if (!std::isfinite(r)) throw ScriptError(kErrInvalidCall);
    return Value::dbl(r);
}

double sqrChecked(double d) { return d < 0 ? NAN : std::sqrt(d); }
double logChecked(double d) { return d <= 0 ? NAN : std::log(d); }
// Above about 709.78 the exponential overflows a double, so infinity is returned directly and then
// reported as error 5.
double expChecked(double d) { return d > 709.78 ? INFINITY : std::exp(d); }
double sinF(double d) { return std::sin(d); }
double cosF(double d) { return std::cos(d); }
double tanF(double d) { return std::tan(d); }
double atnF(double d) { return std::atan(d); }

// Rnd is the 24-bit linear congruential generator of the Windows engine, so a script that
// seeds it ("Rnd -1 : Randomize 5") gets the numbers it got there.
uint32_t nextRandom(uint32_t state) { return (state * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu; }

Value rnd(Interpreter& in, A& a) {
    // The state lives in the interpreter, so Rnd and Randomize share it across calls.
    uint32_t& state = in.randomState();
    // With no argument Rnd behaves as if given 1 and advances the generator.
    const float arg = a.empty() ? 1.0f : static_cast<float>(ToDouble(notNull(a[0])));
    if (arg < 0) {
        // A negative argument seeds from its own bits: the same argument, the same number.
        uint32_t bits;
        // Copies the float's bit pattern. Its top byte is then folded into the low bits before one
        // step of the generator.
        std::memcpy(&bits, &arg, sizeof bits);
        state = nextRandom(bits + (bits >> 24));
    } else if (arg > 0) {
        state = nextRandom(state);
    }
    // An argument of 0 leaves the state unchanged, so the last number is repeated. The 24-bit
    // state divided by 2^24 gives a value from 0 up to but not including 1.
    return Value::sng(static_cast<float>(state) / 16777216.0f);
}

Value randomize(Interpreter& in, A& a) {
    // With no argument, the seed is the clock's monotonic milliseconds taken as seconds.
    const double seed = a.empty() ? in.clock().monotonicMs() / 1000.0 : ToDouble(notNull(a[0]));
    uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    // Only the upper 32 bits of the Double's bit pattern are used, and their high half is XORed
    // into the low half.
    uint32_t high = static_cast<uint32_t>(bits >> 32);
    high ^= high >> 16;
    // The seed replaces the middle 16 bits; the low byte of the state stays.
    uint32_t& state = in.randomState();
    // The low 16 bits of the folded word become bits 8 to 23 of the state.
    state = ((high & 0xFFFFu) << 8) | (state & 0xFFu);
    // Randomize returns Empty.
    return Value();
}

}  // namespace

// The conversions refuse a Null through notNull, except that Int, Fix, Round, Abs and the unary
// functions pass it through.
void AddMathBuiltins(std::vector<BuiltinDef>& out) {
    out.insert(out.end(), {
        {"cint", 1, 1, [](Interpreter&, A& a) { return Value::integer(ToInteger(notNull(a[0]))); }, true},
        {"clng", 1, 1, [](Interpreter&, A& a) { return Value::lng(ToLong(notNull(a[0]))); }, true},
        {"cbyte", 1, 1, cbyte, true}, {"cdbl", 1, 1, cdbl, true}, {"csng", 1, 1, csng, true},
        {"ccur", 1, 1, ccur, true}, {"cbool", 1, 1, cbool}, {"cstr", 1, 1, cstr}, {"cdate", 1, 1, cdate, true},
        {"int", 1, 1, [](Interpreter&, A& a) { return truncate(a, true); }},
        {"fix", 1, 1, [](Interpreter&, A& a) { return truncate(a, false); }},
        {"round", 1, 2, roundFn}, {"abs", 1, 1, absFn}, {"sgn", 1, 1, sgn},
        {"sqr", 1, 1, unary<sqrChecked>}, {"exp", 1, 1, unary<expChecked>}, {"log", 1, 1, unary<logChecked>},
        {"sin", 1, 1, unary<sinF>}, {"cos", 1, 1, unary<cosF>}, {"tan", 1, 1, unary<tanF>},
        {"atn", 1, 1, unary<atnF>}, {"rnd", 0, 1, rnd}, {"randomize", 0, 1, randomize, false, true},
    });
}

}  // namespace zindo::vbscript
