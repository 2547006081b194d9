/*
 * Maps a triggers-file play word to its PlayAction code by a linear search over a fixed word
 * table.
 */
#include "definitions/play_action.h"

namespace zindo::definitions {

PlayAction PlayTypeCode(const QString& word) {
    static const struct {
        const char16_t* word;
        PlayAction action;
    } kWords[] = {
        {u"normal", paNormal},         {u"Loop", paLoop},           {u"SplashReset", paSplashReset},
        {u"SplashResume", paSplashResume}, {u"StopPlayer", paStopPlayer}, {u"StopFile", paStopFile},
        {u"SetBG", paSetBG},           {u"PlaySSF", paPlaySSF},     {u"SkipSamePrty", paSkipSamePrty},
        {u"CustomFunc", paCustomFunc}, {u"QueueSameP", paQueueSameP}, {u"QueueAlways", paQueueAlways},
    };
    // Exact comparison: "loop" in lower case gives paNormal, as any unknown text does.
    // paPlayListStep has no word, so it is never returned here.
    for (const auto& w : kWords)
        if (word == QStringView(w.word)) return w.action;
    return paNormal;
}

}  // namespace zindo::definitions
