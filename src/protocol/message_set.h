// The command message set shared by the automation server, which writes the messages, and the
// display driver, which reads them: every message type ("mt") with its scope, the keys the
// driver reads in reading order, and the template of each automation method that writes it.
// Constant data and pure lookups: any thread may use them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zindo::protocol {

// Message types, named after the automation method that writes each one (those without a
// writer after what they do).
enum class MsgType : int64_t {
    Init = 1,
    SetScreenEx = 3,
    HideWindow = 4,
    Hold = 5,
    playlistadd = 20,
    playlistplay = 21,
    playlistplayex = 22,
    PlayFunc = 23,  // playpause, playresume, playstop, Show, Hide
    play = 24,
    setAspect = 26,
    setVolume = 27,
    SetLength = 28,
    setVolumeCurrent = 29,
    SetLoop = 30,
    SetBackGround = 31,
    playevent = 32,
    SetPosVideo = 33,
    Accepted = 99,
    LabelInit = 200,
    LabelNew = 201,
    LabelSet = 202,
    LabelShowPage = 204,
    ScriptMsg = 300,
    CustomMsg = 301,
    SoundAdd = 400,
    SoundPlay = 401,
    ZnDSound = 402,
    B2SInit = 1000,
};

// What a message type needs before its keys are read.
enum class MsgScope : uint8_t {
    Hold,       // no "SN"; never held back by a running hold
    AnyScreen,  // "SN" 0..19 or 99 (every screen); the call finds the windows itself
    Driver,     // "SN" 0..19; no screen window needed
    Screen,     // "SN" 0..19 and a window in that slot
};

enum class MsgKeyKind : uint8_t { Text, Integer };

struct MsgKey {
    const char* name = nullptr;  // nullptr: no key
    MsgKeyKind kind = MsgKeyKind::Text;
};

constexpr int kMaxMsgKeys = 11;  // type 201 reads the most

// The automation methods that write a message: one template each.
enum class Writer : uint8_t {
    Init, SetScreenEx, playlistadd, playlistplay, playlistplayex, playpause, playresume, playstop, Show, Hide, play,
    setAspect, setVolume, SetLength, setVolumeCurrent, SetLoop, SetBackGround, playevent, SetPosVideo, LabelInit,
    LabelNew, LabelSet, LabelShowPage, SoundAdd, SoundPlay, ZnDSound, B2SInit,
};

// A writer's text: "%d" a decimal integer, "%s" a text as given (quoted by the caller with
// Quote, except the sound names "ns" and "fn", which go in bare), "%f" a number with two
// decimals. The first "%d" is always "mt", the second "SN".
struct MsgTemplate {
    Writer writer = Writer::Init;
    const char* text = nullptr;  // nullptr: no template
};

constexpr int kMaxMsgTemplates = 5;  // type 23: one per "Func" word

struct MessageDef {
    MsgType type;
    MsgScope scope;
    std::array<MsgKey, kMaxMsgKeys> keys;                 // in reading order
    std::array<MsgTemplate, kMaxMsgTemplates> templates;  // of the methods that write it

    constexpr int keyCount() const {
        int n = 0;
        while (n < kMaxMsgKeys && keys[static_cast<size_t>(n)].name) ++n;
        return n;
    }
    constexpr int templateCount() const {
        int n = 0;
        while (n < kMaxMsgTemplates && templates[static_cast<size_t>(n)].text) ++n;
        return n;
    }
};

