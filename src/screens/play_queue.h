// PlayQueue: the media queue of one screen - the queued items (item 0 is the current one),
// the current, still-image and background items and the priority now playing. It admits or
// refuses a play request, queues items, picks what plays after an item ended, and stops and
// clears; it returns what the screen window must do and never touches a widget or a player.
// Window thread only. Owns its TCurMedia items; playlists are not owned.
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "screens/playlist.h"

namespace zindo::screens {

// A play request after the playlist was found and its file resolved.
struct PlayRequest {
    QString playlist;  // as requested (the special folders are compared in upper case)
    QString file;      // full path of an existing file
    int volume = -1;   // -1: the playlist's default volume
    int priority = 0;
    int playType = definitions::paNormal;
    int seconds = 0;   // play length, 0 = whole item
};

// What a request comes to. Queue carries the new item; the window hands it to Add.
enum class PlayVerdict {
    StopAll,         // a stop request that wins: the window runs forceStop
    StopFile,        // the window marks the file stopped (StopFile)
    FramePicture,    // "ZNDFRAMES": the file is the window's frame picture
    OverlayPicture,  // "ZNDALPHAS" / "ZNDOVERLAYS": a picture for the label overlay
    ShapeMask,       // "ZNDSHAPES": the window's shape mask
    Refused,
    Queue,
};

struct PlayDecision {
    PlayVerdict verdict = PlayVerdict::Refused;
    std::unique_ptr<TCurMedia> item;  // for Queue
};

enum class QueueOutcome {
    Discarded,  // no file, screen state 3, or the file already playing
    Waiting,    // queued behind the current item; nothing starts now
    StartHead,  // the new item is item 0: the window starts it
};

enum class NextStep {
    Nothing,    // no current item, or a looping still image stays
    StartHead,  // the window starts item 0 (a loop, the next waiting item or the background)
    Idle,       // the queue ran dry and there is no background: stop or pause and hide
};

class PlayQueue {
public:
    // A non-background item is current and queued.
    bool VideoPlaying() const;

    // Steps 4 to 16 of a play request on a found playlist and an existing file: the priority
    // reset, stop requests, the special folders, the priority, same-priority and rest-interval
    // rules, the volume and the new item (which sets the playlist's LastPlayedTime and, for
    // "SetBG", the background template).
    PlayDecision Decide(const PlayRequest& request, TPlayList& list, const QDateTime& now, int defaultVol);

    // Queues an item (takes ownership) by its play action; see QueueOutcome.
    QueueOutcome Add(std::unique_ptr<TCurMedia> item, int screenState);

    // Makes item 0 the current item and returns it; nullptr for an empty queue.
    TCurMedia* TakeHead();
    // Item 0 is a still image shown as custom image: it leaves the queue, stays current.
    void HoldHeadAsImage();
    // A still image shown before is over (a player item starts).
    void EndImage() { imageItem_.reset(); }
    bool CurrentIsImage() const { return curMedia_ && curMedia_ == imageItem_.get(); }

    // What follows the end of the current item; drops expired or stopped waiting items and
    // queues the background when the queue runs dry.
    NextStep Next(const QDateTime& now, int defaultVol);

    // The first half of a forced stop: priority 0, every waiting item dropped, the current
    // item no longer loops.
    void ClearForStop();
    // Every item but item 0 is dropped (a direct file play).
    void DropWaiting();
    // Marks every queued item playing fname (letter case ignored) stopped and not looping.
    void StopFile(const QString& fname);
    // The background template: emptied (clear) or taken from the current item; screens in
    // state 1 and 2 never keep one.
    void SetBackground(bool clear, int screenState);
    void SetLoop(bool loop);
    void SetStopTime(const QDateTime& when);

    TCurMedia* current() const { return curMedia_; }
    const TCurMedia& background() const { return backMedia_; }
    int size() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    TCurMedia* at(int i) const { return items_[static_cast<size_t>(i)].get(); }

    int curPriority = 0;  // priority of the item playing; 0 when only the background plays

private:
    void remove(size_t index);
    void clearBackground();
    bool trimAndAdvance(const QDateTime& now);

    std::vector<std::unique_ptr<TCurMedia>> items_;
    TCurMedia* curMedia_ = nullptr;
    std::unique_ptr<TCurMedia> imageItem_;  // a still image shown as custom image, out of the queue
    TCurMedia backMedia_{100};
};

}  // namespace zindo::screens
