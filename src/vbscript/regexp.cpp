/*
 * Provides the RegExp script object on top of PCRE2. Pattern, IgnoreCase, Global and Multiline are
 * stored as properties, the pattern is compiled lazily on the first Test, Execute or Replace, and
 * assigning any of the four properties throws the compiled code away. forEachMatch drives all
 * three methods: it turns each PCRE2 match into MatchData, with a UTF-16 FirstIndex and Empty for
 * groups that did not take part. Execute wraps each match in a Match inside a ValueList, and
 * Replace copies the unmatched stretches while expanding the replacement for each match. Strings
 * made here are charged to the shared MemoryMeter.
 */
#include "vbscript/regexp.h"

// The 8-bit PCRE2 API must be selected before pcre2.h is included, so patterns and subjects are
// passed as byte strings.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vbscript/coerce.h"
#include "vbscript/error.h"
#include "vbscript/text_units.h"

namespace zindo::vbscript {

namespace {

using Args = std::vector<Value>;

// A group that took no part in a match is Empty, not "".
struct MatchData {
    std::string value;
    int32_t firstIndex = 0;  // in UTF-16 units, as scripts count
    // The start of the match in bytes, which replace uses to splice the output.
    size_t byteOffset = 0;
    // One entry per capture group of the pattern, in order.
    std::vector<Value> groups;
};

// The text of an argument as an automation call converts it: a Boolean is "-1" or "0".
std::string argText(const Value& v) {
    // Any other type is converted with ToStr.
    if (v.type() == VType::Boolean) return v.intValue() ? "-1" : "0";
    return ToStr(v);
}

// Needs exactly one argument, taken as a 0-based index below count. For example, with count 3 an
// index of 3 or -1 is an invalid call.
Value indexArg(Args& args, size_t count) {
    if (args.size() != 1) throw ScriptError(kErrWrongArgs);
    const int32_t i = ToLong(args[0]);
    if (i < 0 || static_cast<size_t>(i) >= count) throw ScriptError(kErrInvalidCall);
    return Value::lng(i);
}

// The matches of Execute and the groups of one match: Count, Item(i) (the default member) and
// For Each.
class ValueList : public Object {
public:
    ValueList(const char* typeName, std::vector<Value> items) : typeName_(typeName), items_(std::move(items)) {}
    std::string typeName() const override { return typeName_; }
    bool hasDefault() const override { return true; }
    // Only reads are allowed. An empty name is the default member, so "ms(0)" means "ms.Item(0)".
    Value invoke(std::string_view name, CallKind kind, Args& args) override {
        if (kind != CallKind::Get) throw ScriptError(kErrNoProperty);
        if (name == "count") return Value::lng(static_cast<int32_t>(items_.size()));
        if (name.empty() || name == "item") return items_[indexArg(args, items_.size()).intValue()];
        throw ScriptError(kErrNoProperty);
    }
    // Hands out a copy of the items for For Each.
    std::vector<Value> enumerate() override { return items_; }

private:
    const char* typeName_;
    std::vector<Value> items_;
};

class Match : public Object {
public:
    Match(MatchData data, std::shared_ptr<MemoryMeter> meter) : data_(std::move(data)), meter_(std::move(meter)) {}
    std::string typeName() const override { return "IMatch2"; }
    bool hasDefault() const override { return true; }
    Value invoke(std::string_view name, CallKind kind, Args& args) override {
        if (kind != CallKind::Get) throw ScriptError(kErrNoProperty);
        if (name == "submatches") {
            // "m.SubMatches(0)": arguments go to the collection's default member.
            auto groups = std::make_shared<ValueList>("ISubMatches", data_.groups);
            // Each read builds a new collection. With arguments the collection's default member
            // answers at once.
            return args.empty() ? Value::object(groups) : groups->invoke("", kind, args);
        }
        if (!args.empty()) throw ScriptError(kErrWrongArgs);
        if (name.empty() || name == "value") return Value::str(data_.value, meter_);
        if (name == "firstindex") return Value::lng(data_.firstIndex);
        // Length counts UTF-16 units through TextUnits, not bytes, so it agrees with FirstIndex.
        if (name == "length") return Value::lng(static_cast<int32_t>(TextUnits(data_.value)));
        throw ScriptError(kErrNoProperty);
    }

private:
    MatchData data_;
    std::shared_ptr<MemoryMeter> meter_;
};

struct CodeFree {
    // Deleters that let unique_ptr release PCRE2 objects.
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct DataFree {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

class RegExp : public Object {
public:
    explicit RegExp(std::shared_ptr<MemoryMeter> meter) : meter_(std::move(meter)) {}
    std::string typeName() const override { return "IRegExp2"; }

    Value invoke(std::string_view name, CallKind kind, Args& args) override {
        // Each property goes through property(). Assigning one stores the new value and discards
        // the compiled pattern.
        if (name == "pattern") return property(kind, args, [&](const Value& v) { pattern_ = ToStr(v); }, Value::str(pattern_, meter_));
        if (name == "ignorecase") return property(kind, args, [&](const Value& v) { ignoreCase_ = ToBool(v); }, Value::boolean(ignoreCase_));
        if (name == "global") return property(kind, args, [&](const Value& v) { global_ = ToBool(v); }, Value::boolean(global_));
        if (name == "multiline") return property(kind, args, [&](const Value& v) { multiline_ = ToBool(v); }, Value::boolean(multiline_));
        // Test, Execute and Replace answer only Get calls.
        if (kind != CallKind::Get) throw ScriptError(kErrNoProperty);
        if (name == "test") {
            if (args.size() != 1) throw ScriptError(kErrWrongArgs);
            const std::string subject = argText(args[0]);
            bool found = false;
            // Returning false stops at the first match.
            forEachMatch(subject, [&](const MatchData&) { found = true; return false; });
            return Value::boolean(found);
        }
        if (name == "execute") {
            if (args.size() != 1) throw ScriptError(kErrWrongArgs);
            std::vector<Value> items;
            forEachMatch(argText(args[0]), [&](const MatchData& m) {
                items.push_back(Value::object(std::make_shared<Match>(m, meter_)));
                // Returning global_ collects only the first match unless Global is True.
                return global_;
            });
            return Value::object(std::make_shared<ValueList>("IMatchCollection2", std::move(items)));
        }
        if (name == "replace") {
            if (args.size() != 2) throw ScriptError(kErrWrongArgs);
            // Replace takes the subject and the replacement text.
            return Value::str(replace(argText(args[0]), argText(args[1])), meter_);
        }
        throw ScriptError(kErrNoProperty);
    }

private:
    template <typename Set>
    Value property(CallKind kind, Args& args, Set set, Value current) {
        if (kind == CallKind::Get) {
            if (!args.empty()) throw ScriptError(kErrWrongArgs);
            return current;
        }
        if (kind == CallKind::Set || args.size() != 1) throw ScriptError(kErrWrongArgs);
        set(args.back());
        code_.reset();
        return Value();
    }

    pcre2_code* compiled() {
        if (code_) return code_.get();
        // By default "$" matches only at the very end of the subject. Multiline drops that option
        // and lets "^" and "$" match at line breaks.
        uint32_t options = PCRE2_DOLLAR_ENDONLY;
        if (ignoreCase_) options |= PCRE2_CASELESS;
        if (multiline_) options = (options & ~PCRE2_DOLLAR_ENDONLY) | PCRE2_MULTILINE;
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(), options,
                                         &error, &offset, nullptr);
        // A pattern the engine cannot read is error 5017, "Syntax error in regular expression".
        if (!code) throw ScriptError(5017, "Syntax error in regular expression");
        // The match data is sized from the pattern, so it has room for every group counted in
        // groups_.
        code_.reset(code);
        data_.reset(pcre2_match_data_create_from_pattern(code, nullptr));
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups_);
        return code;
    }

