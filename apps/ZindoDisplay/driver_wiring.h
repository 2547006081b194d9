// Connects the driver core to the subsystems: screen windows, sound, game initialisation and
// trigger data. Owned by main(); GUI thread only.
#pragma once

#include "driver/driver_window.h"

namespace zindo {

class DriverWiring {
public:
    DriverHooks hooks();
    void attach(TMainDisplayForm& form);
    // Frees every screen window still in the table before the application object goes.
    void shutdown();

private:
    TMainDisplayForm* form_ = nullptr;
};

}  // namespace zindo
