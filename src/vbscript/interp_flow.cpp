// Control flow: If, Select Case, For, For Each, Do/While loops and With.
#include "vbscript/coerce.h"
#include "vbscript/interpreter.h"

#include <cmath>

namespace zindo::vbscript {

namespace {

// Conditions: Null counts as False, as If does.
bool truth(const Value& v) { return !v.isNull() && ToBool(v); }

// A For bound or step given as text counts as the number it spells ("1" To "3").
Value forNumber(Value v) {
    if (v.isString()) return Value::dbl(ToDouble(v));
    return v;
}

}  // namespace

// Tries each condition in order and runs the block of the first true one. A block beyond the last
// condition is the Else.
Interpreter::Flow Interpreter::execIf(Stmt& s, Frame& f) {
    for (size_t i = 0; i < s.conds.size(); ++i) {
        if (truth(eval(*s.conds[i], f))) return exec(s.blocks[i], f);
    }
    if (s.blocks.size() > s.conds.size()) return exec(s.blocks.back(), f);
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execSelect(Stmt& s, Frame& f) {
    // The subject is evaluated once and compared against every case item in turn.
    const Value subject = eval(*s.a, f);
    const bool subjectLiteral = s.a->numericLiteral;
    // A number written in the script meets text that spells no number ("Select Case 3" against
    // Case "test"): no match, where the same comparison in an expression is a type mismatch.
    auto Compare = [](const Value& a, const Value& b, bool al, bool bl) {
        const Value& text = a.isString() ? a : b;
        const bool otherLiteral = a.isString() ? bl : al;
        if (a.isString() != b.isString() && otherLiteral && !IsNumericValue(text)) return 1;
        return zindo::vbscript::Compare(a, b, al, bl);
    };
    // Clauses are tried in order, and only the first that matches runs. Within a clause the items
    // stop at the first hit, and Case Else matches at once.
    for (CaseClause& c : s.cases) {
        bool hit = c.isElse;
        for (size_t i = 0; i < c.items.size() && !hit; ++i) {
            CaseItem& item = c.items[i];
            const Value a = eval(*item.a, f);
            const bool lit = item.a->numericLiteral;
            if (item.kind == CaseItem::Equal) {
                hit = Compare(subject, a, subjectLiteral, lit) == 0;
            } else if (item.kind == CaseItem::Is) {
                // Case Is < 5 applies the operator with the subject on the left, and the truth of
                // the result decides the match.
                hit = truth(Binary(item.op, subject, a, meter_, subjectLiteral, lit));
            } else {
                const Value b = eval(*item.b, f);
                // A range a To b matches when the subject is at least a and at most b; a
                // comparison result of 2 counts as no match. Case 1 To 5 with subject 3 compares
                // positive, then negative, and matches; subject 7 compares positive twice and does
                // not.
                const int lo = Compare(subject, a, subjectLiteral, lit), hi = Compare(subject, b, subjectLiteral, item.b->numericLiteral);
                hit = lo != 2 && hi != 2 && lo >= 0 && hi <= 0;
            }
        }
        if (hit) return exec(c.body, f);
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execFor(Stmt& s, Frame& f) {
    // The bounds and the step are evaluated once, before the first pass. The loop variable is
    // re-read on every pass, so the body can move it.
    const Value from = forNumber(eval(*s.b, f));
    const Value to = forNumber(eval(*s.c, f));
    const Value stepValue = s.d ? forNumber(eval(*s.d, f)) : Value::integer(1);
    const double end = ToDouble(to), inc = ToDouble(stepValue);
    assign(*s.a, from, false, f);
    for (;;) {
        Value* var = variable(*s.a, f);
        if (!var) throw ScriptError(kErrForNotInit);
        const double cur = ToDouble(*var);
        // With a non-negative step the loop ends once the variable passes the end going up;
        // otherwise going down. For i = 1 To 3 runs 1, 2 and 3 and stops at 4. For i = 3 To 1 Step
        // -1 runs 3, 2 and 1 and stops at 0.
        if (inc >= 0 ? cur > end : cur < end) break;
        // A step is counted on each pass, so a loop that never reaches its end, such as one with a
        // step of 0, is cut off by the step limit.
        step();
        const Flow flow = exec(s.blocks[0], f);
        // Exit For ends only this loop; Exit Do, Exit Sub and the like pass on up.
        if (flow == Flow::ExitFor) break;
        if (flow != Flow::Normal) return flow;
        var = variable(*s.a, f);
        *var = Binary(BinOp::Add, *var, stepValue, meter_);
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execForEach(Stmt& s, Frame& f) {
    // The items are copied once before the first pass: an array's elements, or an object's
    // enumerate() result such as a dictionary's keys. Changing the source during the loop does not
    // change what is visited.
    const Value source = eval(*s.b, f);
    std::vector<Value> items;
    if (source.isArray()) items = source.array()->items();
    else if (source.isObject() && source.object()) items = source.object()->enumerate();
    else throw ScriptError(source.isObject() ? kErrObjectRequired : kErrNotEnumerable);
    for (Value& item : items) {
        // Object items are assigned as with Set, all others as with Let.
        assign(*s.a, item, item.isObject(), f);
        step();
        const Flow flow = exec(s.blocks[0], f);
        if (flow == Flow::ExitFor) return Flow::Normal;
        if (flow != Flow::Normal) return flow;
    }
    // Running out of items leaves the loop variable Empty; Exit For keeps the last item.
    assign(*s.a, Value(), false, f);
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execDo(Stmt& s, Frame& f) {
    // While...Wend runs as a Do While that tests first.
    const LoopKind kind = s.kind == SK::While ? LoopKind::PreWhile : s.loop;
    for (;;) {
        if (kind == LoopKind::PreWhile && !truth(eval(*s.a, f))) break;
        if (kind == LoopKind::PreUntil && truth(eval(*s.a, f))) break;
        step();
        const Flow flow = exec(s.blocks[0], f);
        // Exit Do ends only a Do loop; inside While...Wend it passes on to an enclosing loop.
        if (flow == Flow::ExitDo && s.kind == SK::Do) break;
        if (flow != Flow::Normal) return flow;
        // The post-test kinds run the body at least once.
        if (kind == LoopKind::PostWhile && !truth(eval(*s.a, f))) break;
        if (kind == LoopKind::PostUntil && truth(eval(*s.a, f))) break;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execWith(Stmt& s, Frame& f) {
    // The With object is evaluated once and kept on the frame's stack for member calls with no
    // target. It is popped on every way out, exceptions included, so nested With blocks see the
    // innermost one.
    f.with.push_back(eval(*s.a, f));
    Flow flow;
    try {
        flow = exec(s.blocks[0], f);
    } catch (...) {
        f.with.pop_back();
        throw;
    }
    f.with.pop_back();
    return flow;
}

}  // namespace zindo::vbscript
