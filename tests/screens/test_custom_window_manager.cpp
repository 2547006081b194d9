// Custom commands for stacking, opacity and other programs' windows under a window manager
// (Openbox on an Xvfb of the test's own), read back from the X server: the stacking order
// (_NET_CLIENT_LIST_STACKING), the above state, the opacity property, other windows' places,
// and the keyboard focus, which stays with the table's window throughout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <memory>

#include "common/clock.h"
#include "platform/x11_windows.h"
#include "context/driver_context.h"
#include "screen_test_support.h"
#include "screens/screen_window.h"
#include "scripted_screen.h"
#include "../support/desktop_session.h"

namespace zindo::screens {
namespace {

using namespace zindo::testing;

class CustomUnderAWindowManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString missing = MissingPrograms({"Xvfb", "openbox", "xev", "xdotool", "xprop", "xwininfo"});
        if (!missing.isEmpty()) {
            skipWhy_ = "a window manager desktop needs " + missing.toStdString();
            return;
        }
        desktop_ = StartOpenboxDesktop().release();
        if (!desktop_) {
            failWhy_ = "Xvfb with Openbox did not start";
            return;
        }
        qputenv("DISPLAY", desktop_->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        EnsureApp();
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    void SetUp() override {
        if (!skipWhy_.empty()) GTEST_SKIP() << skipWhy_;
        ASSERT_TRUE(failWhy_.empty()) << failWhy_;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        WriteFile(TestHome() + "ZindoPlayer.ini",
                  "[INFO]\nScreenXPos=100\nScreenYPos=100\nScreenWidth=300\nScreenHeight=200\n"
                  "[INFO1]\nScreenXPos=500\nScreenYPos=150\nScreenWidth=320\nScreenHeight=180\n"
                  "[INFO2]\nScreenXPos=700\nScreenYPos=500\nScreenWidth=400\nScreenHeight=225\n");
        WriteFile(TestHome() + "ZNDVideos/Game/clips/a.mp4", "x");
        table_ = startWindow(table, "PlayfieldTable", "1300x400+0+0");
        ASSERT_TRUE(table_);
    }
    void TearDown() override {
        for (auto& f : forms_) f->retire();
        forms_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QProcess* p : {&table, &other}) EndProcess(*p);
    }
    QString display() const { return desktop_->display(); }
    // Another program's window (xev) titled so; its window number, 0 when it never showed.
    qulonglong startWindow(QProcess& p, const char* title, const char* geometry) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display());
        p.setProcessEnvironment(env);
        EndWithTest(p);
        p.start(QStringLiteral("xev"), {"-name", title, "-geometry", geometry, "-event", "focus"});
        std::optional<XWindowInfo> w;
        if (!WaitFor([&] { return (w = FindXWindow(display(), title)) && w->viewable; })) return 0;
        const qulonglong id = XWindowNumber(w->id);
        WaitFor([&] { return stackIndex(id) >= 0; });
        return id;
    }
    TVLCForm& screen(int n) {
        forms_.push_back(MakeScriptedScreen(ctx_, players_, n));
        TVLCForm& s = *forms_.back();
        EXPECT_TRUE(WaitFor([&] { return stackIndex(idOf(s)) >= 0; })) << "never managed";
        return s;
    }
    static qulonglong idOf(TVLCForm& f) { return static_cast<qulonglong>(f.winId()); }
    int stackIndex(qulonglong id) const { return RootWindowList(display(), "_NET_CLIENT_LIST_STACKING").indexOf(id); }
    bool activateTable() {
        return RunOnDisplay(display(), "xdotool", {"windowactivate", "--sync", QString::number(table_)}).has_value() &&
               WaitFor([&] { return FocusedWindow(display()) == table_; });
    }
    QString property(qulonglong id, const char* name) const {
        return RunOnDisplay(display(), "xprop", {"-id", QString::number(id), QLatin1String(name)}).value_or(QString());
    }
    // _NET_FRAME_EXTENTS as left, top, right, bottom.
    QMargins frameExtents(qulonglong id) const {
        const QStringList v = property(id, "_NET_FRAME_EXTENTS").section(u'=', 1).split(u',');
        return v.size() == 4 ? QMargins(v[0].trimmed().toInt(), v[2].trimmed().toInt(), v[1].trimmed().toInt(), v[3].trimmed().toInt())
                             : QMargins();
    }
    bool above(qulonglong id) const { return property(id, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"); }
    // Moves the screen's clock on in the steps its waits look at, handling events after each.
    void advance(int ms) {
        for (int t = 0; t < ms; t += 100) {
            clock_.advance(100);
            QCoreApplication::processEvents();
        }
    }
    std::optional<XWindowInfo> shown(const char* title) const {
        std::optional<XWindowInfo> w;
        WaitFor([&] { return (w = FindXWindow(display(), title)) && w->viewable; });
        return w && w->viewable ? w : std::nullopt;
    }
    // A fake browser in the browser folder: it writes its arguments to "args.txt" beside it
    // and, with a title, shows a window so titled.
    static QString fakeBrowser(const char* title) {
        const QString folder = TestHome() + "Browser/";
        RemovePath(folder);
        QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";
        if (title) script += QByteArray("exec xev -name ") + title + " -geometry 300x200+10+10 -event focus\n";
        WriteFile(folder + "chromium", script);
        QFile::setPermissions(folder + "chromium", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }
    static void run(TVLCForm& f, const char* text) {
        f.CustomJSONMsg(QString::fromUtf8(text));
        QCoreApplication::processEvents();
    }

    static inline PrivateXServer* desktop_ = nullptr;
    static inline std::string skipWhy_;
    static inline std::string failWhy_;
    QProcess table, other;
    qulonglong table_ = 0;
    common::ManualClock clock_;
    context::DriverContext ctx_{clock_};
    std::vector<ScriptedPlayer*> players_;
    std::vector<std::unique_ptr<TVLCForm>> forms_;
};

TEST_F(CustomUnderAWindowManager, StackingCommandsMoveScreensWithoutTakingTheFocus) {
    TVLCForm& s = screen(0);
    ASSERT_TRUE(activateTable());
    EXPECT_LT(stackIndex(idOf(s)), stackIndex(table_));

    run(s, R"({"FN":6})");
    EXPECT_TRUE(WaitFor([&] { return stackIndex(idOf(s)) > stackIndex(table_); })) << "FN 6 brings to the front";
    run(s, R"({"FN":5})");
    EXPECT_TRUE(WaitFor([&] { return stackIndex(idOf(s)) == 0; })) << "FN 5 sends to the back";

    run(s, R"({"FN":4, "FS":1})");
    EXPECT_TRUE(WaitFor([&] { return above(idOf(s)); }));
    ASSERT_TRUE(activateTable());
    EXPECT_GT(stackIndex(idOf(s)), stackIndex(table_)) << "FN 4 keeps it above the active table";
    run(s, R"({"FN":4, "FS":0})");
    EXPECT_TRUE(WaitFor([&] { return !above(idOf(s)); }));
    ASSERT_TRUE(activateTable());
    EXPECT_TRUE(WaitFor([&] { return stackIndex(idOf(s)) < stackIndex(table_); }));

    // FN 33: behind everything, and pushed back again at every item start.
    run(s, R"({"FN":4, "FS":1})");
    run(s, R"({"FN":33})");
    EXPECT_TRUE(WaitFor([&] { return !above(idOf(s)) && stackIndex(idOf(s)) == 0; }));
    ASSERT_TRUE(s.PlayListEx("clips", "a.mp4", -1, 5, 0, 0, QString()));
    QCoreApplication::processEvents();
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(stackIndex(idOf(s)), 0) << "an item start keeps it at the back";
    EXPECT_EQ(FocusedWindow(display()), table_) << "a command took the focus";
    EXPECT_FALSE(s.isActiveWindow());
}

TEST_F(CustomUnderAWindowManager, OpacityIsTheWindowProperty) {
    TVLCForm& s = screen(0);
    run(s, R"({"FN":20, "AM":1, "AV":128})");
    // 128 of 255 as the 32-bit fraction window managers and compositors read.
    EXPECT_TRUE(WaitFor([&] {
        const QString p = property(idOf(s), "_NET_WM_WINDOW_OPACITY");
        const qulonglong v = p.section(u'=', 1).trimmed().toULongLong();
        return v > 0x80000000ull - 0x01000000ull && v < 0x80000000ull + 0x01000000ull;
    })) << property(idOf(s), "_NET_WM_WINDOW_OPACITY").toStdString();
    run(s, R"({"FN":20, "AM":0})");
    EXPECT_TRUE(WaitFor([&] {
        const QString p = property(idOf(s), "_NET_WM_WINDOW_OPACITY");
        return !p.contains(u'=') || p.section(u'=', 1).trimmed().toULongLong() == 0xFFFFFFFFull;
    }));
}

TEST_F(CustomUnderAWindowManager, OtherProgramsWindowsArePlacedByTitle) {
    TVLCForm& s = screen(1);  // at 500,150, 320 x 180
    const qulonglong backbox = startWindow(other, "Backbox Window", "200x100+50+600");
    ASSERT_TRUE(backbox);
    ASSERT_TRUE(activateTable());

    run(s, R"({"FN":17, "WT":"Backbox Window", "WZ":-1, "WP":0})");
    // The window with its frame covers the screen: the frame at the screen's corner, the
    // client area inside it.
    const QMargins frame = frameExtents(backbox);
    const QRect client = QRect(500, 150, 320, 180).marginsRemoved(frame);
    EXPECT_TRUE(WaitFor([&] {
        const auto w = FindXWindow(display(), "Backbox Window");
        return w && w->rect == client;
    })) << "placed over the screen";
    EXPECT_TRUE(WaitFor([&] { return above(backbox); })) << "WZ -1: always on top";
    ASSERT_TRUE(activateTable());
    EXPECT_GT(stackIndex(backbox), stackIndex(table_));

    run(s, R"({"FN":17, "WT":"Backbox Window", "WZ":-2, "WP":3})");  // no move, no size
    EXPECT_TRUE(WaitFor([&] { return !above(backbox); })) << "WZ -2: not always on top";
    run(s, R"({"FN":17, "WT":"Backbox Window", "WZ":1, "WP":3})");
    EXPECT_TRUE(WaitFor([&] { return stackIndex(backbox) == 0; })) << "WZ 1: the bottom";
    run(s, R"({"FN":17, "WT":"Backbox Window", "WZ":0, "WP":4})");  // no z-order change
    EXPECT_EQ(stackIndex(backbox), 0);
    run(s, R"({"FN":17, "WT":"Backbox Window", "WZ":0, "WP":131})");  // 0x80 + 3: hide only
    EXPECT_TRUE(WaitFor([&] {
        const auto w = FindXWindow(display(), "Backbox Window");
        return w && !w->viewable;
    }));
    EXPECT_EQ(FocusedWindow(display()), table_);
}

TEST_F(CustomUnderAWindowManager, FormOneIsPutAwayAndHidden) {
    TVLCForm& s = screen(0);
    ASSERT_TRUE(startWindow(other, "Form1", "400x300+600+400"));
    run(s, R"({"FN":9})");
    EXPECT_TRUE(WaitFor([&] {
        const auto w = FindXWindow(display(), "Form1");
        return w && !w->viewable && w->rect.width() <= 10 && w->rect.height() <= 10;
    }));
    EXPECT_EQ(FocusedWindow(display()), table_);
}

// The rest of the desktop-window module, which other programs' windows need beyond placing:
// activation, a frame taken away, and the close request the program itself answers.
TEST_F(CustomUnderAWindowManager, OtherWindowsAreActivatedUndecoratedAndAskedToClose) {
    const qulonglong id = startWindow(other, "Helper Window", "200x100+300+500");
    ASSERT_TRUE(id);
    platform::X11Windows desktop;
    const uint32_t found = desktop.findWindowByTitle(QStringLiteral("Helper Window"));
    ASSERT_EQ(found, id);
    EXPECT_EQ(desktop.findWindowByTitle(QString(5000, u'x')), 0u);
    ASSERT_TRUE(activateTable());
    EXPECT_TRUE(desktop.activate(found));
    EXPECT_TRUE(WaitFor([&] { return FocusedWindow(display()) == id; })) << "activated";
    EXPECT_TRUE(desktop.removeDecorations(found));
    EXPECT_TRUE(WaitFor([&] { return frameExtents(id).isNull(); })) << "no frame left";
    EXPECT_TRUE(desktop.moveResize(found, QRect(40, 60, 220, 120)));
    EXPECT_TRUE(WaitFor([&] { return desktop.windowRect(found) == QRect(40, 60, 220, 120); }));
    EXPECT_TRUE(desktop.requestClose(found));
    EXPECT_TRUE(other.waitForFinished(10000)) << "the program closed its window and ended";
    // The X server tears the window down when it notices the closed connection, which may come
    // after the process has been reaped.
    EXPECT_TRUE(WaitFor([&] { return desktop.windowRect(found).isNull(); })) << "the window is gone";
    EXPECT_FALSE(desktop.restack(found, platform::StackPlace::Top)) << "a window that is gone";
}

// External programs (custom command 16): started from the game's folder with their
// parameters, their window found by title on the screen's clock, laid over the screen, and
// the focus given to the named window once the wait is over.
TEST_F(CustomUnderAWindowManager, ALaunchedProgramIsLaidOverTheScreen) {
    TVLCForm& s = screen(1);  // at 500,150, 320 x 180
    const qulonglong target = startWindow(other, "Focus Target", "100x80+900+600");
    ASSERT_TRUE(target);
    ASSERT_TRUE(activateTable());
    WriteFile(TestHome() + "ZNDVideos/Game/Tools/helper.sh", "exec xev \"$@\"\n");
    run(s, R"({"FN":16, "EX":"tools\\Helper.bat", "PR":"-name \"Launched One\" -geometry 200x100+50+600 -event focus",
               "WT":"Launched One", "TO":5, "SH":1, "RS":1, "WZ":-1, "FT":"Focus Target"})");
    const auto w = shown("Launched One");
    ASSERT_TRUE(w) << "the program started with its parameters";
    const qulonglong id = XWindowNumber(w->id);
    advance(100);
    const QRect client = QRect(500, 150, 320, 180).marginsRemoved(frameExtents(id));
    EXPECT_TRUE(WaitFor([&] {
        const auto now = FindXWindow(display(), "Launched One");
        return now && now->rect == client;
    })) << "placed over the screen";
    EXPECT_TRUE(WaitFor([&] { return above(id); })) << "WZ -1: always on top";
    EXPECT_TRUE(WaitFor([&] { return FocusedWindow(display()) == target; })) << "FT activated";
    platform::X11Windows().requestClose(static_cast<uint32_t>(id));
}

TEST_F(CustomUnderAWindowManager, ALaunchWaitsOnlyItsTimeAndPlacesOnlyWhenAsked) {
    TVLCForm& s = screen(0);
    const qulonglong target = startWindow(other, "Late Focus", "100x80+900+600");
    ASSERT_TRUE(target);
    ASSERT_TRUE(activateTable());
    // TO 0: about ten looks, given up once a whole second has passed; a missing program
    // still has its wait.
    run(s, R"({"FN":16, "EX":"missing.exe", "WT":"Never Shown", "TO":0, "FT":"Late Focus"})");
    advance(900);
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(FocusedWindow(display()), table_) << "still looking";
    advance(100);
    EXPECT_TRUE(WaitFor([&] { return FocusedWindow(display()) == target; })) << "given up after a second";

    // RS 0: started, found, left where it opened; SH 0 (as when SH is missing): hidden.
    WriteFile(TestHome() + "ZNDVideos/Game/stay.sh", "exec xev -name \"Stays Put\" -geometry 200x100+60+620 -event focus\n");
    run(s, R"({"FN":16, "EX":"stay.sh", "WT":"Stays Put", "TO":2, "RS":0})");
    ASSERT_TRUE(shown("Stays Put"));
    advance(300);
    WaitFor([] { return false; }, 300);
    auto after = FindXWindow(display(), "Stays Put");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rect.size(), QSize(200, 100)) << "not sized to the screen (300 x 200)";
    EXPECT_GE(after->rect.top(), 620) << "not moved to the screen (at 100,100)";
    EXPECT_TRUE(WaitFor([&] { return (after = FindXWindow(display(), "Stays Put")) && !after->viewable; })) << "SH 0 hides";
    platform::X11Windows().requestClose(static_cast<uint32_t>(XWindowNumber(after->id)));
}

