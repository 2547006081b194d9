// Custom geometry strings: item parsing and robustness against garbage.
#include <gtest/gtest.h>

#include <random>

#include "screen_test_support.h"
#include "screens/custom_geometry.h"

namespace zindo::screens {
namespace {

// Only screen 2 has a stored position, 100,200 at 800x600; every other number yields a ScreenRect
// beginning with -99, which the planner reads as no stored position (the "3,..." case expects no
// change).
ScreenRect Stored(int n) { return n == 2 ? ScreenRect::FromXYWH(100, 200, 800, 600) : ScreenRect{-99, 0, 0, 0}; }

// Each text is planned against an 800x600 window, and the plan's change, rect, extra and workspace
// flag are checked.
TEST(CustomGeometryPlan, ItemsAndDefaults) {
    struct Case {
        const char* text;
        GeometryChange change;
        QRect rect;
        GeometryExtra extra;
        bool workspace;
    };
    // Worked values: "101,25,25,50,50" takes percentages of the 800x600 window, so 25% gives 200
    // and 150 and 50% gives 400 and 300; "2,0,50,100,50" works on screen 2's stored rect, so y =
    // 200 + 50% of 600 = 500 and the height is 300.
    const std::vector<Case> cases = {
        {"101,25,25,50,50", GeometryChange::Hole, QRect(200, 150, 400, 300), GeometryExtra::None, false},
        {"101,a,b,c,d", GeometryChange::Hole, QRect(0, 0, 0, 0), GeometryExtra::None, false},
        {"100,1,2", GeometryChange::None, QRect(), GeometryExtra::None, false},
        {"100,,,,", GeometryChange::Window, QRect(0, 0, 640, 480), GeometryExtra::None, false},
        {"$64,1,2,3,4", GeometryChange::Window, QRect(1, 2, 3, 4), GeometryExtra::None, false},  // hex mode 100
        {"2,0,50,100,50", GeometryChange::Window, QRect(100, 500, 800, 300), GeometryExtra::None, false},
        {"3,0,50,100,50", GeometryChange::None, QRect(), GeometryExtra::None, false},  // no stored position
        {"99,0,0,-50,50", GeometryChange::VideoArea, QRect(0, 0, 0, 300), GeometryExtra::None, false},
        {"2,0,0,100,100,6", GeometryChange::Window, QRect(100, 200, 800, 600), GeometryExtra::ChildScreen, false},
        {"250,0,0,0,0,8", GeometryChange::None, QRect(), GeometryExtra::None, false},
        {"250,0,0,0,0,x,y", GeometryChange::None, QRect(), GeometryExtra::None, true},
        {"250,0,0,0,0,1,2,3", GeometryChange::None, QRect(), GeometryExtra::None, false},  // eight items: no extra
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GeometryPlan plan = PlanCustomGeometry(c.text, QSize(800, 600), Stored);
        EXPECT_EQ(plan.change, c.change);
        // Cases with no change carry an empty rect that is not compared.
        if (c.change != GeometryChange::None) {
            EXPECT_EQ(plan.rect, c.rect);
        }
        EXPECT_EQ(plan.extra, c.extra);
        EXPECT_EQ(plan.workspace, c.workspace);
    }
    // Workspace items that do not parse leave the workspace at 1920x1080.
    const GeometryPlan ws = PlanCustomGeometry("250,0,0,0,0,x,y", QSize(800, 600), Stored);
    EXPECT_EQ(ws.workspaceWidth, 1920);
    EXPECT_EQ(ws.workspaceHeight, 1080);
    // The child-screen extra names screen 2 as parent whatever the window size.
    EXPECT_EQ(PlanCustomGeometry("2,0,0,100,100,6", QSize(1, 1), Stored).parentScreen, 2);
}

// Random joins of tokens (overflowing numbers, nan, inf, hex, quotes, control characters) must
// still give rects inside the coordinate and size limits.
TEST(CustomGeometryPlan, GarbageNeverLeavesTheCoordinateRange) {
    const char* tokens[] = {"", "1e308", "-1e308", "nan", "inf", "0x7fffffff", "$ff", "99999999999999999999",
                            "-2147483648", "101", "100", "99", "2", "\"", ",", " ", "abc", "0.5", "-0.5", "1.5e9",
                            "\"1,2\"", "\t", "\x01", "1920", "-0"};
    // The fixed seed 7 makes all 3000 rounds repeat exactly.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> count(0, 9), pick(0, static_cast<int>(std::size(tokens)) - 1), sep(0, 2);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int n = count(gen);
        for (int i = 0; i < n; ++i) {
            // About one separator in three is a space, the rest commas.
            if (i) text += sep(gen) == 0 ? QStringLiteral(" ") : QStringLiteral(",");
            text += QString::fromLatin1(tokens[pick(gen)]);
        }
        const QSize window(std::uniform_int_distribution<int>(0, kMaxSizePx)(gen),
                           std::uniform_int_distribution<int>(0, kMaxSizePx)(gen));
        const GeometryPlan plan = PlanCustomGeometry(text, window, Stored);
        SCOPED_TRACE(text.toStdString());
        // Only Window and VideoArea plans are bounded here.
        if (plan.change == GeometryChange::Window || plan.change == GeometryChange::VideoArea) {
            ASSERT_GE(plan.rect.width(), 0);
            ASSERT_GE(plan.rect.height(), 0);
            ASSERT_LE(plan.rect.width(), kMaxSizePx);
            ASSERT_GE(plan.rect.x(), kMinCoordPx);
            ASSERT_LE(plan.rect.x(), kMaxCoordPx);
        }
    }
}

}  // namespace
}  // namespace zindo::screens
