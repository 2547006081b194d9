// TVLCForm and the desktop around it: the monitors it must stay on, its place as the X server
// has it, and its pop-up menu.
#include <QContextMenuEvent>
#include <QMenu>

#include "platform/other_windows.h"
#include "screens/screen_window.h"

namespace zindo::screens {

void TVLCForm::keepOnAMonitor() {
    const std::optional<QRect> moved = OntoAMonitor(windowRectPx());
    if (!moved) return;
    setWindowRectPx(*moved);
    ctx_.log.Line(QStringLiteral("Screen ") + QString::number(ScreenNumber()) +
                  QStringLiteral(" is off every monitor: shown on the primary monitor"));
}

QRect TVLCForm::desktopRectPx() {
    const QRect r = DesktopWindows().windowRect(static_cast<uint32_t>(winId()));
    return r.isValid() ? r : windowRectPx();
}

void TVLCForm::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!ctx_.posting.openSetup) return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Setup"), this, [this] {
        if (ctx_.posting.openSetup) ctx_.posting.openSetup();
    });
    menu.exec(event->globalPos());
}

}  // namespace zindo::screens
