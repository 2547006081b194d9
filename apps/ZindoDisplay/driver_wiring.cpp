#include "driver_wiring.h"

#include <QObject>

#include "screens/screen_table.h"

namespace zindo {

namespace {
void freeWindow(ScreenWindowApi* w) {
    if (auto* o = dynamic_cast<QObject*>(w)) o->deleteLater();
    else delete w;
}
}  // namespace

DriverHooks DriverWiring::hooks() {
    DriverHooks h;
    h.freeScreen = freeWindow;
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
