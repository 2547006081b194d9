// The driver's main window in-process, with time moved by hand: statistics lines, front-end
// menu mode, routing, the delay-queue timer, closing all displays and the setup dialog's entry
// points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>

#include "common/clock.h"
#include "common/debug_trace.h"
#include "common/line_log.h"
#include "context/screen_table.h"
#include "driver/driver_window.h"
#include "platform/endpoint.h"
#include "recording_screen.h"
#include "setup/setup_form.h"

using namespace zindo;
using namespace zindo::driver;
using zindo::testing::RecordingScreen;

namespace {

// Set in main to a folder inside a temporary directory and exported there as ZINDO_HOME, so the
// driver's log files and marker files land in it; SetUp deletes and recreates it before each test.
QString g_home;

// Creates an empty file in the home folder. Tests use it to make the log and marker files the
// driver checks for before the form is built.
void touch(const QString& name) {
    QFile f(g_home + "/" + name);
    f.open(QIODevice::WriteOnly);
}

// Splits on CRLF and skips empty pieces, then cuts the first 18 characters of each line as the
// time stamp. A file that was never written gives an empty list, the same as an empty log.
QStringList logLines(const QString& name) {
    QFile f(g_home + "/" + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    for (QString& l : lines) l = l.mid(18);  // drop the time stamp
    return lines;
}

class MainForm : public ::testing::Test {
protected:
    // Each test starts with an empty home folder and default line-log settings. The manual clock
    // drives the line log, so clock.advance alone produces timed output. Every screen the context
    // creates records into calls.
    void SetUp() override {
        QDir(g_home).removeRecursively();
        QDir().mkpath(g_home);
        common::LineLog() = common::LineLogSettings();
        common::SetLineLogClock(&clock);
        // The screen number is ignored; every created screen writes to the same calls list.
        ctx.screens.create = [this](int) { return new RecordingScreen(&calls); };
        ctx.screens.free = [](context::ScreenWindowApi* w) { delete w; };
    }
    void TearDown() override {
        common::SetLineLogClock(nullptr);
        common::LineLog() = common::LineLogSettings();
        // Tracing is process-wide; without this, a test that turns it on would leave it on for the
        // next.
        common::SetDebugTraceEnabled(false);
    }
    // EXPECT rather than ASSERT, so the form is still returned to the test when FormCreate fails.
    std::unique_ptr<TMainDisplayForm> make(QStringList args = {}) {
        auto f = std::make_unique<TMainDisplayForm>(args, ctx);
        QString error;
        EXPECT_TRUE(f->FormCreate(&error)) << error.toStdString();
        return f;
    }
    common::ManualClock clock;
    QStringList calls;
    // Declared last, so it is destroyed first, while calls (which the recording screens write to)
    // and clock still exist.
    context::DriverContext ctx{clock};  // deletes the recording screens still in its table
};

}  // namespace

TEST_F(MainForm, StatisticsLinesEverySecondWithoutTheDebugLog) {
    touch("ZINDOStats1.LOG");
    auto f = make();
    f->WMPipeMSG("{\"mt\":99,\"SN\":0}");
    f->WMPipeMSG("{\"mt\":99,\"SN\":0}");
    // Of the three messages, only the two pipe messages are meant to count; the expected lines
    // below are read after each one-second advance.
    f->WMCopyData("{\"mt\":99,\"SN\":0}");  // copy-data is not counted
    clock.advance(1000);
    clock.advance(1000);
    EXPECT_EQ(logLines("ZINDOStats1.LOG"), (QStringList{"3", "1"}));
}

TEST_F(MainForm, DebugLogAndStatisticsShareTheStatisticsFile) {
    // Both markers exist, yet the startup line goes to the statistics file and the debug file
    // stays empty.
    touch("ZINDODebug.LOG");
    touch("ZINDOStats5.LOG");
    auto f = make();
    clock.advance(5000);
    EXPECT_EQ(logLines("ZINDOStats5.LOG"), (QStringList{"Display Driver Startup", "1"}));
    EXPECT_TRUE(logLines("ZINDODebug.LOG").isEmpty());
}

TEST_F(MainForm, FrontEndMenuModeTakesTheCaptionAndItsOwnLog) {
    touch("VantorDebug.LOG");
    // "/zndplayer" followed by a caption: the caption becomes the window title and the endpoint
    // name.
    auto f = make({"/zndplayer", "MenuCaption"});
    EXPECT_TRUE(f->VantorMode());
    EXPECT_EQ(f->windowTitle(), "MenuCaption");
    EXPECT_TRUE(platform::EndpointExists("MenuCaption"));
    EXPECT_EQ(logLines("VantorDebug.LOG"), (QStringList{"Running Vantor Menu Display Driver", "Display Driver Startup"}));
}

TEST_F(MainForm, ConfigArgumentAndRouting) {
    // The form is a temporary, destroyed at the end of this statement.
    EXPECT_TRUE(make({"/CONFIG"})->ConfigMode());
    auto f = make({"/zndplayer"});
    EXPECT_FALSE(f->ConfigMode());
    // "HI" without a server window answers nobody and harms nothing; "*" alone and "" are ignored.
    f->ProcessPipeMSG("HI");
    f->ProcessPipeMSG("*");
    f->ProcessPipeMSG("");
    f->ProcessPipeMSG(R"({"mt":1, "SN":3, "root": "G"})");
    EXPECT_EQ(calls.value(0), "InitRoot G");
    // The create hook built screen 3 and its first recorded call carries the root name.
    ASSERT_NE(f->Context().screens.at(3), nullptr);
    f->ProcessPipeMSG("ZNDC");
    f->ProcessPipeMSG("ZNDC");
    f->ProcessPipeMSG("ZNDX");
    // Two ZNDC and one ZNDX leave a count of one.
    EXPECT_EQ(f->PlayerCount(), 1);
}

TEST_F(MainForm, HoldRunsOnTheTimerAndClosingAsksEveryScreenToClose) {
    auto f = make();
    f->ProcessPipeMSG(R"({"mt":1, "SN":3, "root": "G"})");
    EXPECT_FALSE(f->msgQTimer().isActive());
    // A hold message (dl 300) is what starts the queue timer; the volume command after it is
    // queued.
    f->ProcessPipeMSG(R"({"mt":5,"dl":300})");
    EXPECT_TRUE(f->msgQTimer().isActive());
    f->ProcessPipeMSG(R"({"mt":27,"SN":3,"Vol":55})");
    calls.clear();
    clock.advance(200);
    EXPECT_TRUE(calls.isEmpty());
    // 200 ms is still inside the 300 ms hold; at 400 ms the queued volume reaches screen 3.
    clock.advance(200);
    EXPECT_EQ(calls, QStringList{"SetVolume 55"});

    calls.clear();
    bool ended = false;
    QObject::connect(f.get(), &TMainDisplayForm::terminateRequested, [&] { ended = true; });
    f->ProcessPipeMSG("ZNDX");  // no connection left
    // Each screen is hidden, its player destroyed and then asked to close, in that order; the form
    // then asks to terminate.
    EXPECT_EQ(calls, (QStringList{"hide", "destroyPlayer", "requestClose"}));
    EXPECT_TRUE(ended);
    EXPECT_EQ(f->PlayerCount(), 0);
}

TEST_F(MainForm, MarkerFilesSwitchOnTheTraceAndTheDebugViewShownFromTheTray) {
    // Built with no marker files, so tracing stays off; the temporary form is gone by the next
    // line.
    make();
    EXPECT_FALSE(common::DebugTraceEnabled());
    touch("SendDebugMsgs.txt");
    touch("ZNDDEBUG.TXT");
    auto f = make({"/zndplayer"});
    EXPECT_TRUE(common::DebugTraceEnabled());
    auto* view = f->findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    // The debug view exists but stays hidden until the tray's Open is used.
    EXPECT_FALSE(view->isVisibleTo(f.get()));
    f->Open1Click();  // the tray menu's "Open"
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isMinimized());
    EXPECT_TRUE(view->isVisibleTo(f.get()));
}

