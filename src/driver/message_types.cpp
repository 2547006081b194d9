#include "driver/message_types.h"

#include <algorithm>

#include "context/driver_services.h"
#include "driver/dispatcher.h"
#include "context/screen_table.h"

namespace zindo::driver {

namespace {

constexpr MsgKey T(const char* name) { return {name, MsgKeyKind::Text}; }
constexpr MsgKey I(const char* name) { return {name, MsgKeyKind::Integer}; }

using S = MsgScope;
using M = MsgType;

void createScreen(const MsgCall& c) {
    context::ScreenWindowApi* w = c.services.CreateScreenWindow(c.sn);
    if (!w) return;
    w->InitRoot(c.t(0));
    w->loadINISettings();
    c.services.RunInitBatch(w->MediaFolder());
}

void playFunc(const MsgCall& c) {
    const QString& func = c.t(0);
    context::ScreenWindowApi* w = c.window;
    if (func == u"pause") w->pause();
    else if (func == u"resume") w->resume();
    else if (func == u"stop") w->stop();
    else if (func == u"show") w->showWindow();
    else if (func == u"hide") w->hideWindow();
}

void customMsg(const MsgCall& c) {
    if (c.sn == 99) {
        for (int i = 0; i < context::kScreenSlots; ++i)
            if (context::ScreenWindowApi* w = c.screens.at(i)) w->CustomJSONMsg(c.text);
    } else if (context::ScreenWindowApi* w = c.screens.at(c.sn)) {
        w->CustomJSONMsg(c.text);
    }
}

// The message set. Keys are listed in the order they are read: the first missing one ends the
// message before its call.
const MessageType kMessageTypes[] = {
    {M::Init, S::Driver, {T("root")}, createScreen},
    {M::SetScreenEx, S::Screen, {I("x"), I("y"), I("width"), I("height"), I("popup")},
     [](const MsgCall& c) { c.window->SetScreenEx(c.i(0), c.i(1), c.i(2), c.i(3), c.i(4)); }},
    {M::HideWindow, S::Screen, {}, [](const MsgCall& c) { c.window->HideWindow(); }},
    {M::Hold, S::Hold, {I("dl")}, [](const MsgCall& c) { c.dispatcher.RunHold(c.i64(0)); }},
    {M::playlistadd, S::Screen, {T("play"), I("Sort"), I("Rest")},
     [](const MsgCall& c) { c.window->addPlayList(c.t(0), c.i(1), c.i(2), 100); }},
    {M::playlistplay, S::Screen, {T("play")}, [](const MsgCall& c) { c.window->PlayList(c.t(0), QString()); }},
    {M::playlistplayex, S::Screen, {T("play"), T("file"), I("Vol"), I("Force")},
     [](const MsgCall& c) { c.window->PlayListEx(c.t(0), c.t(1), c.i(2), c.i(3), 0, 0, QString()); }},
    {M::PlayFunc, S::Screen, {T("Func")}, playFunc},
    {M::play, S::Screen, {T("play"), T("file")}, [](const MsgCall& c) { c.window->PlayVideoFile(c.t(0), c.t(1)); }},
    {M::setAspect, S::Screen, {I("AWide"), I("AHeight")}, nullptr},  // read, used by nobody
    {M::setVolume, S::Screen, {I("Vol")}, [](const MsgCall& c) { c.window->SetVolume(c.i(0)); }},
    {M::SetLength, S::Screen, {I("LenS")}, [](const MsgCall& c) { c.window->SetLengthSeconds(c.i(0)); }},
    {M::setVolumeCurrent, S::Screen, {I("Vol")}, [](const MsgCall& c) { c.window->SetCurrentVolume(c.i(0)); }},
    {M::SetLoop, S::Screen, {I("LoopMode")}, [](const MsgCall& c) { c.window->SetLoop(c.i(0) == 1); }},
    {M::SetBackGround, S::Screen, {I("BackG")}, [](const MsgCall& c) { c.window->SetBackgroundFile(c.i(0) == 0); }},
    {M::playevent, S::Screen, {T("play"), T("file"), I("Vol"), I("priort"), I("playt"), I("sec"), T("spec")},
     [](const MsgCall& c) { c.window->PlayListEx(c.t(0), c.t(1), c.i(2), c.i(3), c.i(4), c.i(5), c.t(6)); }},
    {M::SetPosVideo, S::Driver, {}, nullptr},
    {M::Accepted, S::Driver, {}, nullptr},
    {M::LabelInit, S::Screen, {}, [](const MsgCall& c) { c.window->initTextoverlay(); }},
    {M::LabelNew, S::Screen,
     {T("l"), T("f"), I("sz"), I("color"), I("angle"), I("xA"), I("yA"), I("xM"), I("yM"), I("pN"), I("Vis")},
     [](const MsgCall& c) {
         c.window->AddLabel(c.t(0), c.t(1), c.i(2), c.i(3), c.i(4), c.i(5), c.i(6), c.i(7), c.i(8), c.i(9), c.i(10));
     }},
    {M::LabelSet, S::Screen, {T("l"), T("c"), I("vis"), T("sp")},
     [](const MsgCall& c) {
         if (c.window->HasTextOverlay()) c.window->SetLabel(c.t(0), c.t(1), c.i(2), c.t(3));
     }},
    {M::LabelShowPage, S::Screen, {I("pN"), I("sec"), T("sp")},
     [](const MsgCall& c) { c.window->SetPageNum(c.i(0), c.i(1), c.t(2)); }},
    {M::ScriptMsg, S::Driver, {},
     [](const MsgCall& c) {
         if (c.services.GameScriptActive()) c.services.ScriptSendMsg(c.text);
     }},
    {M::CustomMsg, S::AnyScreen, {}, customMsg},
    {M::SoundAdd, S::Driver, {}, nullptr},
    {M::SoundPlay, S::Driver, {}, nullptr},
    {M::ZnDSound, S::Driver, {T("ns"), I("sX"), I("sY"), I("sZ"), I("vol"), T("sp")},
     [](const MsgCall& c) { c.services.PlayPositionalSound(c.t(0), c.i(1), c.i(2), c.i(3), c.i(4), c.t(5)); }},
    {M::B2SInit, S::Driver, {T("TN"), T("RN")}, [](const MsgCall& c) { c.services.B2SInitMsg(c.t(0), c.t(1)); }},
};

}  // namespace

int MessageType::keyCount() const {
    return static_cast<int>(std::count_if(keys.begin(), keys.end(), [](const MsgKey& k) { return k.name != nullptr; }));
}

std::span<const MessageType> MessageTypes() { return kMessageTypes; }

const MessageType* FindMessageType(int64_t mt) {
    for (const MessageType& e : kMessageTypes)
        if (static_cast<int64_t>(e.type) == mt) return &e;
    return nullptr;
}

}  // namespace zindo::driver