    // Calls each(match) for the matches from the start of subject on, one after another, until
    // it returns false. An empty match moves the next search on by one character.
    template <typename Each>
    void forEachMatch(const std::string& subject, Each each) {
        // Compiling may throw error 5017, so any method can fail on a bad pattern.
        pcre2_code* code = compiled();
        pcre2_match_data* data = data_.get();
        size_t from = 0;
        // "<=" lets a pattern that can match empty match once at the end of the subject.
        while (from <= subject.size()) {
            const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0, data, nullptr);
            // A match that hits a PCRE2 resource limit raises the out-of-stack error rather than
            // being taken as no match.
            if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
                throw ScriptError(kErrOutOfStack);
            // Any other negative code, including no match, ends the search.
            if (rc < 0) return;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
            MatchData m;
            m.value = subject.substr(ov[0], ov[1] - ov[0]);
            m.firstIndex = static_cast<int32_t>(UnitOfByteOffset(subject, ov[0]));
            m.byteOffset = ov[0];
            for (uint32_t g = 1; g <= groups_; ++g) {
                // rc is one more than the highest group that was set, so groups at or above rc,
                // and unset groups, become Empty.
                if (static_cast<int>(g) < rc && ov[2 * g] != PCRE2_UNSET)
                    m.groups.push_back(Value::str(subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]), meter_));
                else
                    m.groups.push_back(Value());
            }
            // An empty match moves from on by the byte length of one UTF-16 unit. At the end of
            // the subject that length is 0, so max makes it 1, from passes subject.size() and the
            // loop ends.
            if (!each(m)) return;
            // After an empty match the next search starts a character later.
            from = ov[1] > ov[0] ? ov[1]
                                 : ov[1] + std::max<size_t>(1, ByteOffsetOfUnit(std::string_view(subject).substr(ov[1]), 1));
        }
    }

    // copied is the byte position up to which subject has been copied. Each match appends the gap
    // before it and then the expanded text. The unmatched tail is added at the end.
    std::string replace(const std::string& subject, const std::string& with) {
        std::string out;
        size_t copied = 0;
        forEachMatch(subject, [&](const MatchData& m) {
            const size_t start = m.byteOffset, end = start + m.value.size();
            out.append(subject, copied, start - copied);
            expand(with, m, subject, start, end, out);
            copied = end;
            // The length is checked after each match, so a runaway replacement stops once it
            // passes max_string_bytes.
            if (meter_ && out.size() > meter_->max_string_bytes) throw ScriptError(kErrOutOfString);
            return global_;
        });
        out.append(subject, copied, std::string::npos);
        return out;
    }

    // The replacement text with $n (1..99, two digits when that group exists), $&, $`, $' and $$.
    static void expand(const std::string& with, const MatchData& m, const std::string& subject, size_t start,
                       size_t end, std::string& out) {
        // A "$" at the end of the text, or followed by anything unrecognized, is copied as it is.
        for (size_t i = 0; i < with.size(); ++i) {
            const char c = with[i];
            if (c != '$' || i + 1 >= with.size()) {
                out += c;
                continue;
            }
            const char n = with[i + 1];
            if (n == '$') { out += '$'; ++i; continue; }
            if (n == '&') { out += m.value; ++i; continue; }
            if (n == '`') { out.append(subject, 0, start); ++i; continue; }
            if (n == '\'') { out.append(subject, end, std::string::npos); ++i; continue; }
            // Two digits are used only when that group exists. With 5 groups "$12" is group 1
            // followed by "2", and with 12 groups it is group 12. "$0" names no group and stays
            // literal.
            if (n >= '0' && n <= '9') {
                size_t group = static_cast<size_t>(n - '0'), used = 1;
                if (i + 2 < with.size() && with[i + 2] >= '0' && with[i + 2] <= '9') {
                    const size_t two = group * 10 + static_cast<size_t>(with[i + 2] - '0');
                    if (two >= 1 && two <= m.groups.size()) { group = two; used = 2; }
                }
                if (group >= 1 && group <= m.groups.size()) {
                    const Value& g = m.groups[group - 1];
                    // A group that did not take part (Empty) adds nothing.
                    if (g.isString()) out += g.text();
                    i += used;
                    continue;
                }
            }
            out += c;
        }
    }

    std::string pattern_;
    bool ignoreCase_ = false, global_ = false, multiline_ = false;
    // Empty until compiled() runs, and reset whenever a property is assigned.
    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_data, DataFree> data_;
    uint32_t groups_ = 0;  // capture groups of the compiled pattern
    std::shared_ptr<MemoryMeter> meter_;
};

}  // namespace

// The only function outside the anonymous namespace, so scripts obtain RegExp objects only through
// it.
std::shared_ptr<Object> MakeRegExp(std::shared_ptr<MemoryMeter> meter) { return std::make_shared<RegExp>(std::move(meter)); }

}  // namespace zindo::vbscript