// Presses "Exit Setup" on the setup dialog once it is open (the dialog runs a loop of its own);
// counts the dialogs it closed.
void closeSetupWhenOpen(int* closed) {
    // Looks for a visible setup dialog every 50 ms; if none is open yet, it arms itself again. The
    // dialog's own loop runs these timers, so this must be armed before the call that opens it.
    QTimer::singleShot(50, [closed] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<setup::TSetupForm*>(w); dialog && dialog->isVisible()) {
                dialog->findChild<QPushButton*>("CloseBut")->click();
                ++*closed;
                return;
            }
        }
        closeSetupWhenOpen(closed);
    });
}

TEST_F(MainForm, ConfigurationModeOpensTheSetupAndTheDriverEndsWhenItCloses) {
    auto f = make({"/config"});
    bool ended = false;
    QObject::connect(f.get(), &TMainDisplayForm::terminateRequested, [&] { ended = true; });
    int closed = 0;
    closeSetupWhenOpen(&closed);
    f->show();
    // FormShow returns only after the dialog has closed, so the count is already 1 here.
    f->FormShow();  // "/config" exactly: the dialog, then the end
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ended);
    f.reset();  // its endpoint goes with it

    // The tray's "Configure Screens" does the same.
    auto g = make({"/zndplayer"});
    bool gEnded = false;
    QObject::connect(g.get(), &TMainDisplayForm::terminateRequested, [&] { gEnded = true; });
    closeSetupWhenOpen(&closed);
    // A second dialog, counted on the same counter, so 2 is expected.
    g->ConfigureScreens1Click();
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(gEnded);
}

