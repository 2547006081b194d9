// The objects scripts create: the dictionary, files and folders, the shell, the automation
// object's method list, and how JavaScript sees them (ActiveXObject, Enumerator, VBArray,
// errors with their numbers).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "script/file_system_object.h"
#include "script/jscript_engine.h"
#include "script/object_catalog.h"
#include "script/pin_display_object.h"
#include "script/shell_object.h"

using namespace zindo::script;

namespace {

// Runs f and returns the number of the zindo::vbscript::ScriptError it throws, or 0 when nothing
// is thrown, so a test can also check success by expecting 0; exceptions of any other type pass
// through.
int ErrorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const zindo::vbscript::ScriptError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace

// The catalog's dictionary, as the host and JavaScript reach it.
TEST(Dictionary, KeepsOrderTellsKeyKindsApartAndAddsOnRead) {
    ObjectCatalog catalog(WaitWithEvents);
    const HostObjectPtr d = catalog.Create("Scripting.Dictionary");
    // Calls a member of the dictionary by name, with no arguments unless given.
    auto call = [&](const char* member, const QVariantList& args = {}) { return CallMember(*d, member, args); };
    EXPECT_EQ(d->typeName(), "Dictionary");
    EXPECT_EQ(DefaultMemberOf(*d), "Item");
    call("Add", {1, "one"});
    call("Add", {"1", "text one"});
    call("Add", {"b", 2});
    // The string "1" was accepted next to the integer 1, but 1.0 collides with 1, so numeric keys
    // match by value across int and double and never match strings.
    EXPECT_EQ(ErrorNumber([&] { call("Add", {1.0, "again"}); }), 457);  // 1 and 1.0 are one key
    EXPECT_EQ(call("Keys"), (QVariantList{1, "1", "b"}));
    EXPECT_EQ(call("Item", {"1"}).toString(), "text one");
    // The lowercase member name still resolves to Item. After this read, Count is 4: 1, "1", "b"
    // and "missing".
    EXPECT_FALSE(call("item", {"missing"}).isValid());  // read of a missing key adds it, Empty
    EXPECT_EQ(call("Count"), 4);
    // The default comparison is case-sensitive, so "B" does not find "b".
    EXPECT_FALSE(call("Exists", {"B"}).toBool());
    EXPECT_EQ(ErrorNumber([&] { call("Remove", {"nope"}); }), 32811);
    call("Remove", {"1"});
    // Items keep insertion order with "1" gone, and the Empty value added by the read stays in
    // place as an invalid QVariant.
    EXPECT_EQ(call("Items"), (QVariantList{"one", 2, QVariant()}));
    // Enumerating the object yields its keys, not its items.
    EXPECT_EQ(ElementsOf(*d), (QVariantList{1, "b", "missing"}));
    EXPECT_EQ(ErrorNumber([&] { PutMember(*d, "CompareMode", {}, 1); }), 5);  // only while empty
    call("RemoveAll");
    // Mode 1 is accepted once the dictionary is empty, and from then on keys match regardless of
    // case.
    PutMember(*d, "CompareMode", {}, 1);
    call("Add", {"Key", 1});
    EXPECT_TRUE(call("Exists", {"KEY"}).toBool());
    // Writing Key with the old key as argument renames the entry found under that key, here
    // matched case-insensitively.
    PutMember(*d, "Key", {"kEy"}, "Renamed");
    EXPECT_EQ(call("Keys"), QVariantList{"Renamed"});
}

TEST(FileSystem, WritesAppendsAndReadsWithWindowsPaths) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Scores");
    // The budget allows 4 open streams at once.
    FileSystemObject fso(std::make_shared<FileBudget>(4));
    // The folder was made as "Scores", so opening through "SCORES" with backslashes shows that the
    // path is resolved case-insensitively and with Windows separators.
    const QString file = dir.path() + "\\SCORES\\high.txt";  // another case, Windows separators
    auto out = ObjectOf(fso.CreateTextFile(file, true));
    CallMember(*out, "WriteLine", {"first"});
    // Write adds no line end, so the text appended below joins it: "second" + " line" reads back
    // as "second line".
    CallMember(*out, "Write", {"second"});
    CallMember(*out, "Close", {});
    auto more = ObjectOf(fso.OpenTextFile(file, TextStreamObject::ForAppending, false));
    CallMember(*more, "WriteLine", {" line"});
    CallMember(*more, "Close", {});
    EXPECT_TRUE(fso.FileExists(dir.path() + "/scores/HIGH.TXT"));
    auto in = ObjectOf(fso.OpenTextFile(file, TextStreamObject::ForReading, false));
    EXPECT_EQ(CallMember(*in, "ReadLine", {}).toString(), "first");
    EXPECT_FALSE(CallMember(*in, "AtEndOfStream", {}).toBool());
    EXPECT_EQ(CallMember(*in, "ReadLine", {}).toString(), "second line");
    EXPECT_TRUE(CallMember(*in, "AtEndOfStream", {}).toBool());
    // Reading past the end raises 62. A stream opened for reading refuses writes with 54.
    EXPECT_EQ(ErrorNumber([&] { CallMember(*in, "ReadLine", {}); }), 62);
    EXPECT_EQ(ErrorNumber([&] { CallMember(*in, "WriteLine", {"x"}); }), 54);
    // A missing file opened for reading without create raises 53, while a missing folder with
    // create raises 76.
    EXPECT_EQ(ErrorNumber([&] { fso.OpenTextFile(dir.path() + "/none.txt", 1, false); }), 53);
    EXPECT_EQ(ErrorNumber([&] { fso.OpenTextFile(dir.path() + "/none/x.txt", 2, true); }), 76);
    // The mode value 3 is refused with 5.
    EXPECT_EQ(ErrorNumber([&] { fso.OpenTextFile(file, 3, false); }), 5);
    // With overwrite false, an existing file raises 58.
    EXPECT_EQ(ErrorNumber([&] { fso.CreateTextFile(file, false); }), 58);
    EXPECT_EQ(CallMember(*ObjectOf(fso.GetFile(file)), "Name", {}).toString(), "high.txt");
    fso.DeleteFile(file);
    EXPECT_FALSE(fso.FileExists(file));
    // Deleting a file that is already gone raises 53, the same number as opening one.
    EXPECT_EQ(ErrorNumber([&] { fso.DeleteFile(file); }), 53);
}

