// The desktop platform choice: X11 wherever an X display is reachable (a Wayland session's
// XWayland included), offscreen without one, the user's explicit choice kept; Qt's scaling
// variables always neutralised.
#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include "platform/desktop_platform.h"

using zindo::platform::DesktopPlatformPlan;
using zindo::platform::PlanDesktopPlatform;

namespace {

// Built from an empty environment, not the process's own, so the machine running the test cannot
// change the plan.
QProcessEnvironment Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
    QProcessEnvironment env;
    for (const auto& [name, value] : vars) env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return env;
}

// The value the plan gives a variable: "<unset>" when removed, "<kept>" when untouched.
QByteArray Planned(const DesktopPlatformPlan& plan, const char* name) {
    // plan.changes holds pairs of a name and an optional value; the first pair that matches
    // decides, and an empty value means the variable is removed.
    for (const auto& [n, v] : plan.changes)
        if (n == name) return v ? *v : QByteArrayLiteral("<unset>");
    return QByteArrayLiteral("<kept>");
}

struct PlatformCase {
    const char* what;
    std::initializer_list<std::pair<const char*, const char*>> env;
    // The expected plan.platform is empty when the user's own choice is kept.
    const char* platform;  // QT_QPA_PLATFORM afterwards, "<kept>" for the user's own
};

TEST(DesktopPlatform, ChoosesX11WheneverAnXDisplayIsReachable) {
    const PlatformCase cases[] = {
        {"no display at all", {}, "offscreen"},
        {"plain X session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, "xcb"},
        {"Wayland session with XWayland",
         {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
         "xcb"},
        {"Wayland session without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
         "offscreen"},
        {"empty DISPLAY is no display", {{"DISPLAY", ""}}, "offscreen"},
        {"the user's wayland stays", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, "<kept>"},
        {"the user's offscreen with options stays",
         {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen:configfile=/tmp/s.json"}}, "<kept>"},
        {"an empty QT_QPA_PLATFORM is no choice", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}}, "xcb"},
    };
    // Each case checks both the planned variable and plan.platform, which holds the chosen
    // platform name and stays empty when nothing was chosen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DesktopPlatformPlan plan = PlanDesktopPlatform(Env(c.env));
        EXPECT_EQ(Planned(plan, "QT_QPA_PLATFORM"), QByteArray(c.platform));
        // "<kept>" is only this test's marker, so it becomes an empty expected platform here.
        EXPECT_EQ(plan.platform, QByteArray(c.platform) == "<kept>" ? QByteArray() : QByteArray(c.platform));
    }
}

TEST(DesktopPlatform, ScalingVariablesNeverSurvive) {
    const DesktopPlatformPlan plan = PlanDesktopPlatform(Env({{"DISPLAY", ":0"},
                                                              {"QT_SCALE_FACTOR", "2"},
                                                              {"QT_SCREEN_SCALE_FACTORS", "2;1.5"},
                                                              {"QT_AUTO_SCREEN_SCALE_FACTOR", "1"},
                                                              {"QT_ENABLE_HIGHDPI_SCALING", "1"},
                                                              {"QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough"},
                                                              {"QT_USE_PHYSICAL_DPI", "1"},
                                                              {"QT_FONT_DPI", "192"},
                                                              {"GDK_SCALE", "2"}}));
    // These five Qt variables are removed outright.
    for (const char* gone : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI"})
        EXPECT_EQ(Planned(plan, gone), "<unset>") << gone;
    // This variable is set to "0" rather than removed, and the font DPI is forced to 96: these two
    // are overwritten, not dropped.
    EXPECT_EQ(Planned(plan, "QT_ENABLE_HIGHDPI_SCALING"), "0");
    EXPECT_EQ(Planned(plan, "QT_FONT_DPI"), "96");
    EXPECT_EQ(Planned(plan, "GDK_SCALE"), "<kept>") << "not Qt's: left alone";

    // Scaling is switched off even when the environment never mentioned it.
    const DesktopPlatformPlan bare = PlanDesktopPlatform(Env({}));
    EXPECT_EQ(Planned(bare, "QT_ENABLE_HIGHDPI_SCALING"), "0");
    // A removal is planned only for a variable that is present, while the "0" above is planned
    // always.
    EXPECT_EQ(Planned(bare, "QT_SCALE_FACTOR"), "<kept>") << "nothing to remove";
}

}  // namespace
