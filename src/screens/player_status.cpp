/*
 * Builds the status text by concatenation; e.g. screen 2 playing gives {"MT":2, "SN":2 , "ST":1 }.
 */
#include "screens/player_status.h"

namespace zindo::screens {

QString PlayerStatusText(int screenNumber, bool playing) {
    return QStringLiteral("{\"MT\":2, \"SN\":") + QString::number(screenNumber) + QStringLiteral(" , \"ST\":") +
           (playing ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(" }");
}

}  // namespace zindo::screens
