// The embedding API: load, call by name with arguments, host objects, errors with positions.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "vbscript/coerce.h"
#include "vbscript/engine.h"

using namespace zindo;
using namespace zindo::vbscript;

namespace {

// A host object recording what the script tells it.
class RecordingApp : public Object {
public:
    std::string typeName() const override { return "App"; }
    Value invoke(std::string_view name, CallKind, std::vector<Value>& args) override {
        if (name == "debugmsg") {
            messages.push_back(ToStr(args.at(0)));
            return Value();
        }
        if (name == "gettitle") return Value::str("Zindo");
        throw ScriptError(kErrNoProperty);
    }
    std::vector<std::string> messages;
};

struct EngineTest : ::testing::Test {
    common::ManualClock clock;
    Engine engine{clock};
};

TEST_F(EngineTest, CallsNamedFunctionsWithArgumentsAndReturnsTheirResult) {
    ASSERT_FALSE(engine.load("Function Add(a, b)\n Add = a + b\nEnd Function\nDim seen\nSub GetEvent(t, i, v) : seen = t & i & v : End Sub\nFunction LastSeen : LastSeen = seen : End Function"));
    const CallResult r = engine.call("add", {Value::lng(2), Value::dbl(0.5)});
    ASSERT_TRUE(r.ok());
    EXPECT_DOUBLE_EQ(r.value.doubleValue(), 2.5);
    ASSERT_TRUE(engine.call("GetEvent", {Value::str("D"), Value::lng(0), Value::lng(1)}).ok());
    EXPECT_EQ(ToStr(engine.call("LastSeen").value), "D01");
    EXPECT_TRUE(engine.hasProcedure("GETEVENT"));
    EXPECT_FALSE(engine.hasProcedure("TimerSecond"));
}

TEST_F(EngineTest, HostObjectsAreReachableByName) {
    auto app = std::make_shared<RecordingApp>();
    engine.addObject("App", app);
    ASSERT_FALSE(engine.load("Sub StartUp : App.DebugMsg \"hi \" & App.GetTitle : End Sub"));
    ASSERT_TRUE(engine.call("StartUp").ok());
    EXPECT_EQ(app->messages, std::vector<std::string>{"hi Zindo"});
}

TEST_F(EngineTest, RuntimeErrorsCarryNumberDescriptionAndPosition) {
    ASSERT_FALSE(engine.load("Sub Boom\n  Dim x\n  x = 1 / 0\nEnd Sub"));
    const CallResult r = engine.call("Boom");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->number, 11);
    EXPECT_EQ(r.error->description, "Division by zero");
    EXPECT_EQ(r.error->line, 3);
    EXPECT_EQ(r.error->column, 3);
}

TEST_F(EngineTest, MissingProcedureAndWrongArgumentCount) {
    ASSERT_FALSE(engine.load("Sub One(a) : End Sub"));
    EXPECT_EQ(engine.call("Nope").error->number, 35);
    EXPECT_EQ(engine.call("One").error->number, 450);
}

TEST_F(EngineTest, SyntaxErrorsAreFoundBeforeAnythingRuns) {
    auto app = std::make_shared<RecordingApp>();
    engine.addObject("App", app);
    const auto err = engine.load("App.DebugMsg \"ran\"\nIf x Then\n  y = 1\n");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->number, 1012);
    EXPECT_EQ(err->line, 4);
    EXPECT_TRUE(app->messages.empty());
    const auto bad = Engine::check("x = (1 + \n");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->line, 1);
    EXPECT_FALSE(Engine::check("x = 1"));
}

TEST_F(EngineTest, SyntaxErrorsInsideLooseFormsPointAtTheFault) {
    struct Case {
        const char* text;
        int number, line, column;
    };
    const Case cases[] = {
        {"If a Then: b = : Else: c = 1", 1002, 1, 16},    // missing value after Then:
        {"x = 1\nAddScore (a)*, 2", 1002, 2, 14},        // first argument cut off after "*"
        {"Sub S: x = 1 End Function", 1012, 1, 18},        // End on the line closes the wrong block
        {"y = (New C)(1,\n", 1002, 1, 15},                 // argument list of (expr)(...) not closed
        {"If a Then b = 1 Else c = 2 Else d = 3", 1024, 1, 28},
    };
    for (const Case& c : cases) {
        const auto err = Engine::check(c.text);
        ASSERT_TRUE(err) << c.text;
        EXPECT_EQ(err->number, c.number) << c.text;
        EXPECT_EQ(err->line, c.line) << c.text;
        EXPECT_EQ(err->column, c.column) << c.text;
    }
}

TEST_F(EngineTest, HostAddsProgIds) {
    engine.addObjectFactory([](const std::string& id) -> std::shared_ptr<Object> {
        return id == "zindo.app" ? std::make_shared<RecordingApp>() : nullptr;
    });
    ASSERT_FALSE(engine.load("Function T : T = TypeName(CreateObject(\"Zindo.App\")) : End Function"));
    EXPECT_EQ(ToStr(engine.call("T").value), "App");
    ASSERT_FALSE(engine.load("Function U : Set U = CreateObject(\"Nope.Nothing\") : End Function"));
    EXPECT_EQ(engine.call("U").error->number, 429);
}

// Letter case is mapped a character at a time over all of Unicode, also where the lower or upper
// case form has another length in bytes or lies past U+FFFF: positions and lengths stay in
// UTF-16 units, and what text comparison matches is cut out whole.
TEST_F(EngineTest, LetterCaseMapsEveryCharacterToOneOfTheSameUnitLength) {
    ASSERT_FALSE(engine.load("Function Ev(text) : Ev = Eval(text) : End Function"));
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {R"(LCase("xİy") & Len(LCase("xİy")))", "xiy3"},          // two bytes become one
        {R"(UCase("ɐ") & Len(UCase("ɐ")))", "Ɐ1"},                // two bytes become three
        {R"(LCase("ǅ") & UCase("ǆ"))", "ǆǄ"},                    // title case digraph
        {R"(LCase("𐐀") & Len(LCase("𐐀")))", "𐐨2"},              // past U+FFFF
        {R"(StrComp("𐐀x", "𐐨X", 1) & StrComp("𐐀", "𐐨", 0))", "0-1"},
        {R"(UCase("ß ﬀ ŉ"))", "ß ﬀ ŉ"},                          // no upper case of one character
        {R"(UCase("123 ¿? 中文"))", "123 ¿? 中文"},
        {R"(AscW(LCase(ChrW(&HD800))) & Len(UCase(ChrW(&HDC00) & "a")))", "-102402"},
        {R"(InStr(1, "İİz", "z", 1) & InStr(1, "xİy", "iY", 1) & InStrRev("İaİa", "i", -1, 1))", "323"},
        {R"(Replace("İxİ", "i", "-", 1, -1, 1) & "|" & Join(Split("aİbİc", "i", -1, 1), ","))", "-x-|a,b,c"},
        {R"(StrComp("a", "B", 1) & StrComp("_", "a", 1) & StrComp("ab", "A", 1))", "-1-11"},
    };
    for (const auto& c : cases) {
        const CallResult r = engine.call("Ev", {Value::str(c.expression)});
        ASSERT_TRUE(r.ok()) << c.expression << ": " << r.error->message();
        EXPECT_EQ(ToStr(r.value), c.expected) << c.expression;
    }
}

}  // namespace
