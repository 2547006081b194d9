// Type-1, 3, 4, 23 and 26 commands through the real command dispatcher onto real screen
// windows under Xvfb, with the screen factory behind the dispatcher's screen creation.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "common/clock.h"
#include "context/driver_modes.h"
#include "context/screen_table.h"
#include "driver/dispatcher.h"
#include "game/game_init.h"
#include "factory_services.h"
#include "screen_test_support.h"
#include "screens/screen_factory.h"
#include "screens/screen_window.h"
#include "x11_support.h"

namespace zindo::screens {
namespace {

using testing::FactoryServices;
using testing::ListWindow;
using testing::WaitFor;

// Drives the real command dispatcher, built over a manual clock, factory services and a game
// initializer, with JSON commands, and checks through the X11 window lister where each screen
// window ends up. The helpers read a slot's native window id and poll until the lister reports the
// expected title and absolute rectangle, or no viewable window at all. Screens 0, 2 and 5 are
// created with type 1, the clock fires their first-run timers, types 23, 3, 26 and 4 then act on
// them, and slot 0 is finally replaced.
WId IdOf(context::ScreenTable& screens, int n) { return dynamic_cast<TVLCForm*>(screens.at(n))->winId(); }

bool Shows(context::ScreenTable& screens, int n, const QString& title, const QRect& rect) {
    return WaitFor([&] {
        const auto l = ListWindow(IdOf(screens, n));
        return l && l->title == title && l->rect == rect;
    });
}

// ListWindow gives nothing when xwininfo fails or the window is not IsViewable, so an unmapped
// window counts as hidden.
bool Hidden(context::ScreenTable& screens, int n) {
    return WaitFor([&] { return !ListWindow(IdOf(screens, n)).has_value(); });
}

TEST(ScreenCommandsOnX11, TypeOneCreatesAndOtherTypesAct) {
    testing::EnsureApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the xcb platform (Xvfb)";
    // Only the INFO5 section carries hidestopped=1, and screen 5 is the one expected to stay
    // hidden after the first-run timers.
    testing::WriteFile(testing::TestHome() + "ZindoPlayer.ini",
                       "[INFO]\nScreenXPos=10\nScreenYPos=20\nScreenWidth=320\nScreenHeight=200\n"
                       "[INFO2]\nScreenXPos=400\nScreenYPos=100\nScreenWidth=640\nScreenHeight=360\n"
                       "[INFO5]\nScreenXPos=1100\nScreenYPos=500\nScreenWidth=500\nScreenHeight=300\nhidestopped=1\n");
    common::ManualClock clock;
    context::DriverContext ctx{clock};
    FactoryServices services(ctx);
    game::GameInit game(ctx, services);
    driver::CommandDispatcher dispatcher(ctx, services, game);
    auto send = [&](const char* text) { dispatcher.ProcessJSONMsg(QString::fromUtf8(text), false); };

    send(R"({"mt":1, "SN":0, "root": "Game"})");
    send(R"({"mt":1, "SN":2, "root": "Game"})");
    send(R"({"mt":1, "SN":5, "root": "Game"})");
    ASSERT_NE(ctx.screens.at(0), nullptr);
    ASSERT_NE(ctx.screens.at(2), nullptr);
    ASSERT_NE(ctx.screens.at(5), nullptr);
    EXPECT_EQ(ctx.screens.at(5)->MediaFolder(), testing::TestHome() + "ZNDVideos/Game/");
    // Three type-1 messages leave three entries here, one per created screen.
    EXPECT_EQ(services.batchFolders.size(), 3);

    clock.advance(1000);  // first-run timers: state 0 shows, state 1 (screen 5) stays hidden
    EXPECT_TRUE(Shows(ctx.screens, 0, "ZNDSCREEN0", QRect(10, 20, 320, 200)));
    EXPECT_TRUE(Shows(ctx.screens, 2, "ZNDSCREEN2", QRect(400, 100, 640, 360)));
    EXPECT_TRUE(Hidden(ctx.screens, 5));

    send(R"({"mt":23, "SN":5, "Func":"show"})");
    EXPECT_TRUE(Shows(ctx.screens, 5, "ZNDSCREEN5", QRect(1100, 500, 500, 300)));
    // Position and width come from the message (700, 150, 800), but the listed height stays 360
    // from the settings rather than 1.
    send(R"({"mt":3,"SN":2,"x":700,"y":150,"width":800,"height":1,"popup":1})");
    EXPECT_TRUE(Shows(ctx.screens, 2, "ZNDSCREEN2", QRect(700, 150, 800, 360)));
    EXPECT_EQ(ctx.screens.at(2)->screenState(), 1);
    // The 4:3 aspect command leaves the listed rectangle at 700, 150, 800 by 360.
    send(R"({"mt":26, "SN":2, "AWide":4, "AHeight":3})");
    EXPECT_TRUE(Shows(ctx.screens, 2, "ZNDSCREEN2", QRect(700, 150, 800, 360)));
    send(R"({"mt":4, "SN":2})");
    EXPECT_TRUE(Hidden(ctx.screens, 2));
    send(R"({"mt":23, "SN":5, "Func":"hide"})");
    EXPECT_TRUE(Hidden(ctx.screens, 5));
    send(R"({"mt":23, "SN":0, "Func":"HIDE"})");  // texts are exact: nothing happens
    EXPECT_TRUE(Shows(ctx.screens, 0, "ZNDSCREEN0", QRect(10, 20, 320, 200)));

    // A second type 1 replaces the window of the slot; the old one goes away.
    const WId oldId = IdOf(ctx.screens, 0);
    context::ScreenWindowApi* old = ctx.screens.at(0);
    send(R"({"mt":1, "SN":0, "root": "Game"})");
    EXPECT_NE(ctx.screens.at(0), old);
    // The old window goes through deferred deletion, so posted deletes are flushed inside each
    // poll; its id was read beforehand, while the slot still held it.
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !ListWindow(oldId).has_value();
    }));
    // The replacement window only shows after its own first-run timer fires.
    clock.advance(1000);
    EXPECT_TRUE(Shows(ctx.screens, 0, "ZNDSCREEN0", QRect(10, 20, 320, 200)));

    testing::FreeAllScreens(ctx.screens);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace zindo::screens
