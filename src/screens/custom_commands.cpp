// The custom command table and the reading of a command by its entry's schema.
#include "screens/custom_commands.h"

#include <algorithm>

#include "common/json.h"
#include "screens/custom_functions.h"
#include "screens/screen_window.h"

namespace zindo::screens {

namespace {

using namespace custom;
using protocol::CustomKey;
using protocol::CustomKeyKind;
using protocol::CustomKeys;
using protocol::CustomScope;

// Shorthands for one schema entry: a key name and the kind the command reads it as (integer, text,
// number with fraction, colour).
constexpr CustomKey I(const char* name) { return {name, CustomKeyKind::Integer}; }
constexpr CustomKey T(const char* name) { return {name, CustomKeyKind::Text}; }
constexpr CustomKey N(const char* name) { return {name, CustomKeyKind::Number}; }
constexpr CustomKey C(const char* name) { return {name, CustomKeyKind::Colour}; }

// A function of the screen the command is sent to.
constexpr CustomCommandDef OnScreen(int fn, const char* what, CustomFunction run, CustomKeys keys = {}) {
    // Screen entries leave runOnDriver null and driver entries leave run null. RunCustomCommand
    // picks the function by which of the two is set, so exactly one must be non-null.
    return {fn, what, CustomScope::Screen, keys, run, nullptr};
}
// A function of the whole driver: run once, even for a command to every screen.
constexpr CustomCommandDef OnDriver(int fn, const char* what, DriverCustomFunction run, CustomKeys keys = {}) {
    // Only entries built here pass RunDriverCommand, because it tests runOnDriver.
    return {fn, what, CustomScope::Driver, keys, nullptr, run};
}

// One entry per function number, in number order (FindCustomCommand searches it by halves).
constexpr CustomCommandDef kCustomCommands[] = {
    OnScreen(1, "show the window and the label overlay", ShowWindow),
    OnScreen(2, "ForceFocus = (FF = 1); ForceFocusOverlay = (FO != 0) when FO is present", SetFocusFlags, {I("FF"), I("FO")}),
    OnScreen(3, "overlay: shown when OT = 1, hidden otherwise", OverlayShown, {I("OT")}),
    OnScreen(4, "above all others when FS = 1, normal stacking otherwise", StayOnTop, {I("FS")}),
    OnScreen(5, "send the window to the back", SendToBack),
    OnScreen(6, "bring the window, then the overlay, to the front", BringToFront),
    OnScreen(7, "custom images for still images when CP = 1", CustomImages, {I("CP")}),
    OnScreen(8, "PositionReset", PositionReset),
    OnDriver(9, "the window titled \"Form1\": behind all, at (10, 10), 10 x 10, hidden", HideForm1),
    OnDriver(10, "SetVolume(VL) on every screen", VolumeAll, {I("VL")}),
    OnScreen(11, "SetCurrentVolume(VL)", CurrentVolume, {I("VL")}),
    OnScreen(12, "switch the screen off", ScreenOff),
    OnScreen(14, "switch the screen off and open its web page", ScreenOffWithPage),
    OnScreen(15, "CustomScreenSize(CP)", ScreenSize, {T("CP")}),
    OnScreen(16, "start an external program", LaunchProgram,
             {T("EX"), T("PR"), I("SH"), T("WT"), I("TO"), I("RS"), I("WZ"), T("FT")}),
    OnScreen(17, "place the window titled WT over this screen (WZ, WP)", PlaceOtherWindow, {T("WT"), I("WP"), I("WZ")}),
    OnScreen(18, "screen state 0, ForceFocus off, normal stacking", NormalScreen),
    OnScreen(19, "key colour on when TM = 1; TC the key and background colour when present", KeyColour, {I("TM"), C("TC")}),
    OnScreen(20, "opacity on when AM = 1; AV the opacity when present", Opacity, {I("AM"), I("AV")}),
    OnScreen(21, "overlay: key colour on when TM = 1; TC the key colour when present", OverlayKeyColour, {I("TM"), C("TC")}),
    OnScreen(22, "overlay: master alpha on when AM = 1; AV the master alpha when present", OverlayAlpha, {I("AM"), I("AV")}),
    OnScreen(23, "overlay: above all others when FS = 1, normal stacking otherwise", OverlayOnTop, {I("FS")}),
    OnScreen(24, "accepted; no effect", Nothing),
    OnScreen(25, "repaint the window and the overlay", Repaint),
    OnScreen(26, "volume scale volumeMax = VL", VolumeScale, {I("VL")}),
    OnScreen(27, "overlay: SetPageNum(PN, HS, EX)", OverlayPage, {I("PN"), I("HS"), T("EX")}),
    OnScreen(28, "hide the window and the overlay", HideWindow),
    OnScreen(29, "fade-out: end action FT, tick FI ms when FI > 30", FadeOut, {I("FT"), I("FI")}),
    OnScreen(30, "playlist mode on when PM != 0, only while it is off", PlaylistModeOn, {I("PM")}),
    OnScreen(31, "in playlist mode and PM >= 1: PlayListModeSkip(PM)", PlaylistStep, {I("PM")}),
    OnScreen(32, "overlay: FontQualityDefault = FQ", FontQuality, {I("FQ")}),
    OnScreen(33, "BringToBackZnd", BringToBackZnd),
    OnScreen(34, "overlay: hidden for the current item", OverlayHideForItem),
    OnScreen(35, "FT = 1: JumpForward(FP); FT = 2: JumpBackward(FP)", Jump, {I("FT"), I("FP")}),
    OnScreen(36, "per-pixel alpha image mode", AlphaImageMode),
    OnScreen(37, "status messages on", StatusMessages),
    OnDriver(38, "labels created later: shadow when SD = 1, shadow colour SC", LabelShadow, {I("SD"), C("SC")}),
    OnScreen(39, "accepted; no effect", Nothing),
    OnScreen(40, "SetCurrentVolume(VL)", CurrentVolume, {I("VL")}),
    OnScreen(41, "safe looping: record the duration and mark the current item", SafeLoop),
    OnScreen(42, "duck the other screens to DV (0 becomes 1); ALL = 1 ducks this one too", Duck, {I("DV"), I("ALL")}),
    OnScreen(43, "overlay: hideFrame = (SF != 1), repaint", OverlayHideFrame, {I("SF")}),
    OnScreen(44, "overlay: SetPaintInterval(PI)", PaintInterval, {I("PI")}),
    OnScreen(45, "overlay: slowPc = (SP = 1)", SlowPc, {I("SP")}),
    OnScreen(46, "overlay: padTextAlways = (PA = 1)", PadText, {I("PA")}),
    OnScreen(47, "overlay: the precise paint clock at KS ms when KS > 10", PreciseTimer, {I("KS")}),
    OnScreen(50, "SetWorkspace(WIDTH, HEIGHT) when WIDTH >= 10", Workspace, {I("WIDTH"), I("HEIGHT")}),
    OnScreen(51, "seek to SP ms while playing and SP is below the duration", Seek, {I("SP")}),
    OnDriver(52, "default quality of labels created later = SC when SC >= 0", LabelQuality, {I("SC")}),
    OnScreen(53, "overlay: frame size XW x YH (FR = 1 rescales) when XW > 10", OverlayFrameSize, {I("XW"), I("YH"), I("FR")}),
    OnScreen(54, "DuckDefault = DV when DV >= 0", DuckDefault, {I("DV")}),
    OnScreen(55, "FadeStep = FS when FS >= 0", FadeStep, {I("FS")}),
    OnScreen(56, "FadeStep = FS when FS >= 0 (FH has no effect)", FadeStep, {I("FS")}),
    OnScreen(57, "overlay: hooking when OH = 1, its own window when OH = 0", OverlayHooking, {I("OH")}),
    OnScreen(58, "overlay: vertical label scale YS when YS > 0.1", LabelYScale, {N("YS")}),
    OnScreen(60, "GPU panel: effect EF at intensity IN for ED seconds", StartEffect, {I("EF"), N("IN"), N("ED")}),
    OnScreen(61, "GPU panel: effects off when EF = 0", StopEffects, {I("EF")}),
    OnScreen(100, "start recording into OF (AU: with sound)", RecordStart, {T("OF"), I("AU")}),
    OnScreen(101, "stop recording", RecordStop),
    OnScreen(102, "cancel recording", RecordCancel),
    OnDriver(200, "DirectOutput start: Init(N1, N2, N3)", DirectOutputStart, {T("N1"), T("N2"), T("N3")}),
    OnDriver(201, "DirectOutput finish", DirectOutputFinish),
    OnDriver(202, "DirectOutput table element EL = EV", DirectOutputElement, {T("EL"), I("EV")}),
    OnScreen(300, "stop the playing player; its report ends the item", PlayerStop),
    OnScreen(301, "PlayStopMode = 1", StopAtEnd),
};

}  // namespace

// The span covers the whole constant array, so callers see the same order that FindCustomCommand
// depends on.
std::span<const CustomCommandDef> CustomCommands() { return kCustomCommands; }

// Binary search by function number: lower_bound returns the first entry whose fn is not below the
// one asked for. This is only correct while the table stays in ascending order with each number
// listed once. A number with no entry falls between two: 13 lands on the entry for 14, whose fn
// differs, so the result is nullptr, and 400 lands on the end.
const CustomCommandDef* FindCustomCommand(int fn) {
    const auto it = std::lower_bound(std::begin(kCustomCommands), std::end(kCustomCommands), fn,
                                     [](const CustomCommandDef& def, int n) { return def.fn < n; });
    // The fn comparison is needed because lower_bound alone gives an insertion point, not a match.
    return it != std::end(kCustomCommands) && it->fn == fn ? &*it : nullptr;
}

std::optional<protocol::CustomCommand> ReadCustomCommand(const common::JsonValue& msg, const QString& text) {
    // A text that parses to something other than an object, such as an array or a number, names no
    // function.
    if (!msg.isObject()) return std::nullopt;
    const std::optional<int> fn = protocol::ReadCustomFn(msg);
    // A message without a usable function number yields nothing.
    if (!fn) return std::nullopt;
    const CustomCommandDef* def = FindCustomCommand(*fn);
    // Numbers missing from the table, such as 13, 48, 49 or 59, read as nothing rather than as a
    // command without a function.
    if (!def) return std::nullopt;
    // The table's fn, scope and key schema go into the command, so running it needs no further
    // reading of the JSON.
    return protocol::CustomCommand(msg, text, def->fn, def->scope, def->keys);
}

std::optional<protocol::CustomCommand> ReadCustomCommand(const QString& text) {
    // A text that fails to parse returns nullopt before any table lookup.
    const std::optional<common::JsonValue> msg = common::parseLenientJson(text);
    if (!msg) return std::nullopt;
    return ReadCustomCommand(*msg, text);
}

// Looks the entry up again by the command's number; a number with no entry is ignored without
// notice. Screen functions get this screen, and driver functions get the screen's driver context
// instead, so a driver command sent to one screen still acts on the driver.
void RunCustomCommand(TVLCForm& screen, const protocol::CustomCommand& command) {
    const CustomCommandDef* def = FindCustomCommand(command.fn());
    if (!def) return;
    // When run is null the entry came from OnDriver, which always sets runOnDriver.
    if (def->run) def->run(screen, command);
    else def->runOnDriver(screen.Context(), command);
}

// Returns false both for unknown numbers and for screen entries, which leaves the caller to route
// those to a screen; true means the driver function has run.
bool RunDriverCommand(context::DriverContext& ctx, const protocol::CustomCommand& command) {
    const CustomCommandDef* def = FindCustomCommand(command.fn());
    if (!def || !def->runOnDriver) return false;
    def->runOnDriver(ctx, command);
    return true;
}

}  // namespace zindo::screens
