/*
 * Creates a TVLCForm for screen n, and frees a window by retiring it now and deleting it on the
 * event loop.
 */
#include "screens/screen_factory.h"

#include "screens/screen_window.h"

namespace zindo::screens {

context::ScreenWindowApi* CreateScreenWindow(int n, context::DriverContext& ctx) {
    auto* form = new TVLCForm(ctx);
    form->setScreenNumber(n);
    return form;
}

void FreeScreenWindow(context::ScreenWindowApi* window) {
    if (!window) return;
    window->retire();
    if (auto* object = dynamic_cast<QObject*>(window)) object->deleteLater();
}

}  // namespace zindo::screens
