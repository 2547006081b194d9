// Type tests, arrays (Array, Split, Join, Filter, UBound), objects (CreateObject, GetRef),
// dynamic code (Eval, Execute), messages (MsgBox, InputBox), the Err object and the vb
// constants; and the table of all built-ins.
#include "vbscript/builtins.h"
#include "vbscript/class_object.h"
#include "vbscript/coerce.h"
#include "vbscript/lexer.h"
#include "vbscript/operators.h"
#include "vbscript/text_case.h"

#include <unordered_map>

namespace zindo::vbscript {

namespace {

using A = std::vector<Value>;

Value makeList(Interpreter& in, std::vector<Value> items) {
    // A one-dimensional array whose upper bound is size - 1, so an empty list has upper bound -1.
    auto arr = std::make_shared<Array>(std::vector<int32_t>{static_cast<int32_t>(items.size()) - 1}, false, in.meter());
    for (size_t i = 0; i < items.size(); ++i) arr->items()[i] = std::move(items[i]);
    return Value::array(arr);
}

Array& arrayArg(const Value& v) {
    // Anything but an array is a type mismatch (13).
    if (!v.isArray()) throw ScriptError(kErrTypeMismatch);
    return *v.array();
}

Value bound(A& a, bool upper) {
    Array& arr = arrayArg(a[0]);
    const long dim = a.size() > 1 ? ToLong(a[1]) : 1;
    // The dimension is 1-based and must not exceed the rank, or it is error 9. LBound is always 0.
    if (dim < 1 || dim > arr.rank()) throw ScriptError(kErrSubscript);
    return Value::lng(upper ? arr.upper(dim - 1) : 0);
}

Value split(Interpreter& in, A& a) {
    // A Null in any argument is error 94, before any conversion.
    RejectNullArgs(a);
    const std::string s = ToStr(a[0]);
    const std::string sep = a.size() > 1 ? ToStr(a[1]) : " ";
    std::vector<long> limits;
    // The count must be at least -1, where -1 means no limit.
    CheckCounts(a, 2, {-1}, limits);
    long limit = limits.empty() ? -1 : limits[0];
    const bool text = TextCompareArg(a, 3);
    std::vector<Value> parts;
    // An empty string gives an empty array, not one empty element.
    if (s.empty()) return makeList(in, {});
    size_t pos = 0;
    // An empty separator, or a count of 1, leaves the whole string as a single element.
    while (sep.size() && limit != 1) {
        const auto hit = FindText(s, sep, pos, text);
        if (!hit) break;
        parts.push_back(in.str(s.substr(pos, hit->at - pos)));
        // The search resumes at the match's end as FindText reports it.
        pos = hit->end;
        // Each cut lowers a positive count. With 3, two cuts are made and the rest of the string
        // becomes the third element.
        if (limit > 0) --limit;
    }
    parts.push_back(in.str(s.substr(pos)));
    return makeList(in, std::move(parts));
}

Value join(Interpreter& in, A& a) {
    Array& arr = arrayArg(a[0]);
    // The default separator is a single space.
    const std::string sep = a.size() > 1 ? ToStr(a[1]) : " ";
    std::string out;
    for (size_t i = 0; i < arr.size(); ++i) {
        if (i) out += sep;
        out += ToStr(arr.items()[i]);
        // The length is checked after each item, so an oversized result stops with out of string
        // space before the whole array is joined.
        if (out.size() > in.meter()->max_string_bytes) throw ScriptError(kErrOutOfString);
    }
    return in.str(std::move(out));
}

Value filter(Interpreter& in, A& a) {
    Array& arr = arrayArg(a[0]);
    const std::string match = ToStr(a[1]);
    // Include defaults to true. Compare is text only when it is exactly 1, and every other value
    // is binary.
    const bool include = a.size() < 3 || ToBool(a[2]);
    const bool text = a.size() > 3 && ToLong(a[3]) == 1;
    std::vector<Value> out;
    for (const Value& v : arr.items()) {
        const std::string s = ToStr(v);
        const bool found = FindText(s, match, 0, text).has_value();
        // Kept items are stored as strings, whatever their original subtype.
        if (found == include) out.push_back(in.str(s));
    }
    return makeList(in, std::move(out));
}

Value rgb(Interpreter&, A& a) {
    // A part past 255 counts as 255; a negative one is an invalid argument.
    auto c = [&](size_t i) {
        const long v = ToLong(a[i]);
        if (v < 0) throw ScriptError(kErrInvalidCall);
        return v > 255 ? 255L : v;
    };
    // Red is the low byte and blue the high one: RGB(255, 0, 0) is 255, and RGB(0, 0, 300) clamps
    // to 255 * 65536 = 16711680.
    return Value::lng(static_cast<int32_t>(c(0) + c(1) * 256 + c(2) * 65536));
}

Value msgBox(Interpreter& in, A& a) {
    // The prompt goes to onMessage when one is set. Otherwise the call does nothing but return 1.
    if (in.onMessage) in.onMessage(ToStr(a[0]));
    return Value::integer(1);  // vbOK: nobody is there to press another button
}

Value inputBox(Interpreter& in, A& a) {
    if (in.onMessage) in.onMessage(ToStr(a[0]));
    // Returns the third argument (the default) as a string, or an empty string when it is absent.
    return in.str(a.size() > 2 ? ToStr(a[2]) : std::string());
}

Value isDate(Interpreter&, A& a) {
    // True only for the Date subtype or a string that ParseDate accepts. Numbers are false.
    if (a[0].type() == VType::Date) return Value::boolean(true);
    double d;
    return Value::boolean(a[0].isString() && ParseDate(a[0].text(), d));
}

// Returns its argument unchanged.
Value konst(Value v) { return v; }
// A named number: Integer when it fits, else Long, as the literal would be.
template <int32_t N>
Value named(Interpreter&, A&) { return Value::number(N); }
// A named number that is a Long whatever its size (colours, MsgBox flags past 16 bits).
template <int32_t N>
Value namedLong(Interpreter&, A&) { return Value::lng(N); }

// Named numbers a script may use in place of literals: days of the week and the first week of
// a year (date functions), MsgBox buttons, icons and answers, colours, and VarType results.
void addNamedConstants(std::vector<BuiltinDef>& out) {
    // Appended after the rest of the miscellaneous entries, so they follow them in the table.
    out.insert(out.end(), {
        {"vbusesystemdayofweek", 0, 0, named<0>}, {"vbsunday", 0, 0, named<1>}, {"vbmonday", 0, 0, named<2>},
        {"vbtuesday", 0, 0, named<3>}, {"vbwednesday", 0, 0, named<4>}, {"vbthursday", 0, 0, named<5>},
        {"vbfriday", 0, 0, named<6>}, {"vbsaturday", 0, 0, named<7>},
        {"vbusesystem", 0, 0, named<0>}, {"vbfirstjan1", 0, 0, named<1>}, {"vbfirstfourdays", 0, 0, named<2>},
        {"vbfirstfullweek", 0, 0, named<3>},
        {"vbokcancel", 0, 0, named<1>}, {"vbabortretryignore", 0, 0, named<2>}, {"vbyesnocancel", 0, 0, named<3>},
        {"vbyesno", 0, 0, named<4>}, {"vbretrycancel", 0, 0, named<5>},
        {"vbcritical", 0, 0, named<16>}, {"vbquestion", 0, 0, named<32>}, {"vbexclamation", 0, 0, named<48>},
        {"vbinformation", 0, 0, named<64>},
        {"vbdefaultbutton1", 0, 0, named<0>}, {"vbdefaultbutton2", 0, 0, named<256>},
        {"vbdefaultbutton3", 0, 0, named<512>}, {"vbdefaultbutton4", 0, 0, named<768>},
        {"vbapplicationmodal", 0, 0, named<0>}, {"vbsystemmodal", 0, 0, named<4096>},
        {"vbcancel", 0, 0, named<2>}, {"vbabort", 0, 0, named<3>}, {"vbretry", 0, 0, named<4>},
        {"vbignore", 0, 0, named<5>}, {"vbyes", 0, 0, named<6>}, {"vbno", 0, 0, named<7>},
        {"vbmsgboxhelpbutton", 0, 0, namedLong<16384>}, {"vbmsgboxsetforeground", 0, 0, namedLong<65536>},
        {"vbmsgboxright", 0, 0, namedLong<524288>}, {"vbmsgboxrtlreading", 0, 0, namedLong<1048576>},
        {"vbblack", 0, 0, namedLong<0>}, {"vbred", 0, 0, namedLong<0xFF>}, {"vbgreen", 0, 0, namedLong<0xFF00>},
        {"vbyellow", 0, 0, namedLong<0xFFFF>}, {"vbblue", 0, 0, namedLong<0xFF0000>},
        {"vbmagenta", 0, 0, namedLong<0xFF00FF>}, {"vbcyan", 0, 0, namedLong<0xFFFF00>},
        {"vbwhite", 0, 0, namedLong<0xFFFFFF>},
        {"vbusedefault", 0, 0, named<-2>}, {"vbdatabasecompare", 0, 0, named<2>},
        {"vbgeneraldate", 0, 0, named<0>}, {"vblongdate", 0, 0, named<1>}, {"vbshortdate", 0, 0, named<2>},
        {"vblongtime", 0, 0, named<3>}, {"vbshorttime", 0, 0, named<4>},
        {"vbsingle", 0, 0, named<4>}, {"vbcurrency", 0, 0, named<6>}, {"vbdate", 0, 0, named<7>},
        {"vbobject", 0, 0, named<9>}, {"vberror", 0, 0, named<10>}, {"vbvariant", 0, 0, named<12>},
        {"vbdataobject", 0, 0, named<13>}, {"vbdecimal", 0, 0, named<14>}, {"vbbyte", 0, 0, named<17>},
    });
}

}  // namespace

void AddMiscBuiltins(std::vector<BuiltinDef>& out) {
    // Array accepts up to 1 << 20 arguments. Err wraps the interpreter's error object in a shared
    // pointer, and Execute and ExecuteGlobal differ only in the flag they pass.
    out.insert(out.end(), {
        {"isnumeric", 1, 1, [](Interpreter&, A& a) { return Value::boolean(IsNumericValue(a[0])); }},
        {"isempty", 1, 1, [](Interpreter&, A& a) { return Value::boolean(a[0].isEmpty()); }},
        {"isnull", 1, 1, [](Interpreter&, A& a) { return Value::boolean(a[0].isNull()); }},
        {"isobject", 1, 1, [](Interpreter&, A& a) { return Value::boolean(a[0].isObject()); }},
        {"isarray", 1, 1, [](Interpreter&, A& a) { return Value::boolean(a[0].isArray()); }},
        {"isdate", 1, 1, isDate},
        {"typename", 1, 1, [](Interpreter& in, A& a) { return in.str(TypeNameOf(a[0])); }},
        {"vartype", 1, 1, [](Interpreter&, A& a) { return Value::integer(VarTypeOf(a[0])); }},
        {"array", 0, 1 << 20, [](Interpreter& in, A& a) { return makeList(in, a); }},
        {"split", 1, 4, split}, {"join", 1, 2, join}, {"filter", 2, 4, filter},
        {"ubound", 1, 2, [](Interpreter&, A& a) { return bound(a, true); }},
        {"lbound", 1, 2, [](Interpreter&, A& a) { return bound(a, false); }},
        {"rgb", 3, 3, rgb}, {"msgbox", 1, 5, msgBox}, {"inputbox", 1, 7, inputBox},
        {"createobject", 1, 2, [](Interpreter& in, A& a) { return Value::object(in.createObject(ToStr(a[0]))); }},
        {"getref", 1, 1, [](Interpreter& in, A& a) { return in.getRef(ToStr(a[0])); }},
        {"eval", 1, 1, [](Interpreter& in, A& a) { return in.evaluate(ToStr(a[0])); }},
        {"execute", 1, 1, [](Interpreter& in, A& a) { in.execute(ToStr(a[0]), false); return Value(); }},
        {"executeglobal", 1, 1, [](Interpreter& in, A& a) { in.execute(ToStr(a[0]), true); return Value(); }},
        {"err", 0, 0, [](Interpreter& in, A&) { return Value::object(std::shared_ptr<Object>(in.errRef())); }},
        {"vbcrlf", 0, 0, [](Interpreter&, A&) { return konst(Value::str("\r\n")); }},
        {"vbnewline", 0, 0, [](Interpreter&, A&) { return konst(Value::str("\r\n")); }},
        {"vbcr", 0, 0, [](Interpreter&, A&) { return konst(Value::str("\r")); }},
        {"vblf", 0, 0, [](Interpreter&, A&) { return konst(Value::str("\n")); }},
        {"vbtab", 0, 0, [](Interpreter&, A&) { return konst(Value::str("\t")); }},
        {"vbformfeed", 0, 0, [](Interpreter&, A&) { return konst(Value::str("\f")); }},
        {"vbverticaltab", 0, 0, [](Interpreter&, A&) { return konst(Value::str("\v")); }},
        {"vbnullstring", 0, 0, [](Interpreter&, A&) { return konst(Value::str("")); }},
        {"vbnullchar", 0, 0, [](Interpreter&, A&) { return konst(Value::str(std::string(1, '\0'))); }},
        // The engine's name and the version of the Windows engine whose behaviour it follows.
        {"scriptengine", 0, 0, [](Interpreter& in, A&) { return in.str("VBScript"); }},
        {"scriptenginemajorversion", 0, 0, [](Interpreter&, A&) { return Value::lng(5); }},
        {"scriptengineminorversion", 0, 0, [](Interpreter&, A&) { return Value::lng(8); }},
        {"scriptenginebuildversion", 0, 0, [](Interpreter&, A&) { return Value::lng(16384); }},
        {"vbtrue", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(-1)); }},
        {"vbfalse", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(0)); }},
        {"vbbinarycompare", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(0)); }},
        {"vbtextcompare", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(1)); }},
        {"vbobjecterror", 0, 0, [](Interpreter&, A&) { return konst(Value::lng(-2147221504)); }},
        {"vbokonly", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(0)); }},
        {"vbok", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(1)); }},
        {"vbempty", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(0)); }},
        {"vbnull", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(1)); }},
        {"vbinteger", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(2)); }},
        {"vblong", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(3)); }},
        {"vbdouble", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(5)); }},
        {"vbstring", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(8)); }},
        {"vbboolean", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(11)); }},
        {"vbarray", 0, 0, [](Interpreter&, A&) { return konst(Value::integer(8192)); }},
    });
    // The named constants are added last, after every other entry of the table.
    addNamedConstants(out);
}

const std::vector<BuiltinDef>& Builtins() {
    // Built once, on first use, in the order string, math, date, misc. The positions that
    // builtinIndex returns depend on this order.
    static const std::vector<BuiltinDef> table = [] {
        std::vector<BuiltinDef> all;
        AddStringBuiltins(all);
        AddMathBuiltins(all);
        AddDateBuiltins(all);
        AddMiscBuiltins(all);
        return all;
    }();
    return table;
}

int Interpreter::builtinIndex(const std::string& name) const {
    // Maps each name to its position, built once from the table. emplace keeps the first entry, so
    // a repeated name resolves to its earlier position.
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> m;
        for (size_t i = 0; i < Builtins().size(); ++i) m.emplace(Builtins()[i].name, static_cast<int>(i));
        return m;
    }();
    const auto it = index.find(name);
    // The name is looked up exactly as given, against the lower-case names of the table, and -1
    // means no such built-in.
    return it == index.end() ? -1 : it->second;
}

}  // namespace zindo::vbscript
