/*
 * Collects every QScreen's geometry, sorted by left edge and, at equal left edges, by top edge;
 * the setup numbers its displays from 1 in this order.
 */
#include "setup/desktop_monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace zindo::setup {

QList<QRect> DesktopMonitors() {
    QList<QRect> monitors;
    for (const QScreen* s : QGuiApplication::screens()) monitors.append(s->geometry());
    std::sort(monitors.begin(), monitors.end(), [](const QRect& a, const QRect& b) {
        return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
    });
    return monitors;
}

}  // namespace zindo::setup
