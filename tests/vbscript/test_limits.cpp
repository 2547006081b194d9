// Hostile scripts end with a clear error and the line, never a crash or a hang.
#include <gtest/gtest.h>

#include <string>

#include "common/clock.h"
#include "vbscript/engine.h"

using namespace zindo;
using namespace zindo::vbscript;

namespace {

// Moves the manual clock forward whenever the script calls it.
class Ticker : public Object {
public:
    // Holds a reference to the fixture's clock, so it must not outlive it; any member name the
    // script calls moves that clock 100 ms.
    explicit Ticker(common::ManualClock& c) : clock(c) {}
    std::string typeName() const override { return "Ticker"; }
    Value invoke(std::string_view, CallKind, std::vector<Value>&) override {
        clock.advance(100);
        return Value();
    }
    common::ManualClock& clock;
};

// The manual clock moves only when advanced, so a time limit can trip only where a Ticker or
// Waiter advances it.
struct LimitsTest : ::testing::Test {
    common::ManualClock clock;
    Engine engine{clock};
};

TEST_F(LimitsTest, EndlessLoopStopsAtTheStepLimit) {
    // With no way out of the Do loop, the 100000 step cap is what ends the load, which then
    // returns a timeout naming a line.
    engine.limits().steps = 100000;
    const auto err = engine.load("Dim i\nDo\n  i = i + 1\nLoop");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, kErrTimeout);
    EXPECT_GT(err->line, 0);
}

TEST_F(LimitsTest, EndlessLoopStopsAtTheTimeLimitAndOnErrorCannotCatchIt) {
    // Each Tick.Go adds 100 ms, so the limit is passed after about ten turns; On Error Resume Next
    // is in force, yet the timeout still comes back from load.
    engine.limits().time_ms = 1000;
    engine.addObject("Tick", std::make_shared<Ticker>(clock));
    const auto err = engine.load("On Error Resume Next\nDo : Tick.Go : Loop");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, kErrTimeout);
}

// Without a host's own setting a run gets the one set of script limits: 5 s of clock time.
TEST_F(LimitsTest, ALoadMayRunFiveSecondsByDefault) {
    engine.addObject("Tick", std::make_shared<Ticker>(clock));
    // Traced: 49 ticks are 4900 ms, under the 5000 ms default, so no error; 51 ticks are 5100 ms,
    // over it, so kErrTimeout; 50 is left out as the exact edge.
    for (const auto& [ticks, stopped] : {std::pair{49, false}, std::pair{51, true}}) {
        // Each tick is 100 ms; the loop after them runs into the next check of the clock.
        const auto err = engine.load("For i = 1 To " + std::to_string(ticks) + " : Tick.Go : Next\nFor j = 1 To 5000 : Next");
        EXPECT_EQ(err.has_value(), stopped) << ticks;
        if (err) EXPECT_EQ(err->number, kErrTimeout);
    }
}

TEST_F(LimitsTest, EndlessRecursionIsOutOfStackSpace) {
    const auto err = engine.load("Sub R(n)\n  R n + 1\nEnd Sub\nR 0");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 28);
    EXPECT_EQ(err->line, 2);
}

TEST_F(LimitsTest, EndlessAllocationIsOutOfMemory) {
    // 8u << 20 is 8388608 bytes; both a dictionary filling with 1000-character strings and an
    // array grown 1000 elements at a time by ReDim Preserve are expected to end with error 7.
    engine.limits().memory_bytes = 8u << 20;
    const auto err = engine.load("Set d = CreateObject(\"Scripting.Dictionary\")\ni = 0\nDo\n  i = i + 1\n  d.Add i, Space(1000)\nLoop");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 7);
    const auto err2 = engine.load("Dim a()\ni = 0\nDo\n  i = i + 1000\n  ReDim Preserve a(i)\nLoop");
    ASSERT_TRUE(err2);
    EXPECT_EQ(err2->number, 7);
}

TEST_F(LimitsTest, DoubledStringRunsOutOfStringSpace) {
    const auto err = engine.load("s = \"x\"\nDo\n  s = s & s\nLoop");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 14);
    EXPECT_EQ(err->line, 3);
}