namespace set_detail {

constexpr MsgKey T(const char* name) { return {name, MsgKeyKind::Text}; }
constexpr MsgKey I(const char* name) { return {name, MsgKeyKind::Integer}; }
constexpr MsgTemplate W(Writer writer, const char* text) { return {writer, text}; }
using M = MsgType;
using S = MsgScope;
using Wr = Writer;

// A missing key ends a message before anything type-specific happens, so every key listed
// must be present.
inline constexpr MessageDef kTable[] = {
    {M::Init, S::Driver, {T("root")}, {W(Wr::Init, R"({"mt":%d, "SN":%d, "root": %s})")}},
    {M::SetScreenEx, S::Screen, {I("x"), I("y"), I("width"), I("height"), I("popup")},
     {W(Wr::SetScreenEx, R"({"mt":%d,"SN":%d,"x":%d,"y":%d,"width":%d,"height":%d,"popup":%d})")}},
    {M::HideWindow, S::Screen, {}, {}},
    {M::Hold, S::Hold, {I("dl")}, {}},
    {M::playlistadd, S::Screen, {T("play"), I("Sort"), I("Rest")},
     {W(Wr::playlistadd, R"({"mt":%d, "SN":%d, "play":%s,"Sort":%d,"Rest":%d})")}},
    {M::playlistplay, S::Screen, {T("play")}, {W(Wr::playlistplay, R"({"mt":%d, "SN":%d, "play":%s})")}},
    {M::playlistplayex, S::Screen, {T("play"), T("file"), I("Vol"), I("Force")},
     {W(Wr::playlistplayex, R"({"mt":%d, "SN":%d, "play":%s,"file":%s,"Vol":%d,"Force":%d})")}},
    {M::PlayFunc, S::Screen, {T("Func")},
     {W(Wr::playpause, R"({"mt":%d, "SN":%d, "Func":"pause"})"), W(Wr::playresume, R"({"mt":%d, "SN":%d, "Func":"resume"})"),
      W(Wr::playstop, R"({"mt":%d, "SN":%d, "Func":"stop"})"), W(Wr::Show, R"({"mt":%d, "SN":%d, "Func":"show"})"),
      W(Wr::Hide, R"({"mt":%d, "SN":%d, "Func":"hide"})")}},
    {M::play, S::Screen, {T("play"), T("file")}, {W(Wr::play, R"({"mt":%d, "SN":%d, "play":%s,"file":%s})")}},
    {M::setAspect, S::Screen, {I("AWide"), I("AHeight")},
     {W(Wr::setAspect, R"({"mt":%d, "SN":%d, "AWide":%d, "AHeight":%d})")}},
    {M::setVolume, S::Screen, {I("Vol")}, {W(Wr::setVolume, R"({"mt":%d, "SN":%d, "Vol":%d})")}},
    {M::SetLength, S::Screen, {I("LenS")}, {W(Wr::SetLength, R"({"mt":%d, "SN":%d, "LenS":%d})")}},
    {M::setVolumeCurrent, S::Screen, {I("Vol")}, {W(Wr::setVolumeCurrent, R"({"mt":%d, "SN":%d, "Vol":%d})")}},
    {M::SetLoop, S::Screen, {I("LoopMode")}, {W(Wr::SetLoop, R"({"mt":%d, "SN":%d, "LoopMode":%d})")}},
    {M::SetBackGround, S::Screen, {I("BackG")}, {W(Wr::SetBackGround, R"({"mt":%d, "SN":%d, "BackG":%d})")}},
    {M::playevent, S::Screen, {T("play"), T("file"), I("Vol"), I("priort"), I("playt"), I("sec"), T("spec")},
     {W(Wr::playevent,
        R"({"mt":%d, "SN":%d, "play":%s,"file":%s,"Vol":%d,"priort":%d,"playt":%d,"sec":%d,"spec":%s})")}},
    // Written, but the driver reads none of its keys.
    {M::SetPosVideo, S::Driver, {},
     {W(Wr::SetPosVideo, R"({"mt":%d, "SN":%d, "poss":%d,"pose":%d,"mode":%d,"spec":%s})")}},
    {M::Accepted, S::Driver, {}, {}},
    {M::LabelInit, S::Screen, {}, {W(Wr::LabelInit, R"({"mt":%d, "SN":%d})")}},
    {M::LabelNew, S::Screen,
     {T("l"), T("f"), I("sz"), I("color"), I("angle"), I("xA"), I("yA"), I("xM"), I("yM"), I("pN"), I("Vis")},
     {W(Wr::LabelNew,
        R"({"mt":%d,"SN":%d,"l":%s,"f":%s,"sz":%d,"color":%d,"angle":%d,"xA":%d,"yA":%d,"xM":%d,"yM":%d,"pN":%d,"Vis":%d})")}},
    {M::LabelSet, S::Screen, {T("l"), T("c"), I("vis"), T("sp")},
     {W(Wr::LabelSet, R"({"mt":%d,"SN":%d,"l":%s,"c":%s,"vis":%d,"sp":%s})")}},
    {M::LabelShowPage, S::Screen, {I("pN"), I("sec"), T("sp")},
     {W(Wr::LabelShowPage, R"({"mt":%d,"SN":%d,"pN":%d,"sec":%d,"sp":%s})")}},
    {M::ScriptMsg, S::Driver, {}, {}},
    {M::CustomMsg, S::AnyScreen, {}, {}},  // its keys are the screen's custom command language
    // Types 400 and 401 are written, but the driver reads none of their keys.
    {M::SoundAdd, S::Driver, {},
     {W(Wr::SoundAdd, R"({"mt":%d,"SN":%d,"ns":%s,"fn":%s,"vol":%d,"sX":%f,"sY":%f,"sp":%s})")}},
    {M::SoundPlay, S::Driver, {}, {W(Wr::SoundPlay, R"({"mt":%d, "SN":%d, "ns":%s})")}},
    {M::ZnDSound, S::Driver, {T("ns"), I("sX"), I("sY"), I("sZ"), I("vol"), T("sp")},
     {W(Wr::ZnDSound, R"({"mt":%d,"SN":%d,"ns":%s,"sX":%d,"sY":%d,"sZ":%d,"vol":%d,"sp":%s})")}},
    {M::B2SInit, S::Driver, {T("TN"), T("RN")}, {W(Wr::B2SInit, R"({"mt":%d, "SN":%d, "TN":%s, "RN":%s})")}},
};

}  // namespace set_detail

