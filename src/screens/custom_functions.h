// The functions of the custom command language, one per function number, in four groups:
// the window (visibility, stacking, transparency, other programs' windows), playback (volume,
// fades, playlist mode, seeking, stopping), the label overlay, and outside facilities (panel
// effects, external programs, recording, DirectOutput). Only the command table calls them.
// Functions of the driver scope take the driver context instead of a screen.
// Window thread only.
#pragma once

#include "context/driver_context.h"
#include "screens/custom_commands.h"

namespace zindo::screens::custom {

// ---- Window (custom_window_functions.cpp)
void ShowWindow(TVLCForm& s, const CustomArgs& a);        // 1
// Entry 2 reads FF and FO as integers. FO may be absent, and has() tells that case apart from 0.
void SetFocusFlags(TVLCForm& s, const CustomArgs& a);     // 2
void StayOnTop(TVLCForm& s, const CustomArgs& a);         // 4
void SendToBack(TVLCForm& s, const CustomArgs& a);        // 5
void BringToFront(TVLCForm& s, const CustomArgs& a);      // 6
// Driver scope with no keys; it is run once even when a command names every screen.
void HideForm1(context::DriverContext& ctx, const CustomArgs& a);// 9
void PlaceOtherWindow(TVLCForm& s, const CustomArgs& a);  // 17
void NormalScreen(TVLCForm& s, const CustomArgs& a);      // 18
void KeyColour(TVLCForm& s, const CustomArgs& a);         // 19
void Opacity(TVLCForm& s, const CustomArgs& a);           // 20
void Repaint(TVLCForm& s, const CustomArgs& a);           // 25
void HideWindow(TVLCForm& s, const CustomArgs& a);        // 28
void BringToBackZnd(TVLCForm& s, const CustomArgs& a);    // 33
void AlphaImageMode(TVLCForm& s, const CustomArgs& a);    // 36
// Bound to two numbers, 24 and 39; both entries read no keys and are accepted with no effect.
void Nothing(TVLCForm& s, const CustomArgs& a);           // 24, 39

// ---- Playback (custom_play_functions.cpp)
void CustomImages(TVLCForm& s, const CustomArgs& a);      // 7
void PositionReset(TVLCForm& s, const CustomArgs& a);     // 8
// Driver scope with the integer key VL; entry 10 describes it as setting the volume on every
// screen, once per command.
void VolumeAll(context::DriverContext& ctx, const CustomArgs& a);// 10
// Shared by entries 11 and 40, both of which read the integer VL.
void CurrentVolume(TVLCForm& s, const CustomArgs& a);     // 11, 40
void ScreenOff(TVLCForm& s, const CustomArgs& a);         // 12
void ScreenOffWithPage(TVLCForm& s, const CustomArgs& a); // 14
// Entry 15 reads CP as text, while entry 7 reads CP as an integer.
void ScreenSize(TVLCForm& s, const CustomArgs& a);        // 15
void VolumeScale(TVLCForm& s, const CustomArgs& a);       // 26
void FadeOut(TVLCForm& s, const CustomArgs& a);           // 29
void PlaylistModeOn(TVLCForm& s, const CustomArgs& a);    // 30
void PlaylistStep(TVLCForm& s, const CustomArgs& a);      // 31
void Jump(TVLCForm& s, const CustomArgs& a);              // 35
void StatusMessages(TVLCForm& s, const CustomArgs& a);    // 37
void SafeLoop(TVLCForm& s, const CustomArgs& a);          // 41
void Duck(TVLCForm& s, const CustomArgs& a);              // 42
void Workspace(TVLCForm& s, const CustomArgs& a);         // 50
void Seek(TVLCForm& s, const CustomArgs& a);              // 51
void DuckDefault(TVLCForm& s, const CustomArgs& a);       // 54
// Shared by 55 and 56; both schemas list only FS, so an FH key in a 56 command is never read.
void FadeStep(TVLCForm& s, const CustomArgs& a);          // 55, 56
void PlayerStop(TVLCForm& s, const CustomArgs& a);        // 300
void StopAtEnd(TVLCForm& s, const CustomArgs& a);         // 301

// ---- Label overlay (custom_overlay_functions.cpp)
void OverlayShown(TVLCForm& s, const CustomArgs& a);      // 3
void OverlayKeyColour(TVLCForm& s, const CustomArgs& a);  // 21
void OverlayAlpha(TVLCForm& s, const CustomArgs& a);      // 22
void OverlayOnTop(TVLCForm& s, const CustomArgs& a);      // 23
void OverlayPage(TVLCForm& s, const CustomArgs& a);       // 27
void FontQuality(TVLCForm& s, const CustomArgs& a);       // 32
void OverlayHideForItem(TVLCForm& s, const CustomArgs& a);  // 34
// Driver scope: SD is an integer and SC a colour, and according to the table it affects only
// labels created after the call.
void LabelShadow(context::DriverContext& ctx, const CustomArgs& a);// 38
void OverlayHideFrame(TVLCForm& s, const CustomArgs& a);  // 43
void PaintInterval(TVLCForm& s, const CustomArgs& a);     // 44
void SlowPc(TVLCForm& s, const CustomArgs& a);            // 45
void PadText(TVLCForm& s, const CustomArgs& a);           // 46
void PreciseTimer(TVLCForm& s, const CustomArgs& a);      // 47
// Driver scope; here SC is read as an integer, not as the colour SC of entry 38. Schemas are per
// function, so the same key name may have different kinds.
void LabelQuality(context::DriverContext& ctx, const CustomArgs& a);// 52
void OverlayFrameSize(TVLCForm& s, const CustomArgs& a);  // 53
void OverlayHooking(TVLCForm& s, const CustomArgs& a);    // 57
// The only function in this group with a number key (YS, with fraction); an absent YS reads as 0.
void LabelYScale(TVLCForm& s, const CustomArgs& a);       // 58

// ---- Outside facilities (custom_outside_functions.cpp)
void LaunchProgram(TVLCForm& s, const CustomArgs& a);     // 16
// Entry 60 reads EF as an integer and IN and ED as numbers with fraction.
void StartEffect(TVLCForm& s, const CustomArgs& a);       // 60
void StopEffects(TVLCForm& s, const CustomArgs& a);       // 61
void RecordStart(TVLCForm& s, const CustomArgs& a);       // 100
void RecordStop(TVLCForm& s, const CustomArgs& a);        // 101
void RecordCancel(TVLCForm& s, const CustomArgs& a);      // 102
// Driver scope; N1 to N3 are read as texts.
void DirectOutputStart(context::DriverContext& ctx, const CustomArgs& a);// 200
void DirectOutputFinish(context::DriverContext& ctx, const CustomArgs& a);// 201
// Driver scope; EL is text and EV an integer.
void DirectOutputElement(context::DriverContext& ctx, const CustomArgs& a);// 202

}  // namespace zindo::screens::custom