TEST_F(LimitsTest, BinaryAndDeeplyNestedInputIsASyntaxError) {
    // The length 10 is given so the string keeps its embedded NUL bytes instead of stopping at the
    // first one.
    const std::string binary("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
    ASSERT_TRUE(engine.load(binary));
    // 5000 nested brackets are expected to give error 28, not a crash.
    const auto deep = engine.load("x = " + std::string(5000, '(') + "1" + std::string(5000, ')'));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->number, 28);
}

TEST_F(LimitsTest, LongOperatorChainsRunAndOneLineIfChainsAreRefusedBeforeRunning) {
    std::string chain = "x = 1";
    // 100000 additions on one line must load and evaluate to 100001, while 100000 one-line Ifs
    // nested in each other must be refused with error 28.
    for (int i = 0; i < 100000; ++i) chain += " + 1";
    const auto err = engine.load(chain + "\nFunction Result : Result = x : End Function");
    ASSERT_FALSE(err) << err->message();
    EXPECT_EQ(engine.call("Result").value.intValue(), 100001);
    std::string ifs;
    for (int i = 0; i < 100000; ++i) ifs += "If 1 Then ";
    const auto err2 = engine.load(ifs + "x = 1");
    ASSERT_TRUE(err2);
    EXPECT_EQ(err2->number, 28);
}

// Nesting of every kind, with the count of nested calls lifted: the native stack budget still
// ends each one with Out of stack space (in the sanitizer's build too, where frames are larger).
TEST_F(LimitsTest, DeepNestingOfAnyKindEndsInOutOfStackSpaceBeforeTheStackRunsOut) {
    // Lifted so the count of nested calls never stops a case first and the native stack budget is
    // what ends it.
    engine.limits().max_call_depth = 1'000'000;
    std::string deepIfs;
    // Each level of recursion in that case sits inside 40 nested If blocks.
    for (int i = 0; i < 40; ++i) deepIfs += "If n >= 0 Then\n";
    deepIfs += "R n + 1\n";
    for (int i = 0; i < 40; ++i) deepIfs += "End If\n";
    const struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"recursion", "Sub R(n)\n  R n + 1\nEnd Sub\nR 0"},
        {"recursion in nested blocks", "Sub R(n)\n" + deepIfs + "End Sub\nR 0"},
        {"recursion in a deep expression", "Function F(n)\n  F = " + std::string(60, '(') + "F(n + 1)" + std::string(60, ')') + " + 1\nEnd Function\nx = F(0)"},
        {"a method of a class", "Class C\n  Function M(n) : M = M(n + 1) : End Function\nEnd Class\nSet o = New C : x = o.M(0)"},
        {"Execute", "c = \"Execute c\" : Execute c"},
        {"ExecuteGlobal", "c = \"ExecuteGlobal c\" : ExecuteGlobal c"},
        {"Eval", "c = \"Eval(c)\" : x = Eval(c)"},
        {"Eval in a function", "Function F(n) : F = Eval(\"F(n + 1)\") : End Function\nx = F(0)"},
    };
    // Each case gets a fresh engine on the shared clock, with its limits set again, so nothing
    // from one case carries into the next; steps is set to 0 so the step limit does not end a case
    // before the stack budget does.
    for (const auto& c : cases) {
        Engine fresh{clock};
        fresh.limits().max_call_depth = 1'000'000;
        fresh.limits().steps = 0;
        const auto err = fresh.load(c.script);
        ASSERT_TRUE(err) << c.name;
        EXPECT_EQ(err->number, 28) << c.name << ": " << err->message();
        // The script can catch it and go on.
        const auto caught = fresh.load("On Error Resume Next\n" + c.script + "\nn = Err.Number\nOn Error GoTo 0\nIf n <> 28 Then Err.Raise 5");
        EXPECT_FALSE(caught) << c.name << ": " << caught->message();
    }
}