TEST(FileSystem, OpenFilesAreBoundedAndClosingGivesThemBack) {
    QTemporaryDir dir;
    FileSystemObject fso(std::make_shared<FileBudget>(3));
    std::vector<HostObjectPtr> open;
    // Fills the budget of 3 with streams that stay referenced in open.
    for (int i = 0; i < 3; ++i) open.push_back(ObjectOf(fso.CreateTextFile(dir.filePath(QString::number(i)), true)));
    EXPECT_EQ(ErrorNumber([&] { fso.CreateTextFile(dir.filePath("more"), true); }), 67);
    CallMember(*open[0], "Close", {});
    // Together with the Close above this frees two slots; one is enough for the create below to
    // succeed.
    open.pop_back();  // a stream the script drops closes too
    EXPECT_EQ(ErrorNumber([&] { fso.CreateTextFile(dir.filePath("more"), true); }), 0);
}

TEST(FileSystem, PathHelpers) {
    struct {
        const char *folder, *name, *built;
    } builds[] = {{"C:\\a", "b.txt", "C:\\a\\b.txt"}, {"C:\\a\\", "b", "C:\\a\\b"}, {"/x/y", "z", "/x/y/z"}, {"", "z", "z"}, {"a\\", "\\b", "a\\b"}};
    for (const auto& b : builds) EXPECT_EQ(FileSystemObject::BuildPath(b.folder, b.name), b.built) << b.folder;
    EXPECT_EQ(FileSystemObject::GetParentFolderName("C:\\a\\b\\c.txt"), "C:\\a\\b");
    // A trailing separator is ignored: "/x/y/" is treated as "/x/y", so its parent is "/x". A name
    // with no separator has an empty parent.
    EXPECT_EQ(FileSystemObject::GetParentFolderName("/x/y/"), "/x");
    EXPECT_EQ(FileSystemObject::GetParentFolderName("plain"), "");
    EXPECT_EQ(FileSystemObject::GetFileName("C:\\a\\b\\c.txt"), "c.txt");
}

