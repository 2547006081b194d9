// Recording through the user's scripts in the program folder's "Recordings" folder, started by
// custom commands 100 to 102 on a real screen window: the exact argument lists (even sizes, the
// configured rectangle, the quoted file name, the display name, the rotation), the output in
// "recordstart.log"/"recordstop.log", and file names that try to run commands of their own.
// Also the wait for another program's window, on a clock moved by hand.
#include <gtest/gtest.h>

#include <QFile>

#include "../support/wait_for.h"
#include "common/clock.h"
#include "context/driver_context.h"
#include "screen_test_support.h"
#include "screens/screen_launch.h"
#include "screens/screen_window.h"
#include "scripted_screen.h"

namespace zindo::screens {
namespace {

using namespace zindo::testing;

// Each script prints its arguments one per line in brackets, then "end".
constexpr char kPrintArgs[] = "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo end\n";

QString Folder() { return TestHome() + QStringLiteral("Recordings/"); }

QByteArray Bracketed(const QStringList& args) {
    QByteArray out;
    for (const QString& a : args) out += '[' + a.toUtf8() + "]\n";
    return out + "end\n";
}

// The file's text once it ends with "end" (empty when it never does).
QByteArray Finished(const QString& file) {
    QByteArray text;
    WaitFor([&] {
        QFile f(file);
        text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return text.endsWith("end\n");
    }, 10000);
    return text;
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        RemovePath(Folder());
        WriteFile(Folder() + "recordstart.sh", kPrintArgs);
        WriteFile(Folder() + "RecordStop.sh", kPrintArgs);
        WriteFile(Folder() + "recordcancel.sh", kPrintArgs);
        WriteFile(TestHome() + "ZindoPlayer.ini", "[INFO2]\nScreenXPos=10\nScreenYPos=20\nScreenWidth=1366\nScreenHeight=768\n");
        form_ = MakeScriptedScreen(ctx_, players_, 2);
    }
    void TearDown() override {
        form_->retire();
        form_.reset();
    }
    void run(const QString& text) { form_->CustomJSONMsg(text); }

    common::ManualClock clock_;
    context::DriverContext ctx_{clock_};
    std::vector<ScriptedPlayer*> players_;
    std::unique_ptr<TVLCForm> form_;
};

TEST(RecordingArguments, SizesAreEvenAndTheFileIsQuoted) {
    EXPECT_EQ(RecordStartArguments(ScreenRect::FromXYWH(10, 20, 1366, 768), 1, "a.mp4", 2, 90),
              (QStringList{"10", "20", "1366", "768", "1", "\"a.mp4\"", "2", "DISPLAY2", "90"}));
    EXPECT_EQ(RecordStartArguments(ScreenRect::FromXYWH(-5, 0, 1365, 767), 0, "", 0, 0),
              (QStringList{"-5", "0", "1364", "766", "0", "\"\"", "0", "DISPLAY0", "0"}));
    EXPECT_EQ(RecordStopArguments("say \"hi\".mp4", 3, 270), (QStringList{"\"say \"\"hi\"\".mp4\"", "3", "DISPLAY3", "270"}));
    EXPECT_EQ(QuotedRecordingFile(""), "\"\"");
}

TEST_F(Recording, StartAndStopPassTheConfiguredRectangleAndTheFile) {
    run(R"({"FN":100, "OF":"C:\\rec\\game one.mp4", "AU":1})");
    EXPECT_EQ(Finished(Folder() + "recordstart.log"),
              Bracketed({"10", "20", "1366", "768", "1", "\"C:\\rec\\game one.mp4\"", "2", "DISPLAY2", "0"}));
    form_->Layout().curRotation = 90;
    form_->setGeometry(300, 300, 200, 100);  // the live place does not count
    run(R"({"FN":101})");
    EXPECT_EQ(Finished(Folder() + "recordstop.log"), Bracketed({"\"C:\\rec\\game one.mp4\"", "2", "DISPLAY2", "90"}));
}

TEST_F(Recording, OddSizesAreRoundedDownAndStopWithoutStartPassesAnEmptyName) {
    run(R"({"FN":101})");
    EXPECT_EQ(Finished(Folder() + "recordstop.log"), Bracketed({"\"\"", "2", "DISPLAY2", "0"}));
    form_->Layout().SetupPosition = ScreenRect::FromXYWH(0, 0, 1365, 767);
    run(R"({"FN":100, "OF":"x.mp4"})");
    EXPECT_EQ(Finished(Folder() + "recordstart.log"), Bracketed({"0", "0", "1364", "766", "0", "\"x.mp4\"", "2", "DISPLAY2", "0"}));
}

TEST_F(Recording, FileNamesNeverRunCommands) {
    const QString names[] = {
        QStringLiteral("\"; touch pwned; \""),
        QStringLiteral("$(touch pwned) `touch pwned` > pwned & touch pwned | cat"),
        QString(10000, u'r'),
    };
    for (const QString& name : names) {
        RemovePath(Folder() + "recordstart.log");
        form_->RecordingStart(name, 0);
        const QByteArray log = Finished(Folder() + "recordstart.log");
        EXPECT_TRUE(log.contains('[' + QuotedRecordingFile(name).toUtf8() + "]\n")) << log.left(200).toStdString();
        form_->RecordingCancel();
    }
    WaitFor([] { return false; }, 300);  // the cancel scripts had their time too
    EXPECT_FALSE(QFile::exists(Folder() + "pwned"));
    EXPECT_FALSE(QFile::exists(TestHome() + "pwned"));
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(Recording, MissingScriptsAreIgnored) {
    RemovePath(Folder());
    WriteFile(Folder() + "recordstart.bat", "echo only for Windows\n");
    run(R"({"FN":100, "OF":"x.mp4"})");
    run(R"({"FN":101})");
    run(R"({"FN":102})");
    WaitFor([] { return false; }, 200);
    EXPECT_FALSE(QFile::exists(Folder() + "recordstart.log"));
    EXPECT_FALSE(QFile::exists(Folder() + "recordstop.log"));
}

struct WaitCase {
    int limit_s;
    int foundAtLook;  // 0: never
    int looks;
    bool found;
};

TEST(DesktopWaitTest, LooksEveryTenthOfASecondUntilFoundOrTheWholeSecondsAreOver) {
    const WaitCase cases[] = {
        {0, 0, 10, false},    // about ten looks for 0
        {-1, 0, 1, false},    // a negative limit: one look
        {5, 0, 60, false},    // up to about six seconds
        {5, 3, 3, true},
        {100000, 7, 7, true},  // a huge limit still ends when the window shows
    };
    for (const WaitCase& c : cases) {
        common::ManualClock clock;
        int looks = 0, done = 0;
        bool found = false;
        DesktopWait wait(clock, c.limit_s, [&] { return ++looks == c.foundAtLook; }, [&](bool f) {
            ++done;
            found = f;
        });
        clock.advance(20000);
        EXPECT_EQ(looks, c.looks) << c.limit_s;
        EXPECT_EQ(done, 1) << c.limit_s;
        EXPECT_EQ(found, c.found) << c.limit_s;
        EXPECT_TRUE(wait.finished());
    }
    common::ManualClock clock;
    int done = 0;
    {
        DesktopWait wait(clock, 100000, [] { return false; }, [&](bool) { ++done; });
        clock.advance(1000);
    }
    clock.advance(1000);
    EXPECT_EQ(done, 0) << "a wait that goes ends quietly";
}

}  // namespace
}  // namespace zindo::screens
