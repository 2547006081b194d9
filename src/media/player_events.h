// The messages a media player posts to its owner window, and the player's states. Posting is
// safe from any thread (GUI, decode, render); the events are delivered on the owner's thread.
// The events carry plain values and own nothing.
//
// Contract for the owner window (a QObject, normally the screen window):
//  - event type WM_PLAYER_STATE (1216): lParam() is the new TVideoState as an int, or
//    kPlayerPlayBuffered (999) when the player holds a file asked for while it was opening
//    (play BufferedPlayFile() and clear it). 12345 is the screen's own close request and is
//    never posted by a player. wParam() is 0.
//  - event type WM_VIDEO_FRAME (1217): a frame is due. wParam() is the PVideoFrame that was at
//    the head of the player's frame queue when posted; it identifies the frame only, it may be
//    gone by the time the event arrives. Handle it by: nothing when the player IsStopping();
//    otherwise Peek() the player's VideoQueue(), show that record, then Pop() it.
//  - event type WM_PLAYER_OPEN_FAILED (1218): the file last given to PlayFile could not be
//    opened (not a regular file, not media, or its open ran past the deadline). Sent, not
//    posted, on the owner's thread as soon as the open has finished, so no other event comes
//    between; the player stays vsOpening until the owner stops it. wParam() and lParam() are 0.
#pragma once

#include <QEvent>
#include <cstdint>

class QObject;

namespace zindo::media {

enum class TVideoState : int {
    vsReady = 0,
    vsOpening = 1,
    vsPlaying = 2,
    vsPaused = 3,
    vsStopped = 4,
    vsEnded = 5,
    vsError = 6,  // never entered
};

inline constexpr int WM_PLAYER_STATE = 1216;  // user range + 192
inline constexpr int WM_VIDEO_FRAME = 1217;   // user range + 193
inline constexpr int WM_PLAYER_OPEN_FAILED = 1218;  // user range + 194
inline constexpr int kPlayerPlayBuffered = 999;
inline constexpr int kScreenCloseRequest = 12345;

// One player message: the event type is WM_PLAYER_STATE, WM_VIDEO_FRAME or WM_PLAYER_OPEN_FAILED.
class PlayerMessageEvent : public QEvent {
public:
    PlayerMessageEvent(int message, uintptr_t wparam, intptr_t lparam)
        : QEvent(static_cast<QEvent::Type>(message)), wparam_(wparam), lparam_(lparam) {}

    int message() const { return static_cast<int>(type()); }
    uintptr_t wParam() const { return wparam_; }
    intptr_t lParam() const { return lparam_; }

private:
    uintptr_t wparam_;
    intptr_t lparam_;
};

// Posts one message to `owner` (nothing when owner is null). Any thread.
void PostPlayerMessage(QObject* owner, int message, uintptr_t wparam, intptr_t lparam);

}  // namespace zindo::media
