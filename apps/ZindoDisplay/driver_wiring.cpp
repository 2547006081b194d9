#include "driver_wiring.h"

#include <QObject>

#include "screens/screen_factory.h"
#include "screens/screen_table.h"

namespace zindo {

DriverHooks DriverWiring::hooks() {
    DriverHooks h;
    h.newScreen = [](int n) { return CreateScreenWindow(n); };
    h.freeScreen = FreeScreenWindow;
    return h;
}

void DriverWiring::shutdown() {
    for (int i = 0; i < kScreenSlots; ++i) {
        ScreenWindowApi* w = ScreenForms().at(i);
        ScreenForms().set(i, nullptr);
        if (w) delete w;
    }
}

}  // namespace zindo
