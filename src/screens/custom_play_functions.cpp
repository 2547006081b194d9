// Custom commands for playback: volume, ducking, fades, playlist mode, seeking, stopping and
// the screen's size.
#include <algorithm>

#include "common/debug_trace.h"
#include "screens/custom_functions.h"
#include "screens/screen_player.h"
#include "screens/screen_volume.h"
#include "screens/screen_window.h"

namespace zindo::screens::custom {

namespace {

constexpr int kMaxDuckLevel = 200;
constexpr int kOpaqueFadeStep = 255;

void SwitchOff(TVLCForm& s, bool withPage) {
    s.setScreenState(3);
    if (withPage) s.LaunchBrowserZnD();
    s.SetLoop(false);
    s.stop();
    s.forceStop();
    s.Picture().UseCustomImg = false;
    s.Overlay().setShown(false);
    s.hide();
    s.PlayMediaNext();
}

}  // namespace

void CustomImages(TVLCForm& s, const CustomArgs& a) { s.Picture().UseCustomImg = a.integer("CP") == 1; }

void PositionReset(TVLCForm& s, const CustomArgs&) { s.PositionReset(); }

void VolumeAll(context::DriverContext& ctx, const CustomArgs& a) { SetVolumeAllScreens(ctx.screens, a.integer("VL")); }

void CurrentVolume(TVLCForm& s, const CustomArgs& a) { s.SetCurrentVolume(a.integer("VL")); }

void ScreenOff(TVLCForm& s, const CustomArgs&) { SwitchOff(s, false); }

void ScreenOffWithPage(TVLCForm& s, const CustomArgs&) { SwitchOff(s, true); }

void ScreenSize(TVLCForm& s, const CustomArgs& a) { s.CustomScreenSize(a.text("CP")); }

// Any scale, as the screens and settings files give it: above 200 quiet media get louder, and
// the player volume it gives is capped (GetVolumeLevel). Below 0 means silence as 0 does.
void VolumeScale(TVLCForm& s, const CustomArgs& a) { s.setVolumeMax(std::max(a.integer("VL"), 0)); }

void FadeOut(TVLCForm& s, const CustomArgs& a) { s.StartFadeOut(a.integer("FT"), a.integer("FI")); }

void PlaylistModeOn(TVLCForm& s, const CustomArgs& a) {
    ScreenPlayMode& mode = s.PlayMode();
    if (!mode.isPlayListMode && a.integer("PM") != 0) mode.isPlayListMode = true;
}

void PlaylistStep(TVLCForm& s, const CustomArgs& a) {
    const int pm = a.integer("PM");
    if (s.PlayMode().isPlayListMode && pm >= 1) s.PlayListModeSkip(pm);
}

void Jump(TVLCForm& s, const CustomArgs& a) {
    const int ft = a.integer("FT");
    const int fp = a.integer("FP");
    if (ft == 1)
        s.JumpForward(fp);
    else if (ft == 2)
        s.JumpBackward(fp);
}

void StatusMessages(TVLCForm& s, const CustomArgs&) { s.PlayMode().SendPlayerStatus = true; }

// The item is marked; playback does not act on the mark (see the note in the README's custom
// command section): the player already reads a looping item's next pass ahead.
void SafeLoop(TVLCForm& s, const CustomArgs&) {
    TCurMedia* item = s.curMedia();
    if (!item) return;
    if (s.PlayerPlaying()) item->LengthMS = s.Player()->DurationMS();
    item->SafeLoopMode = true;
}

void Duck(TVLCForm& s, const CustomArgs& a) {
    int dv = std::min(a.integer("DV"), kMaxDuckLevel);
    if (dv == 0) dv = 1;
    DuckAllScreens(s.Context().screens, dv, s.ScreenNumber());
    if (a.integer("ALL") == 1) {
        s.SetDuckMaster(false);
        s.SetVolumeDuck(dv);
    }
}

void Workspace(TVLCForm& s, const CustomArgs& a) {
    const int width = a.integer("WIDTH");
    if (width >= 10) s.SetWorkspace(width, a.integer("HEIGHT"));
}

void Seek(TVLCForm& s, const CustomArgs& a) {
    const int sp = a.integer("SP");
    if (!s.PlayerPlaying() || sp < 0) return;
    ScreenPlayer* player = s.Player();
    if (sp < player->DurationMS()) player->SeekPositionMS(sp);
}

void DuckDefault(TVLCForm& s, const CustomArgs& a) {
    const int dv = a.integer("DV");
    if (dv >= 0) s.Fader().DuckDefault = std::min(dv, kMaxDuckLevel);
}

void FadeStep(TVLCForm& s, const CustomArgs& a) {
    const int fs = a.integer("FS");
    // A step of 0 would leave a fading-in item invisible for good: the slowest fade is 1.
    if (fs >= 0) s.Layout().FadeStep = std::clamp(fs, 1, kOpaqueFadeStep);
}

void PlayerStop(TVLCForm& s, const CustomArgs&) { s.vlcplayerstop(); }

void StopAtEnd(TVLCForm& s, const CustomArgs&) { s.PlayMode().PlayStopMode = 1; }

}  // namespace zindo::screens::custom
