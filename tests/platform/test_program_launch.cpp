// Starting other programs without a shell: command lines split as a Windows program splits
// them, the Linux twin of a ".bat"/".exe" name, scripts run by /bin/sh with each argument
// received as given and their output in a file, and the browser search.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/wait_for.h"
#include "platform/program_launch.h"

namespace zindo::platform {
namespace {

struct SplitCase {
    const char* line;
    QStringList args;
};

TEST(SplitWindowsCommandLine, QuotesGroupAndNothingElseIsSpecial) {
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {R"(-name "Launched Window" -x)", {"-name", "Launched Window", "-x"}},
        {R"("" x)", {"", "x"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"("say ""hi""")", {R"(say "hi")"}},
        {R"(\"quoted\")", {R"("quoted")"}},
        {R"(C:\dir\ "C:\dir two\\")", {R"(C:\dir\)", R"(C:\dir two\)"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"("unclosed group)", {"unclosed group"}},
        {R"(; touch pwned $(id) > out)", {";", "touch", "pwned", "$(id)", ">", "out"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitWindowsCommandLine(QString::fromUtf8(c.line)), c.args) << c.line;
}

class ProgramLaunch : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + u'/' + name; }
    // Creates the parent folders first; executable adds only the owner's execute bit.
    void write(const QString& name, const QByteArray& text, bool executable) {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // Rereads the whole file until it ends with the marker, for up to 10 s, and returns the last
    // text read even if it is incomplete.
    static QByteArray readWhenComplete(const QString& file, const QByteArray& end) {
        QByteArray text;
        testing::WaitFor([&] {
            QFile f(file);
            text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return text.endsWith(end);
        }, 10000);
        return text;
    }
    QTemporaryDir dir_;
};

TEST_F(ProgramLaunch, WindowsNamesRunTheirLinuxTwins) {
    write("Tools/start.sh", "echo\n", false);
    write("Tools/helper", "#!/bin/sh\n", true);
    write("Tools/plain.exe", "", false);
    write("Tools/lonely.bat", "echo\n", false);
    write("Tools/data.txt", "", false);

    // Backslashes, a lowercase folder name and an uppercase .bat name still find Tools/start.sh;
    // the script needs no execute bit because /bin/sh runs it, with its path as the first
    // argument.
    const auto script = RunnableCommand(dir_.path() + QStringLiteral("\\tools\\START.bat"));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->program, QStringLiteral("/bin/sh"));
    EXPECT_EQ(script->leadingArguments, QStringList{path("Tools/start.sh")});

    // An .EXE name runs the executable file of the same name without an extension, directly and
    // with no leading arguments.
    const auto twin = RunnableCommand(path("tools/Helper.EXE"));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->program, path("Tools/helper"));
    EXPECT_TRUE(twin->leadingArguments.isEmpty());

    QString why;
    // An .exe with no twin, a .bat with no .sh, another extension, a missing file and a folder are
    // each refused, and every refusal gives a reason.
    for (const char* name : {"Tools/plain.exe", "Tools/lonely.bat", "Tools/data.txt", "Tools/missing.exe", "Tools"}) {
        EXPECT_FALSE(RunnableCommand(path(QLatin1String(name)), &why)) << name;
        EXPECT_FALSE(why.isEmpty());
    }
}

// A folder reached through a symbolic link (a game pack kept on another disk) still runs its own
// programs; what leads out of the folder does not, whichever way the folder is named.
TEST_F(ProgramLaunch, OnlyFilesInsideTheFolderRunFromIt) {
    write("Media/Game/tool.sh", "echo\n", false);
    write("Media/Game/Sub/twin", "#!/bin/sh\n", true);
    write("Media/escape.sh", "echo\n", false);
    // GameLink names the folder through a link, and link.sh inside the folder points to a file
    // outside it.
    ASSERT_TRUE(QFile::link(path("Media/Game"), path("GameLink")));
    ASSERT_TRUE(QFile::link(path("Media/escape.sh"), path("Media/Game/link.sh")));
    struct Case {
        const char* folder;
        const char* program;
        bool runs;
    };
    // Each case pairs a folder with a program and whether it may run; Media/Gam is refused because
    // it is a text prefix of Media/Game, not its parent.
    const Case cases[] = {
        {"Media/Game", "Media/Game/TOOL.bat", true},
        {"GameLink", "GameLink/tool.sh", true},
        {"GameLink/", "GameLink/sub/TWIN.exe", true},
        {"Media/Game", "GameLink/tool.sh", true},
        {"Media/Game", "Media/Game/../escape.sh", false},
        {"GameLink", "GameLink/../Media/escape.sh", false},
        {"GameLink", "GameLink/link.sh", false},
        {"Media/Game", "Media/Game/Sub/../../Escape.bat", false},
        {"Media/Game/Sub", "Media/Game/tool.sh", false},
        {"Media/Gam", "Media/Game/tool.sh", false},
        {"Missing", "Media/Game/tool.sh", false},
    };
    for (const Case& c : cases) {
        QString why;
        const auto command = RunnableCommandInside(path(QLatin1String(c.folder)), path(QLatin1String(c.program)), &why);
        EXPECT_EQ(command.has_value(), c.runs) << c.folder << " " << c.program;
        // A reason is given exactly when the command is refused.
        EXPECT_EQ(why.isEmpty(), c.runs) << c.program;
    }
}

TEST_F(ProgramLaunch, EveryArgumentArrivesAsGivenAndOutputGoesToTheFile) {
    // The script prints its working folder, then each argument in brackets, then "end" as the
    // marker that it has finished.
    write("args.sh", "cd . ; pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo end\n", false);
    // Quotes, command substitution, backticks and a redirection, none of which may take effect.
    const QString hostile = QStringLiteral("\"out.mp4\"\"; touch pwned; \"\" $(touch pwned2) `touch pwned3` > x");
    // An empty argument and a 10000-character one must arrive unchanged as well.
    const QStringList args = {QStringLiteral("1"), hostile, QString(), QString(10000, u'n')};
    const auto command = RunnableCommand(path("ARGS.bat"));
    ASSERT_TRUE(command);
    // The log already holds text; the expected output starts with the working folder, so the old
    // text must be replaced, not appended to.
    write("out.log", "old text that is replaced\n", false);
    ASSERT_TRUE(StartCommand(*command, args, dir_.path(), path("out.log")));
    const QByteArray out = readWhenComplete(path("out.log"), "end\n");
    QByteArray expected = dir_.path().toUtf8() + '\n';
    for (const QString& a : args) expected += '[' + a.toUtf8() + "]\n";
    EXPECT_EQ(out, expected + "end\n");
    // None of the files that the hostile argument names may have been created.
    for (const char* name : {"pwned", "pwned2", "pwned3", "x"}) EXPECT_FALSE(QFile::exists(path(QLatin1String(name)))) << name;
    EXPECT_FALSE(StartCommand({path("no such program"), {}}, {}, dir_.path()));
}

TEST_F(ProgramLaunch, TheBrowserIsLookedForInTheFolderFirst) {
    write("Browser/Chrome", "#!/bin/sh\n", true);
    write("Browser/chromium", "", false);  // not executable: passed over
    // "browser" in lowercase still finds the Browser folder, and Chrome is taken there because the
    // non-executable chromium is skipped.
    EXPECT_EQ(FindChromiumBrowser(path("browser")), path("Browser/Chrome"));
    write("Browser/google-chrome", "#!/bin/sh\n", true);
    // Once google-chrome exists it is chosen over Chrome.
    EXPECT_EQ(FindChromiumBrowser(path("Browser")), path("Browser/google-chrome"));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", path("Browser").toUtf8());
    // With nothing in the given folder, the search falls back to PATH; with neither, the result is
    // empty.
    EXPECT_EQ(FindChromiumBrowser(path("nowhere")), path("Browser/google-chrome"));
    qputenv("PATH", path("nowhere").toUtf8());
    EXPECT_TRUE(FindChromiumBrowser(QString()).isEmpty());
    // PATH is put back so that later tests see the real value.
    qputenv("PATH", oldPath);
}

}  // namespace
}  // namespace zindo::platform

int main(int argc, char** argv) {
    // The application object exists for the whole run and is created before any test.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
