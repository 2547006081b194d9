/*
 * Turns a comma-separated geometry string into a GeometryPlan without touching any window. The
 * first item's mode picks a hole, an absolute window, a video area or a window placed relative to
 * a stored screen rectangle, and items one to four give the rectangle. A sixth or seventh item
 * adds an extra or a workspace size. Numbers pass through GeometryNumber, then are rounded half to
 * even and clamped.
 */
#include "screens/custom_geometry.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "common/commatext.h"
#include "common/ini.h"
#include "common/rounding.h"

namespace zindo::screens {

double GeometryNumber(const QStringList& items, int index, double def) {
    if (index < 0 || index >= items.size()) return def;
    bool ok = false;
    // The C locale keeps "." as the decimal point whatever the system locale, and trimming accepts
    // items with surrounding spaces.
    const double v = QLocale::c().toDouble(items[index].trimmed(), &ok);
    return ok && std::isfinite(v) ? v : def;
}

int PercentOfPx(double pct, int total_px) {
    const double v = pct * static_cast<double>(total_px) / 100.0;
    if (!std::isfinite(v)) return 0;
    // Bounding to ±1e9 before rounding keeps the integer conversion defined, for example for 1e12
    // % of a 1920 px window.
    const double bounded = std::clamp(v, -1.0e9, 1.0e9);
    return ClampCoordPx(common::RoundHalfEven(bounded));
}

namespace {
int RoundedPx(double v) { return ClampCoordPx(common::RoundHalfEven(std::clamp(v, -1.0e9, 1.0e9))); }
}  // namespace

GeometryPlan PlanCustomGeometry(const QString& text, QSize window_px,
                                const std::function<ScreenRect(int)>& storedRect) {
    GeometryPlan plan;
    plan.items = common::SplitCommaText(text);
    const QStringList& it = plan.items;
    // With fewer than five items the plan keeps mode -1 and change None, but it still holds the
    // split items.
    if (it.size() < 5) return plan;

    plan.mode = common::ParseIniInteger(it[0]).value_or(-1);
    const int W = window_px.width();
    const int H = window_px.height();
    // Percent of the window: mode 101 with x = 10 on a 1920 px wide window gives 1920 * 10 / 100 =
    // 192 px.
    if (plan.mode == 101) {
        plan.change = GeometryChange::Hole;
        plan.rect = QRect(PercentOfPx(GeometryNumber(it, 1, 0), W), PercentOfPx(GeometryNumber(it, 2, 0), H),
                          PercentOfPx(GeometryNumber(it, 3, 0), W), PercentOfPx(GeometryNumber(it, 4, 0), H));
    } else if (plan.mode == 100) {
        plan.change = GeometryChange::Window;
        plan.rect = ScreenRect::FromXYWH(RoundedPx(GeometryNumber(it, 1, 0)), RoundedPx(GeometryNumber(it, 2, 0)),
                                         RoundedPx(GeometryNumber(it, 3, 640)), RoundedPx(GeometryNumber(it, 4, 480)))
                        .toQRect();
    } else if (plan.mode == 99) {
        plan.change = GeometryChange::VideoArea;
        plan.rect = QRect(PercentOfPx(GeometryNumber(it, 1, 0), W), PercentOfPx(GeometryNumber(it, 2, 0), H),
                          ClampSizePx(PercentOfPx(GeometryNumber(it, 3, 0), W)),
                          ClampSizePx(PercentOfPx(GeometryNumber(it, 4, 0), H)));
    } else if (plan.mode >= 0 && plan.mode <= 98) {
        // Without a lookup, a left edge of -99 marks no stored position and nothing changes; a
        // stored rectangle with a negative left edge is treated the same way.
        const ScreenRect r = storedRect ? storedRect(plan.mode) : ScreenRect{-99, 0, 0, 0};
        if (r.Left >= 0) {
            plan.change = GeometryChange::Window;
            // Edge and offset are added in long long, not in int.
            plan.rect = ScreenRect::FromXYWH(static_cast<long long>(r.Left) + PercentOfPx(GeometryNumber(it, 1, 0), r.Width()),
                                             static_cast<long long>(r.Top) + PercentOfPx(GeometryNumber(it, 2, 0), r.Height()),
                                             PercentOfPx(GeometryNumber(it, 3, 0), r.Width()),
                                             PercentOfPx(GeometryNumber(it, 4, 0), r.Height()))
                            .toQRect();
        }
    }

    // Exactly six items read an extra and exactly seven a workspace, so the seven-item form never
    // reads its sixth item as an extra. For example, "3,0,0,50,50,6" gives ChildScreen with
    // parentScreen 3.
    if (it.size() == 6) {
        switch (RoundedPx(GeometryNumber(it, 5, 0))) {
            case 1: plan.extra = GeometryExtra::Rotate; plan.rotation_deg = 90; break;
            case 2: plan.extra = GeometryExtra::Rotate; plan.rotation_deg = 180; break;
            case 3: plan.extra = GeometryExtra::Rotate; plan.rotation_deg = 270; break;
            case 5: plan.extra = GeometryExtra::Rotate; plan.rotation_deg = 0; break;
            case 4: plan.extra = GeometryExtra::PerPixelAlpha; break;
            case 6: plan.extra = GeometryExtra::ChildScreen; plan.parentScreen = plan.mode; break;
            case 7: plan.extra = GeometryExtra::SoftwareDrawing; break;
            default: break;
        }
    } else if (it.size() == 7) {
        plan.workspace = true;
        plan.workspaceWidth = RoundedPx(GeometryNumber(it, 5, 1920));
        plan.workspaceHeight = RoundedPx(GeometryNumber(it, 6, 1080));
    }
    return plan;
}

}  // namespace zindo::screens