TEST(Shell, SplitsCommandLinesAsWindowsProgramsDoAndRunsWithoutAShell) {
    struct {
        const char* line;
        QStringList words;
    } cases[] = {
        {R"(prog a "b c" d)", {"prog", "a", "b c", "d"}},
        {R"("C:\Program Files\x.exe" "say ""hi""")", {R"(C:\Program Files\x.exe)", R"(say "hi")"}},
        {R"(a;touch pwned $(x) >out)", {"a;touch", "pwned", "$(x)", ">out"}},
        {"  ", {}},
        {R"(x "")", {"x", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;

    qputenv("ZINDO_TEST_VALUE", "42");
    // A set variable is replaced, an unset %NAME% stays as written, and a lone % is kept.
    EXPECT_EQ(ExpandEnvironmentStrings("a%ZINDO_TEST_VALUE%b %NOT_SET_HERE% 100%"), "a42b %NOT_SET_HERE% 100%");

    QTemporaryDir dir;
    ShellObject shell(WaitWithEvents);
    // With waiting on, Run returns the program's exit code.
    EXPECT_EQ(shell.Run("sh -c \"exit 3\"", true), 3);
    // The text after the closing quote becomes extra arguments of sh -c and not a second command,
    // so only "made" is created.
    EXPECT_EQ(shell.Run("sh -c \"touch " + dir.filePath("made") + "; exit 0\" ; touch " + dir.filePath("pwned"), true), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("made")));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));  // ";" is only an argument of sh -c
    // A program that cannot start returns -1 when Run waits, but raises 70 when it does not wait.
    EXPECT_EQ(shell.Run("no-such-program-here", true), -1);
    EXPECT_EQ(ErrorNumber([&] { shell.Run("no-such-program-here", false); }), 70);
}

TEST(PinDisplay, LearnsItsMethodsFromTheIntrospection) {
    const QString xml = R"(<node><interface name="org.freedesktop.DBus.Properties"><method name="Get"/></interface>
      <interface name="org.zindo.ZindoPlayer.IPinDisplay">
        <method name="playlistplayex"><arg name="a" type="i" direction="in"/><arg name="b" type="s" direction="in"/></method>
        <method name="get_isPlaying"><arg type="i" direction="in"/><arg type="i" direction="out"/></method>
      </interface></node>)";
    // Only methods of the named interface are kept, so Properties.Get is dropped.
    const auto methods = ParseIntrospection(xml, "org.zindo.ZindoPlayer.IPinDisplay");
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[0].name, "playlistplayex");
    // argTypes holds only the "in" arguments, and returns is true when the method has an "out"
    // argument.
    EXPECT_EQ(methods[0].argTypes, (QStringList{"i", "s"}));
    EXPECT_FALSE(methods[0].returns);
    EXPECT_EQ(methods[1].argTypes, QStringList{"i"});
    EXPECT_TRUE(methods[1].returns);
}

TEST(PinDisplay, WithoutAServerCreatingFailsAsOnWindows) {
    ObjectCatalog catalog(WaitWithEvents);
    // The same 429 is raised for a known object with no server behind it as for a name the catalog
    // does not know.
    EXPECT_EQ(ErrorNumber([&] { catalog.Create("ZindoPlayer.PinDisplay"); }), 429);  // no bus in this test
    EXPECT_EQ(ErrorNumber([&] { catalog.Create("No.Such.Object"); }), 429);
}

TEST(JScriptObjects, ScriptsUseObjectsTheJScriptWay) {
    ObjectCatalog catalog(WaitWithEvents);
    JScriptEngine js(catalog, {});
    // ActiveXObject creates through the catalog, Enumerator walks the dictionary's keys, and
    // VBArray(...).toArray() turns Items into a JavaScript array.
    js.Execute(R"(
        function run() {
            var d = new ActiveXObject("Scripting.Dictionary");
            d.Add("a", 1); d.Add("b", 2);
            var keys = [];
            for (var e = new Enumerator(d); !e.atEnd(); e.moveNext()) keys.push(e.item());
            var items = new VBArray(d.Items()).toArray();
            var caught = 0;
            try { new ActiveXObject("No.Such.Object"); } catch (err) { caught = err.number; }
            var missing = 0;
            try { d.Remove("zz"); } catch (err) { missing = err.description; }
            return [keys.join(","), items.join(","), d.Count, d.Exists("b"), d.Item("a"), caught, missing].join("|");
        })",
               "t.js");
    // In JavaScript, the failed create shows err.number as -2146827859, and a missing key shows
    // its error text in err.description.
    EXPECT_EQ(js.Call("run", {}).toString(), "a,b|1,2|2|true|1|-2146827859|Element not found");
}

TEST(JScriptObjects, ErrorsKeepTheirKind) {
    ObjectCatalog catalog(WaitWithEvents);
    JScriptEngine js(catalog, {});
    try {
        js.Execute("function (", "bad.js");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind, ScriptError::Kind::Syntax);
        EXPECT_EQ(e.line, 1);
    }
    // A thrown plain string becomes an Exception whose description is that string.
    js.Execute("function f(x) { if (x) throw 'plain'; return x; }", "ok.js");
    EXPECT_FALSE(js.HasFunction("g"));
    try {
        js.Call("f", {1});
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.kind, ScriptError::Kind::Exception);
        EXPECT_EQ(e.description, "plain");
    }
    EXPECT_EQ(js.Call("f", {0}).toInt(), 0);  // the engine is usable after an error
}

int main(int argc, char** argv) {
    // The application object lives for the whole run, for the Qt code under test that expects one.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
