/*
 * Maps each message type to what the driver does once that type's keys are read. A constant table
 * pairs each definition of the protocol message set with a call, where nullptr means the type is
 * accepted without an effect, and a compile-time check ties the table to the set's entries and
 * order. Each call gets a MsgCall, which carries the target window, the screen number, the values
 * read by key position, and the context, game, services and dispatcher the action reaches.
 * MessageTypes returns the whole table, and FindMessageType returns one entry by type number.
 */
#include "driver/message_types.h"

#include <iterator>
#include <optional>

#include "context/driver_context.h"
#include "context/driver_services.h"
#include "context/screen_table.h"
#include "driver/dispatcher.h"
#include "game/game_init.h"
#include "screens/custom_commands.h"

namespace zindo::driver {

namespace {

using M = protocol::MsgType;
// Names the caller in the traces of dropped custom commands.
constexpr const char* kWho = "ProcessJSONMsg";
using Call = void (*)(const MsgCall&);

// Being constexpr lets the table and its coverage check below be built at compile time from the
// set's definitions.
constexpr MessageType On(M type, Call call) { return {protocol::FindMessageDef(type), call}; }

// CreateScreenWindow may give nullptr, and then nothing else runs; otherwise the root is set and
// the INI settings loaded before the init batch runs with the media folder the window then
// reports.
void createScreen(const MsgCall& c) {
    context::ScreenWindowApi* w = c.services.CreateScreenWindow(c.sn);
    if (!w) return;
    w->InitRoot(c.t(0));
    w->loadINISettings();
    c.services.RunInitBatch(w->MediaFolder());
}

// A Func text that FindPlayFunc does not know is ignored without a trace; c.window is the window
// of slot sn, given for Screen-scope types.
void playFunc(const MsgCall& c) {
    const std::optional<protocol::PlayFunc> func = protocol::FindPlayFunc(c.t(0));
    if (!func) return;
    context::ScreenWindowApi* w = c.window;
    switch (*func) {
    case protocol::PlayFunc::Pause: w->pause(); break;
    case protocol::PlayFunc::Resume: w->resume(); break;
    case protocol::PlayFunc::Stop: w->stop(); break;
    case protocol::PlayFunc::Show: w->showWindow(); break;
    case protocol::PlayFunc::Hide: w->hideWindow(); break;
    }
}

// A custom command is read once; a screen function runs on each screen it is sent to, a driver
// function once, when the screen it names (any, for screen 99) is open.
void customMsg(const MsgCall& c) {
    // The command is read from the message's JSON and its text; a text that reads as no custom
    // command is traced and dropped.
    const std::optional<protocol::CustomCommand> command = screens::ReadCustomCommand(*c.msg.json, c.text());
    if (!command) return protocol::TraceDropped(kWho, "no function of the custom commands", c.text());
    const bool all = c.sn == protocol::kAllScreensSN;
    bool open = false;
    // The loop only learns whether any window exists: open turns true on the first screen visited.
    if (all) c.screens.forEach([&](int, context::ScreenWindowApi&) { open = true; });
    else open = c.screens.at(c.sn) != nullptr;
    if (!open) return protocol::TraceDropped(kWho, "no window on that screen", c.text());
    // A driver-scope command runs once, however many screens are open, and never reaches a window.
    if (command->scope() == protocol::CustomScope::Driver) {
        screens::RunDriverCommand(c.ctx, *command);
    } else if (all) {
        c.screens.forEach([&](int, context::ScreenWindowApi& w) { w.CustomJSONMsg(*command); });
    } else {
        c.screens.at(c.sn)->CustomJSONMsg(*command);
    }
}

// One call per type of the message set, in its order; the keys come in as the set lists them.
constexpr MessageType kMessageTypes[] = {
    On(M::Init, createScreen),
    On(M::SetScreenEx, [](const MsgCall& c) { c.window->SetScreenEx(c.i(0), c.i(1), c.i(2), c.i(3), c.i(4)); }),
    On(M::HideWindow, [](const MsgCall& c) { c.window->HideWindow(); }),
    On(M::Hold, [](const MsgCall& c) { c.dispatcher.RunHold(c.i64(0)); }),
    On(M::playlistadd, [](const MsgCall& c) { c.window->addPlayList(c.t(0), c.i(1), c.i(2), 100); }),
    On(M::playlistplay, [](const MsgCall& c) { c.window->PlayList(c.t(0), QString()); }),
    On(M::playlistplayex, [](const MsgCall& c) { c.window->PlayListEx(c.t(0), c.t(1), c.i(2), c.i(3), 0, 0, QString()); }),
    On(M::PlayFunc, playFunc),
    On(M::play, [](const MsgCall& c) { c.window->PlayVideoFile(c.t(0), c.t(1)); }),
    On(M::setAspect, nullptr),  // read, used by nobody
    On(M::setVolume, [](const MsgCall& c) { c.window->SetVolume(c.i(0)); }),
    On(M::SetLength, [](const MsgCall& c) { c.window->SetLengthSeconds(c.i(0)); }),
    On(M::setVolumeCurrent, [](const MsgCall& c) { c.window->SetCurrentVolume(c.i(0)); }),
    On(M::SetLoop, [](const MsgCall& c) { c.window->SetLoop(c.i(0) == 1); }),
    On(M::SetBackGround, [](const MsgCall& c) { c.window->SetBackgroundFile(c.i(0) == 0); }),
    On(M::playevent,
       [](const MsgCall& c) { c.window->PlayListEx(c.t(0), c.t(1), c.i(2), c.i(3), c.i(4), c.i(5), c.t(6)); }),
    On(M::SetPosVideo, nullptr),
    On(M::Accepted, nullptr),
    On(M::LabelInit, [](const MsgCall& c) { c.window->initTextoverlay(); }),
    On(M::LabelNew,
       [](const MsgCall& c) {
           // Eleven values by key position, 0 through 10, in the order the message set lists
           // LabelNew's keys.
           c.window->AddLabel(c.t(0), c.t(1), c.i(2), c.i(3), c.i(4), c.i(5), c.i(6), c.i(7), c.i(8), c.i(9), c.i(10));
       }),
    On(M::LabelSet,
       [](const MsgCall& c) {
           // Dropped without a trace when the window has no text overlay.
           if (c.window->HasTextOverlay()) c.window->SetLabel(c.t(0), c.t(1), c.i(2), c.t(3));
       }),
    On(M::LabelShowPage, [](const MsgCall& c) { c.window->SetPageNum(c.i(0), c.i(1), c.t(2)); }),
    On(M::ScriptMsg,
       [](const MsgCall& c) {
           // The whole message text goes to the script, not a read key, and only while the session
           // reports an active script.
           if (c.ctx.game.ScriptActive()) c.game.SendScriptMsg(c.text());
       }),
    On(M::CustomMsg, customMsg),
    On(M::SoundAdd, nullptr),
    On(M::SoundPlay, nullptr),
    On(M::ZnDSound, [](const MsgCall& c) { c.ctx.sound.PlayPositionalSound(c.t(0), c.i(1), c.i(2), c.i(3), c.i(4), c.t(5)); }),
    On(M::B2SInit, [](const MsgCall& c) { c.game.B2SInitMsg(c.t(0), c.t(1)); }),
};

// Every type of the message set has its entry here, in the same order.
constexpr bool CoversMessageSet() {
    // A type added to the set without an entry here changes the count and stops the build.
    if (std::size(kMessageTypes) != protocol::kMessageSet.size()) return false;
    for (size_t i = 0; i < std::size(kMessageTypes); ++i)
        if (kMessageTypes[i].def != &protocol::kMessageSet[i]) return false;
    return true;
}
static_assert(CoversMessageSet(), "the driver's table and the message set list different types");

}  // namespace

// A view of the static table, valid for the life of the program.
std::span<const MessageType> MessageTypes() { return kMessageTypes; }

// A linear scan over the table; a number matching no type, including one outside the enum's range,
// gives nullptr.
const MessageType* FindMessageType(int64_t mt) {
    for (const MessageType& e : kMessageTypes)
        if (static_cast<int64_t>(e.def->type) == mt) return &e;
    return nullptr;
}

}  // namespace zindo::driver
