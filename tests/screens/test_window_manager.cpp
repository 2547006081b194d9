// Screen windows under a window manager (Openbox on an Xvfb of the test's own): an item start
// brings a ForceFocus screen to the front and sends a ForceZBack screen to the back, a
// stay-on-top screen stays above the table, and none of them takes the keyboard focus from
// the table's window (another program's).
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "common/clock.h"
#include "context/driver_modes.h"
#include "context/screen_table.h"
#include "screen_test_support.h"
#include "screens/screen_window.h"
#include "scripted_screen.h"
#include "../support/desktop_session.h"

namespace zindo::screens {
namespace {

using testing::EnsureApp;
using testing::ScriptedPlayer;
using testing::TestHome;
using testing::WriteFile;
using namespace zindo::testing;

// The display of this binary's own Xvfb with Openbox, started by the first test (before the
// QApplication exists, so that it connects there) and ended when the binary exits.
QString g_display;

// Position in the window manager's stacking order, bottom first; -1 when not listed.
int StackIndex(qulonglong id) { return RootWindowList(g_display, "_NET_CLIENT_LIST_STACKING").indexOf(id); }

TEST(ScreensUnderAWindowManager, FrontBackAndAboveWithoutTakingTheFocus) {
    const QString missing = MissingPrograms({"Xvfb", "openbox", "xev", "xdotool", "xprop", "xwininfo"});
    if (!missing.isEmpty()) GTEST_SKIP() << "a window manager desktop needs " << missing.toStdString();
    static std::unique_ptr<PrivateXServer> desktop;
    if (!desktop) {
        desktop = StartOpenboxDesktop();
        ASSERT_TRUE(desktop) << "Xvfb with Openbox did not start";
        g_display = desktop->display();
        qputenv("DISPLAY", g_display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    EnsureApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString home = TestHome();
    // Three screens over the place where the table's window stands.
    WriteFile(home + "ZindoPlayer.ini",
              "[INFO]\nScreenXPos=100\nScreenYPos=100\nScreenWidth=300\nScreenHeight=200\n"
              "[INFO1]\nScreenXPos=500\nScreenYPos=100\nScreenWidth=300\nScreenHeight=200\n"
              "[INFO2]\nScreenXPos=900\nScreenYPos=100\nScreenWidth=300\nScreenHeight=200\n");
    WriteFile(home + "ZNDVideos/Game/clips/a.mp4", "x");

    QProcess table;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_display);
    table.setProcessEnvironment(env);
    EndWithTest(table);
    table.start(QStringLiteral("xev"), {"-name", "PlayfieldTable", "-geometry", "1300x400+0+0", "-event", "focus"});
    std::optional<XWindowInfo> tableWin;
    ASSERT_TRUE(WaitFor([&] { return (tableWin = FindXWindow(g_display, "PlayfieldTable")) && tableWin->viewable; }));
    const qulonglong tableId = XWindowNumber(tableWin->id);
    auto activateTable = [&] {
        return RunOnDisplay(g_display, "xdotool", {"windowactivate", "--sync", QString::number(tableId)}).has_value() &&
               WaitFor([&] { return FocusedWindow(g_display) == tableId; });
    };

    common::ManualClock clock;
    context::DriverContext ctx{clock};  // before the windows, which use it
    std::vector<ScriptedPlayer*> players;
    std::vector<std::unique_ptr<TVLCForm>> forms;
    for (int n : {0, 1, 2}) forms.push_back(MakeScriptedScreen(ctx, players, n));
    TVLCForm& front = *forms[0];  // ForceFocus (the default)
    TVLCForm& back = *forms[1];
    back.Stacking().ForceFocus = false;
    back.Stacking().ForceZBack = true;
    TVLCForm& onTop = *forms[2];  // "ForceOn"
    onTop.Stacking().ForceFocus = false;
    onTop.setStayOnTop(true);
    auto idOf = [](TVLCForm& f) { return static_cast<qulonglong>(f.winId()); };
    for (auto& f : forms) {
        const qulonglong id = idOf(*f);
        EXPECT_TRUE(WaitFor([&] { return StackIndex(id) >= 0; }))
            << f->windowTitle().toStdString() << " never managed";
    }

    ASSERT_TRUE(activateTable()) << "the table window never got the focus";
    EXPECT_LT(StackIndex(idOf(front)), StackIndex(tableId)) << "the activated table is raised over a plain screen";

    for (auto& f : forms) ASSERT_TRUE(f->PlayListEx("clips", "a.mp4", -1, 5, 0, 0, QString()));
    EXPECT_TRUE(WaitFor([&] { return StackIndex(idOf(front)) > StackIndex(tableId); })) << "ForceFocus brings to the front";
    EXPECT_TRUE(WaitFor([&] { return StackIndex(idOf(back)) == 0; })) << "ForceZBack sends to the back";
    EXPECT_GT(StackIndex(idOf(onTop)), StackIndex(tableId)) << "a stay-on-top screen stays above";
    EXPECT_EQ(FocusedWindow(g_display), tableId) << "an item start took the focus";
    for (auto& f : forms) EXPECT_FALSE(f->isActiveWindow()) << f->windowTitle().toStdString();

    // The table clicked again: only the stay-on-top screen remains above it.
    ASSERT_TRUE(activateTable());
    EXPECT_TRUE(WaitFor([&] { return StackIndex(idOf(front)) < StackIndex(tableId); }));
    EXPECT_GT(StackIndex(idOf(onTop)), StackIndex(tableId)) << "a stay-on-top screen stays above the active table";

    // Leaving the stay-on-top state puts the screen back among the normal windows.
    onTop.setStayOnTop(false);
    ASSERT_TRUE(activateTable());
    EXPECT_TRUE(WaitFor([&] { return StackIndex(idOf(onTop)) < StackIndex(tableId); }));
    EXPECT_EQ(FocusedWindow(g_display), tableId);

    for (auto& f : forms) f->retire();
    forms.clear();
    EndProcess(table);
}

}  // namespace
}  // namespace zindo::screens