TEST_F(MainForm, ScreenMenuSetupIsIgnoredInConfigurationModeAndEndsTheDriverOnlyWithoutAGame) {
    auto f = make({"/zndplayer"});
    bool ended = false;
    QObject::connect(f.get(), &TMainDisplayForm::terminateRequested, [&] { ended = true; });
    int closed = 0;

    // The flag is set directly on the shared context, which the form reads.
    ctx.modes.ConfigMode = true;
    f->ScreenSetupClick();  // ignored: no dialog to close
    EXPECT_FALSE(ended);
    ctx.modes.ConfigMode = false;

    ctx.modes.CurrentGameName = "G";
    closeSetupWhenOpen(&closed);
    // The dialog opens even with a game set; only the driver's ending depends on the game name.
    f->ScreenSetupClick();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ended) << "a game is set: the driver carries on";
    EXPECT_FALSE(ctx.modes.ConfigMode) << "screens opened later start as usual";

    ctx.modes.CurrentGameName.clear();
    closeSetupWhenOpen(&closed);
    f->ScreenSetupClick();
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(ended);
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    g_home = home.path() + "/home";
    qputenv("ZINDO_HOME", g_home.toLocal8Bit());
    // The runtime folder sits beside g_home rather than inside it, so SetUp's removal of g_home
    // leaves it alone. Both are set before QApplication exists.
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Once a browser screen shows (the forwarding flag set), every posted command also goes to
// the web page server's window; before that, none does.
TEST_F(MainForm, PostedCommandsAreForwardedToTheWebPageServerOnlyWhileForwarding) {
    QStringList received;
    // Collects the text of every message that reaches the web server's title.
    platform::EndpointServer web(TMainDisplayForm::web_title,
                                 [&](const platform::ReceivedMessage& m) { received.append(QString::fromUtf8(m.bytes)); });
    ASSERT_TRUE(web.listen());
    auto f = make();
    f->WMPipeMSG("ZNDX");
    // Pumps events for about 200 ms, so a forwarded message would have arrived before the check
    // that none did.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(received.isEmpty());
    ctx.modes.WebForward = true;
    EXPECT_TRUE(f->WebForward());
    f->WMPipeMSG("ZNDX");
    // Waits up to about five seconds for the forwarded copy.
    for (int i = 0; i < 500 && received.isEmpty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, QStringList{"ZNDX"});
}