// Browser screens (custom command 14 here, the "JavaScript" screen mode at game start): the
// page's window is found, laid over the screen without a frame, and the driver forwards
// commands to the web page server from then on; the window is asked to close with the screen.
TEST_F(CustomUnderAWindowManager, ABrowserScreenLaysThePageOverTheScreen) {
    TVLCForm& s = screen(2);  // at 700,500, 400 x 225
    s.Layout().chromepath = fakeBrowser("index2.html");
    s.Layout().chromeport = QStringLiteral("8080");
    run(s, R"({"FN":14})");
    EXPECT_EQ(s.screenState(), 3);
    const auto w = shown("index2.html");
    ASSERT_TRUE(w);
    EXPECT_FALSE(ctx_.modes.WebForward);
    advance(100);
    const qulonglong id = XWindowNumber(w->id);
    EXPECT_EQ(s.browserWindow(), id);
    EXPECT_TRUE(ctx_.modes.WebForward);
    EXPECT_TRUE(WaitFor([&] { return frameExtents(id).isNull(); })) << "no frame";
    const QRect screenRect(700, 500, 400, 225);
    for (int i = 0; i < 10 && FindXWindow(display(), "index2.html")->rect != screenRect; ++i) {
        advance(100);
        WaitFor([] { return false; }, 100);
    }
    EXPECT_EQ(FindXWindow(display(), "index2.html")->rect, screenRect);
    QFile args(TestHome() + "Browser/args.txt");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(args.readAll()).split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "--app=http://localhost:8080/ZnDVideos/Game/wwwRoot/index2.html");
    EXPECT_EQ(lines[1], "--disable-plugins");
    EXPECT_TRUE(lines[2].startsWith("--user-data-dir=")) << lines[2].toStdString();

    forms_.back()->retire();
    forms_.pop_back();
    EXPECT_TRUE(WaitFor([&] { return !FindXWindow(display(), "index2.html"); })) << "closed with the screen";
}

TEST_F(CustomUnderAWindowManager, ABrowserThatNeverShowsLeavesForwardingOff) {
    TVLCForm& s = screen(2);
    s.Layout().chromepath = fakeBrowser(nullptr);
    run(s, R"({"FN":14})");
    advance(12000);
    EXPECT_EQ(s.screenState(), 3);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.browserWindow(), 0u);
    EXPECT_FALSE(ctx_.modes.WebForward);
    EXPECT_TRUE(QFile::exists(TestHome() + "Browser/args.txt")) << "the browser was started";
}

}  // namespace
}  // namespace zindo::screens
