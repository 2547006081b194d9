#include "screens/screen_factory.h"

#include <QObject>

#include "common/clock.h"
#include "screens/vlc_form.h"

namespace zindo {

ScreenWindowApi* CreateScreenWindow(int n) { return CreateScreenWindow(n, SystemClock()); }

ScreenWindowApi* CreateScreenWindow(int n, Clock& clock) {
    auto* form = new TVLCForm(clock);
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

}  // namespace zindo
