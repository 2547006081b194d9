// Screen windows under a window manager (Openbox on an Xvfb of the test's own): an item start
// brings a ForceFocus screen to the front and sends a ForceZBack screen to the back, a
// stay-on-top screen stays above the table, and none of them takes the keyboard focus from
// the table's window (another program's).
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "../support/desktop_session.h"
#include "common/clock.h"
#include "scripted_player.h"
#include "screen_test_support.h"
#include "screens/screen_process.h"
#include "screens/screen_table.h"
#include "screens/vlc_form.h"

namespace zindo {
namespace {

using testing::EnsureApp;
using testing::ScriptedPlayer;
using testing::TestHome;
using testing::WriteFile;
using namespace zindo::testing;

// The desktop this binary runs on, set up by main(); empty display with a reason to skip.
QString g_display;
QString g_skipReason;

// Position in the window manager's stacking order, bottom first; -1 when not listed.
int StackIndex(qulonglong id) { return RootWindowList(g_display, "_NET_CLIENT_LIST_STACKING").indexOf(id); }

TEST(ScreensUnderAWindowManager, FrontBackAndAboveWithoutTakingTheFocus) {
    if (g_display.isEmpty()) GTEST_SKIP() << g_skipReason.toStdString();
    EnsureApp();
    ScreenProcess() = ScreenProcessState{};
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

    ManualClock clock;
    std::vector<ScriptedPlayer*> players;
    std::vector<std::unique_ptr<TVLCForm>> forms;
    for (int n : {0, 1, 2}) {
        auto f = std::make_unique<TVLCForm>(clock, [&players](QObject* owner, const QString&) {
            return std::make_unique<ScriptedPlayer>(owner, &players);
        });
        f->setScreenNumber(n);
        f->InitRoot("Game");
        f->loadINISettings();
        f->addPlayList("clips", 0, 0, 100);
        f->showWindow();
        forms.push_back(std::move(f));
    }
    TVLCForm& front = *forms[0];  // ForceFocus (the default)
    TVLCForm& back = *forms[1];
    back.ForceFocus = false;
    back.ForceZBack = true;
    TVLCForm& onTop = *forms[2];  // "ForceOn"
    onTop.ForceFocus = false;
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
}  // namespace zindo

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    using namespace zindo::testing;
    std::unique_ptr<PrivateXServer> x;
    const QString missing = MissingPrograms({"Xvfb", "openbox", "xev", "xdotool", "xprop", "xwininfo"});
    if (!missing.isEmpty()) {
        zindo::g_skipReason = QStringLiteral("a window manager desktop needs ") + missing;
    } else {
        x = std::make_unique<PrivateXServer>();
        if (x->display().isEmpty() || !x->startOpenbox()) {
            std::fprintf(stderr, "Xvfb with Openbox did not come up\n");
            return 1;
        }
        zindo::g_display = x->display();
        qputenv("DISPLAY", x->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    const int rc = RUN_ALL_TESTS();
    return rc;
}