// A host object's call that waits: the clock moves 20 s during the call (the limit is 10 s).
class Waiter : public Object {
public:
    // Holds references to the clock and to the engine it pauses, so it must be added to that same
    // engine.
    Waiter(common::ManualClock& c, Engine& e) : clock(c), engine(e) {}
    std::string typeName() const override { return "Waiter"; }
    Value invoke(std::string_view name, CallKind, std::vector<Value>& args) override {
        // With no argument a call waits 20000 ms, twice the 10 s limit these cases use.
        const int64_t ms = args.empty() ? 20000 : args[0].intValue();
        if (name == "paused") {
            engine.pauseLimits(true);
            clock.advance(ms);
            engine.pauseLimits(false);
        } else if (name == "nestedpaused") {
            // Two pauses then one resume leave one pause open, so the advance still happens while
            // paused.
            engine.pauseLimits(true);
            engine.pauseLimits(true);
            engine.pauseLimits(false);
            clock.advance(ms);
            engine.pauseLimits(false);
        } else if (name == "unmatchedresume") {
            // A resume with no pause before it, then an advance that counts.
            engine.pauseLimits(false);
            clock.advance(ms);
        } else {
            // Any other name, such as Unpaused, advances the clock with the limit counting.
            clock.advance(ms);
        }
        return Value();
    }
    common::ManualClock& clock;
    Engine& engine;
};

TEST_F(LimitsTest, TimeAHostCallWaitsWhilePausedDoesNotCountAgainstTheTimeLimit) {
    const struct {
        const char* calls;
        bool stopped;
    } cases[] = {
        {"Wait.Paused", false},
        {"Wait.Unpaused", true},
        {"Wait.NestedPaused", false},              // the inner resume does not end the pause
        {"Wait.UnmatchedResume", true},            // a resume without its pause changes nothing
        {"Wait.Paused : Wait.Unpaused 11000", true},  // the script's own time still counts
        {"Wait.Paused : Wait.Unpaused 9000", false},
    };
    // The shared clock keeps moving from case to case, so each engine's limit has to be measured
    // from the start of its own run.
    for (const auto& c : cases) {
        Engine fresh{clock};
        fresh.limits().time_ms = 10000;
        fresh.addObject("Wait", std::make_shared<Waiter>(clock, fresh));
        // The loop after the calls runs on into another check of the clock; traced: Paused then
        // Unpaused 11000 counts 11000 ms, over 10000, so it stops, while 9000 stays under.
        ASSERT_FALSE(fresh.load(std::string("Sub Run\n  ") + c.calls + "\n  For i = 1 To 5000 : Next\nEnd Sub"));
        const CallResult r = fresh.call("Run");
        EXPECT_EQ(!r.ok() && r.error->number == kErrTimeout, c.stopped) << c.calls;
        // The next call has its own time, whatever the last one did.
        EXPECT_TRUE(fresh.call("Run").ok() || c.stopped) << c.calls;
    }
}

TEST_F(LimitsTest, ByRefArrayElementSurvivesTheCalleeResizingTheArray) {
    // ReDim Preserve grows a to 100001 elements inside the call, yet x = 5 must still land in
    // a(1), so Got returns 5.
    ASSERT_FALSE(engine.load("Dim a()\nReDim a(2)\nSub Grow(x)\n  ReDim Preserve a(100000)\n  x = 5\nEnd Sub\nGrow a(1)\n"
                             "Function Got : Got = a(1) : End Function"));
    const CallResult r = engine.call("Got");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value.intValue(), 5);
}

TEST_F(LimitsTest, LongChainsOfObjectsAreFreedWithoutDeepRecursion) {
    // 100000 links alternate Node objects and dictionaries that hold the previous head both
    // directly and inside an array; dropping the last references must free the whole chain without
    // an error.
    const auto err = engine.load(
        "Class Node : Public NextNode : End Class\n"
        "Dim head, n, i\n"
        "For i = 1 To 100000\n"
        "  Set n = New Node : If i > 1 Then Set n.NextNode = head\n"
        "  Set head = n\n"
        "  Set n = CreateObject(\"Scripting.Dictionary\") : n.Add \"next\", head : n.Add \"list\", Array(head)\n"
        "  Set head = n\n"
        "Next\n"
        "Set n = Nothing : Set head = Nothing");
    EXPECT_FALSE(err) << err->message();
}

TEST_F(LimitsTest, TenMegabyteScriptLoads) {
    std::string text;
    while (text.size() < (10u << 20)) text += "x = x + 1 ' a line of a large script\n";
    // Both limits are set to 0, and the test expects the whole script to load and run with no
    // error.
    engine.limits().steps = 0;
    engine.limits().time_ms = 0;
    EXPECT_FALSE(engine.load(text));
}

}  // namespace
