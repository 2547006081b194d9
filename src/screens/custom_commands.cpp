// The custom command table and the reading of a command's parameters.
#include "screens/custom_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/json.h"
#include "screens/custom_functions.h"

namespace zindo::screens {

namespace {

using namespace custom;

// One entry per function number, in number order.
constexpr CustomCommandDef kCustomCommands[] = {
    {1, "show the window and the label overlay", ShowWindow},
    {2, "ForceFocus = (FF = 1); ForceFocusOverlay = (FO != 0) when FO is present", SetFocusFlags},
    {3, "overlay: shown when OT = 1, hidden otherwise", OverlayShown},
    {4, "above all others when FS = 1, normal stacking otherwise", StayOnTop},
    {5, "send the window to the back", SendToBack},
    {6, "bring the window, then the overlay, to the front", BringToFront},
    {7, "custom images for still images when CP = 1", CustomImages},
    {8, "PositionReset", PositionReset},
    {9, "the window titled \"Form1\": behind all, at (10, 10), 10 x 10, hidden", HideForm1},
    {10, "SetVolume(VL) on every screen", VolumeAll},
    {11, "SetCurrentVolume(VL)", CurrentVolume},
    {12, "switch the screen off", ScreenOff},
    {14, "switch the screen off and open its web page", ScreenOffWithPage},
    {15, "CustomScreenSize(CP)", ScreenSize},
    {16, "start an external program", LaunchProgram},
    {17, "place the window titled WT over this screen (WZ, WP)", PlaceOtherWindow},
    {18, "screen state 0, ForceFocus off, normal stacking", NormalScreen},
    {19, "key colour on when TM = 1; TC the key and background colour when present", KeyColour},
    {20, "opacity on when AM = 1; AV the opacity when present", Opacity},
    {21, "overlay: key colour on when TM = 1; TC the key colour when present", OverlayKeyColour},
    {22, "overlay: master alpha on when AM = 1; AV the master alpha when present", OverlayAlpha},
    {23, "overlay: above all others when FS = 1, normal stacking otherwise", OverlayOnTop},
    {24, "accepted; no effect", Nothing},
    {25, "repaint the window and the overlay", Repaint},
    {26, "volume scale volumeMax = VL", VolumeScale},
    {27, "overlay: SetPageNum(PN, HS, EX)", OverlayPage},
    {28, "hide the window and the overlay", HideWindow},
    {29, "fade-out: end action FT, tick FI ms when FI > 30", FadeOut},
    {30, "playlist mode on when PM != 0, only while it is off", PlaylistModeOn},
    {31, "in playlist mode and PM >= 1: PlayListModeSkip(PM)", PlaylistStep},
    {32, "overlay: FontQualityDefault = FQ", FontQuality},
    {33, "BringToBackZnd", BringToBackZnd},
    {34, "overlay: hidden for the current item", OverlayHideForItem},
    {35, "FT = 1: JumpForward(FP); FT = 2: JumpBackward(FP)", Jump},
    {36, "per-pixel alpha image mode", AlphaImageMode},
    {37, "status messages on", StatusMessages},
    {38, "labels created later: shadow when SD = 1, shadow colour SC", LabelShadow},
    {39, "accepted; no effect", Nothing},
    {40, "SetCurrentVolume(VL)", CurrentVolume},
    {41, "safe looping: record the duration and mark the current item", SafeLoop},
    {42, "duck the other screens to DV (0 becomes 1); ALL = 1 ducks this one too", Duck},
    {43, "overlay: hideFrame = (SF != 1), repaint", OverlayHideFrame},
    {44, "overlay: SetPaintInterval(PI)", PaintInterval},
    {45, "overlay: slowPc = (SP = 1)", SlowPc},
    {46, "overlay: padTextAlways = (PA = 1)", PadText},
    {47, "overlay: the precise paint clock at KS ms when KS > 10", PreciseTimer},
    {50, "SetWorkspace(WIDTH, HEIGHT) when WIDTH >= 10", Workspace},
    {51, "seek to SP ms while playing and SP is below the duration", Seek},
    {52, "default quality of labels created later = SC when SC >= 0", LabelQuality},
    {53, "overlay: frame size XW x YH (FR = 1 rescales) when XW > 10", OverlayFrameSize},
    {54, "DuckDefault = DV when DV >= 0", DuckDefault},
    {55, "FadeStep = FS when FS >= 0", FadeStep},
    {56, "FadeStep = FS when FS >= 0 (FH has no effect)", FadeStepFH},
    {57, "overlay: hooking when OH = 1, its own window when OH = 0", OverlayHooking},
    {58, "overlay: vertical label scale YS when YS > 0.1", LabelYScale},
    {60, "GPU panel: effect EF at intensity IN for ED seconds", StartEffect},
    {61, "GPU panel: effects off when EF = 0", StopEffects},
    {100, "start recording into OF (AU: with sound)", RecordStart},
    {101, "stop recording", RecordStop},
    {102, "cancel recording", RecordCancel},
    {200, "DirectOutput start: Init(N1, N2, N3)", DirectOutputStart},
    {201, "DirectOutput finish", DirectOutputFinish},
    {202, "DirectOutput table element EL = EV", DirectOutputElement},
    {300, "stop the playing player; its report ends the item", PlayerStop},
    {301, "PlayStopMode = 1", StopAtEnd},
};

// Numbers beyond an int are held at its ends, as a parameter that big means "as far as it goes".
int SaturatedInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

bool CustomArgs::has(const char* key) const { return msg_.has(QLatin1String(key)); }

int CustomArgs::integer(const char* key) const {
    const common::JsonValue* v = msg_.find(QLatin1String(key));
    return v ? SaturatedInt(v->asInt64()) : 0;
}

uint32_t CustomArgs::colour(const char* key) const {
    const common::JsonValue* v = msg_.find(QLatin1String(key));
    return v ? static_cast<uint32_t>(static_cast<uint64_t>(v->asInt64()) & 0xFFFFFFu) : 0;
}

QString CustomArgs::text(const char* key) const {
    const common::JsonValue* v = msg_.find(QLatin1String(key));
    return v ? v->asText() : QString();
}

double CustomArgs::number(const char* key) const {
    const common::JsonValue* v = msg_.find(QLatin1String(key));
    const double d = v ? v->asDouble() : 0.0;
    return std::isfinite(d) ? d : 0.0;
}

std::span<const CustomCommandDef> CustomCommands() { return kCustomCommands; }

const CustomCommandDef* FindCustomCommand(int fn) {
    for (const CustomCommandDef& def : kCustomCommands)
        if (def.fn == fn) return &def;
    return nullptr;
}

bool RunCustomCommand(TVLCForm& screen, const QString& text) {
    const std::optional<common::JsonValue> msg = common::parseLenientJson(text);
    if (!msg || !msg->isObject()) return false;
    // "FN" must be a whole number written as one: a text, a fraction or a number beyond an int
    // names no function.
    const common::JsonValue* fn = msg->find(QStringLiteral("FN"));
    if (!fn || fn->kind() != common::JsonValue::Kind::Integer) return false;
    const int64_t number = fn->asInt64();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return false;
    const CustomCommandDef* def = FindCustomCommand(static_cast<int>(number));
    if (!def) return false;
    def->run(screen, CustomArgs(*msg, text));
    return true;
}

}  // namespace zindo::screens
