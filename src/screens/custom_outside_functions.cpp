// Custom commands that reach beyond the screen: the GPU panel's full-screen effects, external
// programs, recording and the DirectOutput framework.
#include <algorithm>
#include <cmath>

#include "screens/custom_functions.h"
#include "screens/screen_window.h"
#include "video/video_frame.h"

namespace zindo::screens::custom {

namespace {

// An effect runs at most an hour; a longer one would never end within a game.
constexpr double kMaxEffect_s = 3600.0;

}  // namespace

void LaunchProgram(TVLCForm& s, const CustomArgs& a) {
    LaunchRequest r;
    r.EX = a.text("EX");
    r.PR = a.text("PR");
    r.SH = a.integer("SH");
    r.WT = a.text("WT");
    r.TO = a.integer("TO");
    r.RS = a.integer("RS");
    r.WZ = a.integer("WZ");
    r.FT = a.text("FT");
    s.CustomMsgLaunchEXE(r);
}

void StartEffect(TVLCForm& s, const CustomArgs& a) {
    const int ef = a.integer("EF");
    // Only the effects the panels know; a number beyond them names none.
    if (ef > static_cast<int>(video::TEffectType::etDMDOld)) return;
    s.StartPanelEffect(ef, a.number("IN"), std::clamp(a.number("ED"), 0.0, kMaxEffect_s));
}

void StopEffects(TVLCForm& s, const CustomArgs& a) { s.StopPanelEffects(a.integer("EF")); }

void RecordStart(TVLCForm& s, const CustomArgs& a) { s.RecordingStart(a.text("OF"), a.integer("AU")); }
void RecordStop(TVLCForm& s, const CustomArgs&) { s.RecordingStop(); }
void RecordCancel(TVLCForm& s, const CustomArgs&) { s.RecordingCancel(); }

void DirectOutputStart(context::DriverContext& ctx, const CustomArgs& a) {
    ctx.directOutput.Start(a.text("N1"), a.text("N2"), a.text("N3"));
}

void DirectOutputFinish(context::DriverContext& ctx, const CustomArgs&) { ctx.directOutput.Finish(); }

void DirectOutputElement(context::DriverContext& ctx, const CustomArgs& a) {
    ctx.directOutput.UpdateNamedTableElement(a.text("EL"), a.integer("EV"));
}

}  // namespace zindo::screens::custom
