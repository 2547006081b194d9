// String functions: Len, Left, Mid, InStr, Replace, Split helpers, Chr, Hex, Format...
#include "common/rounding.h"
#include "vbscript/builtins.h"
#include "vbscript/coerce.h"
#include "vbscript/operators.h"
#include "vbscript/text_case.h"
#include "vbscript/text_units.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zindo::vbscript {

namespace {

using A = std::vector<Value>;

// The argument at i is converted with ToStr, so a Null there raises Invalid use of Null. Callers
// that must pass Null through test for it before calling this.
std::string S(A& a, size_t i) { return ToStr(Arg(a, i)); }
// True when any of the first n arguments actually passed is Null. Arguments left out count as not
// Null.
bool anyNull(A& a, size_t n) {
    for (size_t i = 0; i < n && i < a.size(); ++i) if (a[i].isNull()) return true;
    return false;
}

// Null in gives Null out. Otherwise the length is counted in text units by TextUnits, not in bytes
// of the UTF-8 string.
Value len(Interpreter&, A& a) {
    if (a[0].isNull()) return Value::null();
    return Value::lng(static_cast<int32_t>(TextUnits(ToStr(a[0]))));
}
// CheckCounts runs before the Null test, so a Null or negative count raises an error even when the
// text is Null. The count is in text units and is mapped to a byte offset before cutting.
Value left(Interpreter& in, A& a) {
    std::vector<long> count;
    CheckCounts(a, 1, {0}, count);
    if (a[0].isNull()) return Value::null();
    const std::string s = S(a, 0);
    return in.str(s.substr(0, ByteOffsetOfUnit(s, static_cast<size_t>(count[0]))));
}
// The count is clamped to the text's length. For Right("abc", 10), n is 3 and the cut starts at
// unit 3 - 3 = 0, giving the whole text.
Value right(Interpreter& in, A& a) {
    std::vector<long> count;
    CheckCounts(a, 1, {0}, count);
    if (a[0].isNull()) return Value::null();
    const std::string s = S(a, 0);
    const size_t units = TextUnits(s);
    const size_t n = std::min<size_t>(count[0], units);
    return in.str(s.substr(ByteOffsetOfUnit(s, units - n)));
}
// Start must be at least 1 and length at least 0, per CheckCounts {1, 0}. A start at or past the
// end gives "", and without a length the rest of the text is returned. Example: Mid("abcdef", 2,
// 3) cuts units 1 to 4, giving "bcd".
Value mid(Interpreter& in, A& a) {
    std::vector<long> counts;
    CheckCounts(a, 1, {1, 0}, counts);
    if (a[0].isNull()) return Value::null();
    const std::string s = S(a, 0);
    const size_t start = static_cast<size_t>(counts[0]) - 1;
    const size_t from = ByteOffsetOfUnit(s, start);
    if (from >= s.size()) return in.str("");
    if (counts.size() < 2) return in.str(s.substr(from));
    return in.str(s.substr(from, ByteOffsetOfUnit(s, start + static_cast<size_t>(counts[1])) - from));
}
// With three or more arguments the first is the one-based start, and the texts and compare mode
// shift one place right. A Null start is an error, but a Null text gives Null.
Value instr(Interpreter&, A& a) {
    size_t i = 0;
    long start = 1;
    if (a.size() >= 3) {
        if (a[0].isNull()) throw ScriptError(kErrInvalidNull);
        start = ToLong(a[0]);
        i = 1;
    }
    const bool text = TextCompareArg(a, i + 2);
    if (start < 1) throw ScriptError(kErrInvalidCall);
    if (Arg(a, i).isNull() || Arg(a, i + 1).isNull()) return Value::null();
    const std::string hay = S(a, i), needle = S(a, i + 1);
    // A start past the last unit finds nothing, even for an empty needle: InStr(4, "abc", "") is
    // 0, while InStr(2, "abc", "") is 2.
    if (static_cast<size_t>(start) > TextUnits(hay)) return Value::lng(0);
    if (needle.empty()) return Value::lng(start);
    const auto hit = FindText(hay, needle, ByteOffsetOfUnit(hay, static_cast<size_t>(start) - 1), text);
    // The byte offset of the match is mapped back to a one-based unit position, and no match gives
    // 0.
    return Value::lng(hit ? static_cast<int32_t>(UnitOfByteOffset(hay, hit->at) + 1) : 0);
}
Value instrrev(Interpreter&, A& a) {
    // Unlike InStr, a Null text is an error here.
    if (anyNull(a, 3)) throw ScriptError(kErrInvalidNull);
    const bool text = TextCompareArg(a, 3);
    const std::string hay = S(a, 0), needle = S(a, 1);
    const size_t units = TextUnits(hay);
    // A start of -1 or left out means the last unit. A start of 0 passes the checks only for an
    // empty text.
    long start = a.size() > 2 ? ToLong(a[2]) : -1;
    if (start == -1) start = static_cast<long>(units);
    if (start < 1 && !(start == 0 && hay.empty())) throw ScriptError(kErrInvalidCall);
    // A start past the end finds nothing.
    if (static_cast<size_t>(start) > units) return Value::lng(0);
    if (needle.empty()) return Value::lng(start);
    // The match ends at or before the start position.
    const auto hit = FindLastText(hay, needle, ByteOffsetOfUnit(hay, static_cast<size_t>(start)), text);
    return Value::lng(hit ? static_cast<int32_t>(UnitOfByteOffset(hay, hit->at) + 1) : 0);
}
// Null in any of the three texts is an error here, not a Null result. Start must be at least 1 and
// count at least -1, where -1 means every match.
Value replace(Interpreter& in, A& a) {
    if (anyNull(a, 3)) throw ScriptError(kErrInvalidNull);
    std::vector<long> counts;
    CheckCounts(a, 3, {1, -1}, counts);
    const bool text = TextCompareArg(a, 5);
    const std::string s = S(a, 0), find = S(a, 1), with = S(a, 2);
    const long start = counts.size() > 0 ? counts[0] : 1;
    long count = counts.size() > 1 ? counts[1] : -1;
    // The text before start is dropped from the result: Replace("abcabc", "a", "x", 3) gives
    // "cxbc". A start past the end gives "", and an empty find returns the cut text unchanged.
    const size_t from = ByteOffsetOfUnit(s, static_cast<size_t>(start) - 1);
    if (from >= s.size()) return in.str("");
    std::string src = s.substr(from), out;
    if (find.empty()) return in.str(src);
    size_t pos = 0;
    // Each match decrements count, so -1 becomes -2, -3 and so on without reaching 0, and every
    // match is replaced. The search resumes at the match's end, so inserted text is never
    // searched.
    for (std::optional<TextMatch> hit; count != 0 && (hit = FindText(src, find, pos, text)); --count) {
        out += src.substr(pos, hit->at - pos) + with;
        pos = hit->end;
        // The growing result is checked against the run's string limit after each match, so a
        // replacement that multiplies the text stops with Out of string space.
        if (out.size() > in.meter()->max_string_bytes) throw ScriptError(kErrOutOfString);
    }
    return in.str(out + src.substr(pos));
}
Value caseFn(Interpreter& in, A& a, bool upper) {
    if (a[0].isNull()) return Value::null();
    const std::string s = S(a, 0);
    return in.str(upper ? UpperText(s) : LowerText(s));
}
// Only the space character is trimmed; tabs and other whitespace stay.
Value trimFn(Interpreter& in, A& a, bool l, bool r) {
    if (a[0].isNull()) return Value::null();
    std::string s = S(a, 0);
    size_t b = 0, e = s.size();
    if (l) while (b < e && s[b] == ' ') ++b;
    if (r) while (e > b && s[e - 1] == ' ') --e;
    return in.str(s.substr(b, e - b));
}
// n copies of one character (its UTF-8 bytes): Space and String.
Value repeat(Interpreter& in, long n, std::string_view character) {
    if (n < 0) throw ScriptError(kErrInvalidCall);
    // The total byte size is checked against the limit before anything is reserved, so a huge
    // count fails without allocating.
    if (static_cast<size_t>(n) * character.size() > in.meter()->max_string_bytes) throw ScriptError(kErrOutOfString);
    std::string out;
    out.reserve(static_cast<size_t>(n) * character.size());
    for (long i = 0; i < n; ++i) out += character;
    return in.str(std::move(out));
}
// A Null count or character gives Null. A string contributes its first text unit, and an empty
// string is an invalid call. A number keeps only its low 8 bits, read as Windows-1252, so
// String(3, 321) repeats 321 & 255 = 65, giving "AAA".
Value stringFn(Interpreter& in, A& a) {
    if (anyNull(a, 2)) return Value::null();
    const Value& c = a[1];
    std::string unit;
    if (c.isString()) {
        if (c.text().empty()) throw ScriptError(kErrInvalidCall);
        unit = c.text().substr(0, ByteOffsetOfUnit(c.text(), 1));
    } else {
        unit = Utf8OfCodePoint(CodePointOfWindows1252(static_cast<uint8_t>(ToLong(c) & 255)));
    }
    return repeat(in, ToLong(a[0]), unit);
}
// The compare mode is read before the Null test, so a bad mode is an error even when the texts are
// Null.
Value strcomp(Interpreter&, A& a) {
    const bool text = TextCompareArg(a, 2);
    if (anyNull(a, 2)) return Value::null();
    return Value::integer(CompareText(S(a, 0), S(a, 1), text));
}
Value strreverse(Interpreter& in, A& a) { return in.str(ReverseText(S(a, 0))); }
// Chr and Asc speak Windows-1252, as the Windows engine on a Western system; ChrW and AscW
// speak UTF-16 code units (AscW of a character past 32767 is negative, an Integer).
Value chr(Interpreter& in, A& a) {
    const long c = ToLong(a[0]);
    // Only 0 to 255 is accepted. The byte is mapped through Windows-1252 to a code point and
    // written as UTF-8.
    if (c < 0 || c > 255) throw ScriptError(kErrInvalidCall);
    return in.str(Utf8OfCodePoint(CodePointOfWindows1252(static_cast<uint8_t>(c))));
}
Value chrw(Interpreter& in, A& a) {
    const long c = ToLong(a[0]);
    // Negative values from -32768 are taken as their 16-bit pattern, so ChrW(-1) is U+FFFF.
    if (c < -32768 || c > 65535) throw ScriptError(kErrInvalidCall);
    return in.str(Utf8OfCodePoint(static_cast<uint32_t>(c) & 0xFFFFu));
}
uint32_t firstCodePoint(A& a) {
    const std::string s = S(a, 0);
    // An empty text is an invalid call for both Asc and AscW.
    if (s.empty()) throw ScriptError(kErrInvalidCall);
    return FirstCodePoint(s);
}
Value asc(Interpreter&, A& a) { return Value::integer(Windows1252OfCodePoint(firstCodePoint(a))); }
Value ascw(Interpreter&, A& a) {
    uint32_t cp = firstCodePoint(a);
    if (cp > 0xFFFF) cp = 0xD800 + ((cp - 0x10000) >> 10);  // the first unit of the pair
    // Reading the unit as signed makes 0x8000 and above negative. U+1F600 gives 0xD800 + (0xF600
    // >> 10) = 0xD83D, which is -10179 as an Integer.
    return Value::integer(static_cast<int16_t>(static_cast<uint16_t>(cp)));
}
// Escape leaves letters, digits and @*_+-./ alone, writes other characters below 256 as %XX and
// the rest as %uXXXX (UTF-16 units); Unescape reads both back and leaves a malformed % alone.
Value escape(Interpreter& in, A& a) {
    if (a[0].isNull()) return a[0];
    const std::string s = S(a, 0);
    std::string out;
    char buf[8];
    // The string is walked one text unit at a time: n is the unit's byte length, and its code
    // point picks the form. A space gives %20, U+00E9 gives %E9 and U+20AC gives %u20AC.
    for (size_t i = 0; i < s.size();) {
        const size_t n = ByteOffsetOfUnit(std::string_view(s).substr(i), 1);
        uint32_t cp = FirstCodePoint(std::string_view(s).substr(i, n));
        i += n;
        if (cp < 0x80 && (std::isalnum(static_cast<int>(cp)) || std::strchr("@*_+-./", static_cast<int>(cp)))) {
            out += static_cast<char>(cp);
            continue;
        }
        if (cp < 0x100) {
            std::snprintf(buf, sizeof buf, "%%%02X", cp);
            out += buf;
        } else if (cp < 0x10000) {
            std::snprintf(buf, sizeof buf, "%%u%04X", cp);
            out += buf;
        } else {
            // Code points past U+FFFF are written as a UTF-16 surrogate pair: two %u escapes, high
            // unit first.
            cp -= 0x10000;
            std::snprintf(buf, sizeof buf, "%%u%04X", 0xD800 + (cp >> 10));
            out += buf;
            std::snprintf(buf, sizeof buf, "%%u%04X", 0xDC00 + (cp & 0x3FF));
            out += buf;
        }
    }
    return in.str(std::move(out));
}
Value unescape(Interpreter& in, A& a) {
    if (a[0].isNull()) return a[0];
    const std::string s = S(a, 0);
    // hexAt reads exactly `digits` hex digits starting at `at`, building value as value * 16 +
    // digit. It fails if the digits run past the end or any one is not hex.
    auto hexAt = [&](size_t at, size_t digits, uint32_t& value) {
        if (at + digits > s.size()) return false;
        value = 0;
        for (size_t k = 0; k < digits; ++k) {
            const char c = s[at + k];
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            value = value * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        return true;
    };
    std::string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t v = 0;
        // %u with four hex digits is tried first, then % with two. Anything else, including a %
        // without enough valid digits, is copied byte by byte.
        if (s[i] == '%' && i + 1 < s.size() && (s[i + 1] == 'u' || s[i + 1] == 'U') && hexAt(i + 2, 4, v)) {
            uint32_t low = 0;
            // A surrogate pair written as two escapes is one character.
            if (v >= 0xD800 && v < 0xDC00 && s.compare(i + 6, 2, "%u") == 0 && hexAt(i + 8, 4, low) && low >= 0xDC00 &&
                low < 0xE000) {
                // The pair combines as 0x10000 + (high - 0xD800) * 1024 + (low - 0xDC00), and both
                // six-byte escapes are consumed. A lone high surrogate takes the else branch and
                // is written on its own.
                out += Utf8OfCodePoint(0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00));
                i += 12;
            } else {
                out += Utf8OfCodePoint(v);
                i += 6;
            }
        } else if (s[i] == '%' && hexAt(i + 1, 2, v)) {
            out += Utf8OfCodePoint(v);
            i += 3;
        } else {
            out += s[i++];
        }
    }
    return in.str(std::move(out));
}
Value radix(Interpreter& in, A& a, bool hex) {
    if (a[0].isNull()) return Value::null();
    const Value& v = a[0];
    const int32_t n = ToLong(v);
    // Integer, Byte, Boolean and Empty print their 16-bit pattern, other types 32 bits. So Hex(-1)
    // is FFFF as an Integer and FFFFFFFF as a Long.
    const bool narrow = v.type() == VType::Integer || v.type() == VType::Byte || v.type() == VType::Boolean || v.isEmpty();
    const uint32_t u = narrow ? static_cast<uint16_t>(n) : static_cast<uint32_t>(n);
    char buf[32];
    std::snprintf(buf, sizeof buf, hex ? "%X" : "%o", u);
    return in.str(buf);
}
// A comma is added after each digit that has a multiple of three digits after it, except the last:
// "1234567" becomes "1,234,567".
std::string groupThousands(std::string digits) {
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        if ((n - i - 1) % 3 == 0 && i + 1 < n) out += ',';
    }
    return out;
}
// FormatNumber, FormatCurrency and FormatPercent: (value, digits after the point (-1: two),
// leading zero, parentheses for negatives, grouping), each flag a tristate: -1 yes, 0 no,
// -2 (or left out) the default. The number is value * scale between prefix and suffix.
Value formatNumeric(Interpreter& in, A& a, double scale, const char* prefix, const char* suffix) {
    // A Null value is a Type mismatch, and a Null in any flag is Invalid use of Null.
    if (a[0].isNull()) throw ScriptError(kErrTypeMismatch);
    RejectNullArgs(a, 1);
    auto arg = [&](size_t i, long fallback) { return a.size() > i && !a[i].isEmpty() ? ToLong(a[i]) : fallback; };
    long places = arg(1, -1);
    if (places == -1) places = 2;
    if (places < 0 || places > 255) throw ScriptError(kErrInvalidCall);
    // Leading zero and grouping are on unless 0 is given, and parentheses only for -1. Digits may
    // be 0 to 255, but at most 20 are printed.
    const bool leadingZero = arg(2, -2) != 0, parens = arg(3, -2) == -1, group = arg(4, -2) != 0;
    const double factor = std::pow(10.0, static_cast<double>(std::min(places, 20L)));
    // Rounding is half to even at the chosen digits: FormatNumber(0.125, 2) scales to 12.5, rounds
    // to 12 and prints 0.12.
    const double d = common::RoundHalfEven(ToDouble(a[0]) * scale * factor) / factor;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(std::min(places, 20L)), std::fabs(d));
    const std::string s = buf;
    const size_t dot = s.find('.');
    std::string whole = dot == std::string::npos ? s : s.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : s.substr(dot);
    if (group) whole = groupThousands(whole);
    // Without a leading zero, 0.50 becomes .50. A result with no fraction keeps its 0.
    if (!leadingZero && whole == "0" && !frac.empty()) whole.clear();
    // A negative value that rounds to all zeros, such as -0.004 with two digits, prints without a
    // sign.
    const bool negative = d < 0 && s.find_first_not_of("0.") != std::string::npos;
    const std::string body = std::string(prefix) + whole + frac + suffix;
    if (!negative) return in.str(body);
    return in.str(parens ? "(" + body + ")" : "-" + body);
}
Value formatNumber(Interpreter& in, A& a) { return formatNumeric(in, a, 1, "", ""); }
Value formatCurrency(Interpreter& in, A& a) { return formatNumeric(in, a, 1, "$", ""); }
Value formatPercent(Interpreter& in, A& a) { return formatNumeric(in, a, 100, "", "%"); }

}  // namespace

