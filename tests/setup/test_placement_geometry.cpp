// The placement window's arithmetic: the monitor of a window, the boundary rule, the
// placement buttons, the resize borders and the aspect fields of the setup dialog.
#include <gtest/gtest.h>

#include "setup/placement_geometry.h"
#include "setup/setup_form.h"

namespace zindo::setup {
namespace {

// Two monitors side by side, each 960 x 1080, with the right one starting at x 960.
const QRect kLeft(0, 0, 960, 1080);
const QRect kRight(960, 0, 960, 1080);
const QList<QRect> kMonitors{kLeft, kRight};

TEST(PlacementGeometry, TheMonitorHoldsTheCentreElseTheNearestOne) {
    // The window's centre x decides: 600 + 400/2 = 800 falls on the left monitor, 800 + 200 = 1000
    // on the right. A window on no monitor goes to the nearest one, and with no monitors the
    // result is an empty QRect.
    EXPECT_EQ(MonitorOf(QRect(600, 100, 400, 300), kMonitors), kLeft);  // centre 800
    EXPECT_EQ(MonitorOf(QRect(800, 100, 400, 300), kMonitors), kRight);  // centre 1000
    EXPECT_EQ(MonitorOf(QRect(-900, 10, 100, 100), kMonitors), kLeft);   // off to the left
    EXPECT_EQ(MonitorOf(QRect(5000, 2000, 100, 100), kMonitors), kRight);
    EXPECT_EQ(MonitorOf(QRect(0, 0, 10, 10), {}), QRect());
}

TEST(PlacementGeometry, BoundaryRule) {
    struct Case {
        const char* what;
        QRect window;
        QRect want;
    };
    // Top and left overflow move the window, while right and bottom overflow cut its size. For
    // example, 1700 + 400 = 2100 passes 1920, so the width becomes 1920 - 1700 = 220. A window
    // larger than its monitor becomes the monitor.
    const Case cases[] = {
        {"inside: unchanged", QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},
        {"above the top: moved down", QRect(100, -50, 400, 300), QRect(100, 0, 400, 300)},
        {"left of the monitor: moved in", QRect(1000 - 100, 10, 400, 300), QRect(960, 10, 400, 300)},
        {"past the right edge: cut", QRect(1700, 10, 400, 300), QRect(1700, 10, 220, 300)},
        {"past the bottom: cut", QRect(1000, 900, 400, 300), QRect(1000, 900, 400, 180)},
        {"bigger than the monitor: the monitor", QRect(900, -10, 1200, 1200), QRect(960, 0, 960, 1080)},
    };
    for (const Case& c : cases) {
        const QRect monitor = MonitorOf(c.window, kMonitors);
        EXPECT_EQ(KeepInsideMonitor(c.window, monitor), c.want) << c.what;
    }
    EXPECT_EQ(KeepInsideMonitor(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10)) << "no monitor: unchanged";
}

TEST(PlacementGeometry, PlacementButtons) {
    const QRect w(1000, 100, 401, 301);
    struct Case {
        const char* what;
        Placement how;
        QRect window;
        QRect want;
    };
    // The centring rounds down: x = 960 + (960 - 401) / 2 = 1239 and y = (1080 - 301) / 2 = 389.
    // For the ratios only the width counts: 1000 / 1.7777777777 is a little above 562.5 and rounds
    // up to 563. A height of exactly .5 rounds to even, so 250.5 gives 250 and 251.5 gives 252.
    const Case cases[] = {
        {"<- FULL ->", Placement::FullWidth, w, QRect(960, 100, 960, 301)},
        {"<- Center -> (integer division)", Placement::CenterHorizontally, w, QRect(1239, 100, 401, 301)},
        {"^  Full  v", Placement::FullHeight, w, QRect(1000, 0, 401, 1080)},
        {"^ Center v", Placement::CenterVertically, w, QRect(1000, 389, 401, 301)},
        {"Full Screen", Placement::FullScreen, w, kRight},
        {"16:9 of 1280", Placement::Ratio16x9, QRect(0, 0, 1280, 5), QRect(0, 0, 1280, 720)},
        {"16:9 by the constant 1.7777777777 (562.50000000352)", Placement::Ratio16x9, QRect(0, 0, 1000, 5), QRect(0, 0, 1000, 563)},
        {"4:1 of 1280", Placement::Ratio4x1, QRect(0, 0, 1280, 5), QRect(0, 0, 1280, 320)},
        {"4:1 half to even (250.5)", Placement::Ratio4x1, QRect(0, 0, 1002, 5), QRect(0, 0, 1002, 250)},
        {"4:1 half to even (251.5)", Placement::Ratio4x1, QRect(0, 0, 1006, 5), QRect(0, 0, 1006, 252)},
    };
    for (const Case& c : cases) EXPECT_EQ(Place(c.how, c.window, kRight), c.want) << c.what;
}

TEST(PlacementGeometry, BordersWithinTwiceTheFrameResize) {
    const QSize s(400, 300);
    auto edges = [&](int x, int y) {
        // The band is 8 pixels wide, so offsets 0 to 7 from an edge grab it: 7 grabs left, and 393
        // = 400 - 7 grabs right.
        const GrabbedEdges e = HitBorder(QPoint(x, y), s, 8);
        return QString("%1%2%3%4").arg(e.left ? "L" : "").arg(e.top ? "T" : "").arg(e.right ? "R" : "").arg(e.bottom ? "B" : "");
    };
    EXPECT_EQ(edges(3, 3), "LT");
    EXPECT_EQ(edges(397, 2), "TR");
    EXPECT_EQ(edges(2, 297), "LB");
    EXPECT_EQ(edges(395, 295), "RB");
    EXPECT_EQ(edges(200, 4), "T");
    EXPECT_EQ(edges(200, 296), "B");
    EXPECT_EQ(edges(7, 150), "L");
    EXPECT_EQ(edges(393, 150), "R");
    EXPECT_EQ(edges(8, 8), "") << "the band ends at 8 pixels";
    EXPECT_EQ(edges(200, 150), "");
}

TEST(PlacementGeometry, DraggingEdgesKeepsTheOppositeOnesAndAMinimumSize) {
    const QRect start(100, 100, 400, 300);
    GrabbedEdges br;
    br.right = br.bottom = true;
    // Grabbed edges move by the delta, and their opposite edges stay fixed. For top-left, -20 and
    // 30 give x 80 and width 420, y 130 and height 270.
    EXPECT_EQ(DragEdges(start, br, QPoint(50, 40), 10), QRect(100, 100, 450, 340));
    GrabbedEdges tl;
    tl.left = tl.top = true;
    EXPECT_EQ(DragEdges(start, tl, QPoint(-20, 30), 10), QRect(80, 130, 420, 270));
    // A delta that would invert the window is clamped to the minimum of 10, measured from the
    // fixed right and bottom edges at 500 and 400.
    EXPECT_EQ(DragEdges(start, tl, QPoint(1000, 1000), 10), QRect(490, 390, 10, 10));
}

TEST(SetupAspect, FieldsGiveTheirNumbersOr16By9) {
    // Each field is trimmed and parsed on its own. Text that does not parse, overflows or is empty
    // falls back to 16 for the width and 9 for the height.
    EXPECT_EQ(AspectFromFields("", ""), QSize(16, 9));
    EXPECT_EQ(AspectFromFields("4", "3"), QSize(4, 3));
    EXPECT_EQ(AspectFromFields("x", " 21 "), QSize(16, 21));
    EXPECT_EQ(AspectFromFields("99999999999", "-"), QSize(16, 9));
}

}  // namespace
}  // namespace zindo::setup
