// The status text a screen posts to the automation server's window. Pure; any thread.
#pragma once

#include <QString>

namespace zindo::screens {

// The status text of a screen: {"MT":2, "SN":n , "ST":1 or 0 }.
QString PlayerStatusText(int screenNumber, bool playing);

}  // namespace zindo::screens
