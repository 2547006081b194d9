#include "screens/screen_factory.h"

#include <QObject>

#include "common/clock.h"
#include "screens/screen_window.h"

namespace zindo::screens {

ScreenWindowApi* CreateScreenWindow(int n, ScreenHost& host) { return CreateScreenWindow(n, host, common::SystemClock()); }

ScreenWindowApi* CreateScreenWindow(int n, ScreenHost& host, common::Clock& clock) {
    auto* form = new TVLCForm(host, clock);
    form->setScreenNumber(n);
    return form;
}

void FreeScreenWindow(ScreenWindowApi* window) {
    if (!window) return;
    if (auto* form = dynamic_cast<TVLCForm*>(window)) {
        form->retire();
        form->deleteLater();
    } else if (auto* object = dynamic_cast<QObject*>(window)) {
        object->deleteLater();
    }
}

}  // namespace zindo::screens
