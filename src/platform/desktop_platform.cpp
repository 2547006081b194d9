#include "platform/desktop_platform.h"

#include <QtGlobal>

namespace zindo::platform {

namespace {

// Qt's variables that scale windows or fonts (and so would move a stored screen rectangle).
constexpr const char* kScalingVariables[] = {
    "QT_SCALE_FACTOR",          "QT_SCREEN_SCALE_FACTORS",  "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "QT_DPI_ADJUSTMENT_POLICY",
    "QT_DEVICE_PIXEL_RATIO",
};

}  // namespace

DesktopPlatformPlan PlanDesktopPlatform(const QProcessEnvironment& env) {
    DesktopPlatformPlan plan;
    if (env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) {
        // Wayland lets no client place its own windows: the X display (XWayland on a Wayland
        // session) is the only desktop where a screen lands where it is configured.
        plan.platform = env.value(QStringLiteral("DISPLAY")).isEmpty() ? QByteArrayLiteral("offscreen")
                                                                        : QByteArrayLiteral("xcb");
        plan.changes.append({QByteArrayLiteral("QT_QPA_PLATFORM"), plan.platform});
    }
    for (const char* name : kScalingVariables) {
        if (env.contains(QString::fromLatin1(name))) plan.changes.append({QByteArray(name), std::nullopt});
    }
    plan.changes.append({QByteArrayLiteral("QT_ENABLE_HIGHDPI_SCALING"), QByteArrayLiteral("0")});
    // Xft.dpi (what a scaled desktop sets) would otherwise grow every font given in points.
    plan.changes.append({QByteArrayLiteral("QT_FONT_DPI"), QByteArrayLiteral("96")});
    return plan;
}

void PrepareDesktopPlatform() {
    for (const auto& [name, value] : PlanDesktopPlatform(QProcessEnvironment::systemEnvironment()).changes) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

}  // namespace zindo::platform