// Each entry gives the script name, the least and most argument counts, and the handler.
void AddStringBuiltins(std::vector<BuiltinDef>& out) {
    out.insert(out.end(), {
        {"len", 1, 1, len}, {"left", 2, 2, left}, {"right", 2, 2, right}, {"mid", 2, 3, mid},
        {"instr", 2, 4, instr}, {"instrrev", 2, 4, instrrev}, {"replace", 3, 6, replace},
        {"ucase", 1, 1, [](Interpreter& in, A& a) { return caseFn(in, a, true); }},
        {"lcase", 1, 1, [](Interpreter& in, A& a) { return caseFn(in, a, false); }},
        {"trim", 1, 1, [](Interpreter& in, A& a) { return trimFn(in, a, true, true); }},
        {"ltrim", 1, 1, [](Interpreter& in, A& a) { return trimFn(in, a, true, false); }},
        {"rtrim", 1, 1, [](Interpreter& in, A& a) { return trimFn(in, a, false, true); }},
        {"space", 1, 1, [](Interpreter& in, A& a) { return repeat(in, ToLong(a[0]), " "); }},
        {"string", 2, 2, stringFn}, {"strcomp", 2, 3, strcomp}, {"strreverse", 1, 1, strreverse},
        {"chr", 1, 1, chr}, {"chrw", 1, 1, chrw}, {"asc", 1, 1, asc}, {"ascw", 1, 1, ascw},
        {"hex", 1, 1, [](Interpreter& in, A& a) { return radix(in, a, true); }},
        {"oct", 1, 1, [](Interpreter& in, A& a) { return radix(in, a, false); }},
        {"formatnumber", 1, 5, formatNumber}, {"formatpercent", 1, 5, formatPercent},
        {"formatcurrency", 1, 5, formatCurrency}, {"escape", 1, 1, escape}, {"unescape", 1, 1, unescape},
    });
}

