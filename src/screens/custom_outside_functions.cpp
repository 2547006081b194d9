// Custom commands that reach beyond the screen: the GPU panel's full-screen effects, external
// programs and recording (not available yet: they write one trace line and do nothing else),
// and the DirectOutput framework.
#include <algorithm>
#include <cmath>

#include "common/debug_trace.h"
#include "screens/custom_functions.h"
#include "screens/screen_window.h"
#include "video/video_frame.h"

namespace zindo::screens::custom {

namespace {

// An effect runs at most an hour; a longer one would never end within a game.
constexpr double kMaxEffect_s = 3600.0;

void NotAvailable(TVLCForm& s, int fn, const char* what) {
    common::DebugTrace(QStringLiteral("ZND: ") + QString::number(s.ScreenNumber()) + QStringLiteral(" custom command ") +
                       QString::number(fn) + QStringLiteral(": ") + QLatin1String(what) +
                       QStringLiteral(" not available yet"));
}

}  // namespace

void LaunchProgram(TVLCForm& s, const CustomArgs&) { NotAvailable(s, 16, "external programs are"); }

void StartEffect(TVLCForm& s, const CustomArgs& a) {
    const int ef = a.integer("EF");
    // Only the effects the panels know; a number beyond them names none.
    if (ef > static_cast<int>(video::TEffectType::etDMDOld)) return;
    s.StartPanelEffect(ef, a.number("IN"), std::clamp(a.number("ED"), 0.0, kMaxEffect_s));
}

void StopEffects(TVLCForm& s, const CustomArgs& a) { s.StopPanelEffects(a.integer("EF")); }

void RecordStart(TVLCForm& s, const CustomArgs&) { NotAvailable(s, 100, "recording is"); }
void RecordStop(TVLCForm& s, const CustomArgs&) { NotAvailable(s, 101, "recording is"); }
void RecordCancel(TVLCForm& s, const CustomArgs&) { NotAvailable(s, 102, "recording is"); }

void DirectOutputStart(TVLCForm& s, const CustomArgs& a) {
    s.Context().directOutput.Start(a.text("N1"), a.text("N2"), a.text("N3"));
}

void DirectOutputFinish(TVLCForm& s, const CustomArgs&) { s.Context().directOutput.Finish(); }

void DirectOutputElement(TVLCForm& s, const CustomArgs& a) {
    s.Context().directOutput.UpdateNamedTableElement(a.text("EL"), a.integer("EV"));
}

}  // namespace zindo::screens::custom
