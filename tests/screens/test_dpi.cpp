// Screen rectangles are device pixels even on a screen that asks for a device pixel ratio
// of 2: the driver turns Qt's high-DPI scaling off before the application starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include "common/clock.h"
#include "platform/desktop_platform.h"
#include "screen_test_support.h"
#include "screens/screen_window.h"

namespace zindo::screens {
namespace {

TEST(ScreenPixels, RectanglesAreDevicePixelsOnAHighDpiScreen) {
    QTemporaryDir dir;
    const QString config = dir.path() + "/screens.json";
    testing::WriteFile(config, R"({"screens":[{"name":"S1","x":0,"y":0,"width":3840,"height":2160,)"
                               R"("logicalDpi":192,"logicalBaseDpi":96,"dpr":2}]})");
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    testing::TestHome();
    platform::PrepareDesktopPlatform();
    int argc = 1;
    char name[] = "test_screens_dpi";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    common::ManualClock clock;
    context::DriverContext ctx{clock};
    TVLCForm form(ctx);
    form.setWindowRectPx(QRect(1001, 501, 641, 361));
    form.showWindow();
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(form.windowHandle()->devicePixelRatio(), 1.0);
    EXPECT_EQ(form.windowRectPx(), QRect(1001, 501, 641, 361));
    EXPECT_EQ(form.windowHandle()->handle() ? form.windowHandle()->geometry() : QRect(), QRect(1001, 501, 641, 361));
}

}  // namespace
}  // namespace zindo::screens