// Reads argument i as a compare mode: absent or 0 is binary (false) and 1 is text. Null raises
// Invalid use of Null, and any other number raises Invalid call.
bool TextCompareArg(std::vector<Value>& a, size_t i) {
    if (a.size() <= i) return false;
    if (a[i].isNull()) throw ScriptError(kErrInvalidNull);
    const long mode = ToLong(a[i]);
    if (mode < 0 || mode > 1) throw ScriptError(kErrInvalidCall);
    return mode != 0;
}

// Any Null from index `from` on raises Invalid use of Null.
void RejectNullArgs(const std::vector<Value>& a, size_t from) {
    for (size_t i = from; i < a.size(); ++i)
        if (a[i].isNull()) throw ScriptError(kErrInvalidNull);
}

// Converts the arguments from `from` on, one per minimum in least, into out, after checking that
// none is Null. A value below its minimum is an Invalid call, and arguments left out add nothing,
// so out may be shorter than least.
void CheckCounts(std::vector<Value>& a, size_t from, std::initializer_list<long> least, std::vector<long>& out) {
    const size_t end = std::min(a.size(), from + least.size());
    for (size_t i = from; i < end; ++i)
        if (a[i].isNull()) throw ScriptError(kErrInvalidNull);
    for (size_t i = from; i < end; ++i) out.push_back(ToLong(a[i]));
    auto low = least.begin();
    for (long n : out) {
        if (n < *low++) throw ScriptError(kErrInvalidCall);
    }
}

}  // namespace zindo::vbscript
