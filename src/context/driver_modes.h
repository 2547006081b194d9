// The driver's modes that the screen windows share: front-end menu mode, configuration mode,
// the shutdown flag, the first-run and mouse-disabled flags and the current game name. A
// section of the driver context; window thread only. The driver core sets the mode flags at
// start, the screens the rest.
#pragma once

#include <QString>

namespace zindo::context {

struct DriverModes {
    bool VantorMode = false;        // front-end menu mode (driver argument 2)
    bool ConfigMode = false;        // "/config" or the setup dialog is open
    bool ShuttingDown = false;      // set when the driver starts closing screens
    int FirstRun = 0;               // 1 when the settings file is missing or says so
    bool MouseDisabled = false;     // clicking a screen no longer drags it
    QString CurrentGameName;        // the root most recently given to InitRoot
    bool WebForward = false;        // a browser screen shows: commands go on to the web page server
};

}  // namespace zindo::context
