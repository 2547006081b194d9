// Label commands that tests send to screen 2: a red "SCORE 1000" label centred on page 0 and a
// red "BALL 2" label at the top left on page 1.
#pragma once

namespace zindo::testing {

constexpr const char* kScoreLabelMsg =
    R"({"mt":201,"SN":2,"l":"score","f":"DejaVu Sans","sz":15,"color":255,"angle":0,"xA":1,"yA":1,)"
    R"("xM":0,"yM":0,"pN":0,"Vis":1})";
constexpr const char* kScoreTextMsg = R"({"mt":202,"SN":2,"l":"score","c":"SCORE 1000","vis":1,"sp":""})";
constexpr const char* kBallLabelMsg =
    R"({"mt":201,"SN":2,"l":"ball","f":"DejaVu Sans","sz":15,"color":255,"angle":0,"xA":0,"yA":0,)"
    R"("xM":0,"yM":0,"pN":1,"Vis":1})";
constexpr const char* kBallTextMsg = R"({"mt":202,"SN":2,"l":"ball","c":"BALL 2","vis":1,"sp":""})";

}  // namespace zindo::testing
