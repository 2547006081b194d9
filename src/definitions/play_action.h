// The play actions of a play request: the codes a screen's PlayListEx takes (from play
// messages and trigger records) and the words the triggers file names them by. Constant
// data and a pure lookup; any thread.
#pragma once

#include <QString>

namespace zindo::definitions {

enum PlayAction : int {
    paNormal = 0,
    paLoop = 1,
    paSplashReset = 2,
    paSplashResume = 3,
    paStopPlayer = 4,
    paStopFile = 5,
    paSetBG = 6,
    paPlaySSF = 7,  // a positional sound, not a screen play
    paSkipSamePrty = 8,
    paCustomFunc = 9,
    paPlayListStep = 10,  // playlist-mode step; no word in the triggers file
    paQueueSameP = 11,
    paQueueAlways = 12,
};

// The action a triggers-file word names (exact, case-sensitive); any other text gives paNormal.
PlayAction PlayTypeCode(const QString& word);

}  // namespace zindo::definitions
