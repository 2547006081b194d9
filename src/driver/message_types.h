// The command message set: one entry per message type ("mt") with the keys the dispatcher
// reads, in reading order, and the call it makes with them. The dispatcher looks a type up here
// and does nothing else type-specific. Constant data; the calls run on the window thread.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace zindo::context {
class DriverServices;
class ScreenTable;
class ScreenWindowApi;
}

namespace zindo::driver {

class CommandDispatcher;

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

// One message being carried out: where it goes and the values of its keys by position.
struct MsgCall {
    CommandDispatcher& dispatcher;
    context::DriverServices& services;
    context::ScreenTable& screens;
    context::ScreenWindowApi* window;  // Screen scope: the window of slot sn; otherwise nullptr
    int sn;
    const QString& text;  // the whole message text
    std::array<QString, kMaxMsgKeys> texts{};
    std::array<int64_t, kMaxMsgKeys> integers{};

    const QString& t(int key) const { return texts[static_cast<size_t>(key)]; }
    // Integers are used as signed 32-bit values (the low bits), except where a call needs 64.
    int32_t i(int key) const { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(i64(key)))); }
    int64_t i64(int key) const { return integers[static_cast<size_t>(key)]; }
};

struct MessageType {
    MsgType type;
    MsgScope scope;
    std::array<MsgKey, kMaxMsgKeys> keys;  // in reading order
    void (*call)(const MsgCall&);          // nullptr: accepted without an effect

    int keyCount() const;
};

// Every message type the driver knows, in type order.
std::span<const MessageType> MessageTypes();
// The entry of a type, or nullptr for a type the driver ignores.
const MessageType* FindMessageType(int64_t mt);

}  // namespace zindo::driver