// Every message type, in type order.
inline constexpr std::span<const MessageDef> kMessageSet = set_detail::kTable;

// The entry of a type, or nullptr for a type outside the set.
constexpr const MessageDef* FindMessageDef(int64_t mt) {
    for (const MessageDef& def : kMessageSet)
        if (static_cast<int64_t>(def.type) == mt) return &def;
    return nullptr;
}
constexpr const MessageDef* FindMessageDef(MsgType type) { return FindMessageDef(static_cast<int64_t>(type)); }

// The template a method writes and the entry it belongs to.
struct WriterEntry {
    const MessageDef* def = nullptr;
    const MsgTemplate* tmpl = nullptr;
};
constexpr WriterEntry FindWriter(Writer writer) {
    for (const MessageDef& def : kMessageSet)
        for (int i = 0; i < def.templateCount(); ++i)
            if (def.templates[static_cast<size_t>(i)].writer == writer) return {&def, &def.templates[static_cast<size_t>(i)]};
    return {};
}

// The keys every message has: its type, and the screen it addresses (all but the hold).
inline constexpr char kTypeKey[] = "mt";
inline constexpr char kScreenKey[] = "SN";
// "SN" of the messages that address no screen (sounds, a game's start).
constexpr int kNoScreenSN = 0;
// "SN" that addresses every screen (custom commands only).
constexpr int kAllScreensSN = 99;

// What a type-23 message asks for, in the order of that type's templates, which hold the
// "Func" words ("pause", "resume", "stop", "show", "hide").
enum class PlayFunc : uint8_t { Pause, Resume, Stop, Show, Hide };
// The function of a "Func" word (exact, case-sensitive), or nullopt for any other text.
std::optional<PlayFunc> FindPlayFunc(const QString& word);

}  // namespace zindo::protocol
