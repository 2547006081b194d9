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
    explicit Ticker(common::ManualClock& c) : clock(c) {}
    std::string typeName() const override { return "Ticker"; }
    Value invoke(std::string_view, CallKind, std::vector<Value>&) override {
        clock.advance(100);
        return Value();
    }
    common::ManualClock& clock;
};

struct LimitsTest : ::testing::Test {
    common::ManualClock clock;
    Engine engine{clock};
};

TEST_F(LimitsTest, EndlessLoopStopsAtTheStepLimit) {
    engine.limits().steps = 100000;
    const auto err = engine.load("Dim i\nDo\n  i = i + 1\nLoop");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, kErrTimeout);
    EXPECT_GT(err->line, 0);
}

TEST_F(LimitsTest, EndlessLoopStopsAtTheTimeLimitAndOnErrorCannotCatchIt) {
    engine.limits().time_ms = 1000;
    engine.addObject("Tick", std::make_shared<Ticker>(clock));
    const auto err = engine.load("On Error Resume Next\nDo : Tick.Go : Loop");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, kErrTimeout);
}

TEST_F(LimitsTest, EndlessRecursionIsOutOfStackSpace) {
    const auto err = engine.load("Sub R(n)\n  R n + 1\nEnd Sub\nR 0");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 28);
    EXPECT_EQ(err->line, 2);
}

TEST_F(LimitsTest, EndlessAllocationIsOutOfMemory) {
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
    const std::string binary("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
    ASSERT_TRUE(engine.load(binary));
    const auto deep = engine.load("x = " + std::string(5000, '(') + "1" + std::string(5000, ')'));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->number, 28);
}

TEST_F(LimitsTest, TenMegabyteScriptLoads) {
    std::string text;
    while (text.size() < (10u << 20)) text += "x = x + 1 ' a line of a large script\n";
    engine.limits().steps = 0;
    engine.limits().time_ms = 0;
    EXPECT_FALSE(engine.load(text));
}

}  // namespace
