// Connects the driver core to the subsystems: screen windows, sound, game initialisation and
// trigger data. Owned by main(); GUI thread only.
#pragma once

#include "driver/driver_window.h"

namespace zindo {

class DriverWiring {
public:
    driver::DriverHooks hooks();
    void attach(driver::TMainDisplayForm& form);
    // Frees every screen window still in the table before the application object goes.
    void shutdown();

private:
    driver::TMainDisplayForm* form_ = nullptr;
};

}  // namespace zindo
