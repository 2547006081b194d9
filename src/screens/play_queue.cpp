/*
 * Decides whether a play request on a screen is admitted, turns it into a media item and keeps the
 * queue in which item 0 is the item playing or about to play. Decide only builds the item; Add
 * places it and tells the window whether to start item 0; TakeHead makes item 0 current once the
 * window starts it; Next picks what follows when the current item ends, falling back to the
 * background template that Decide or SetBackground filled. curMedia_ points into items_ or at
 * imageItem_, so remove clears it before its item goes.
 */
#include "screens/play_queue.h"

#include <algorithm>
#include <climits>

namespace zindo::screens {

namespace {

// Any other name is an ordinary playlist (Queue); e.g. "zndshapes" gives ShapeMask, since the name
// is upper-cased first.
PlayVerdict SpecialFolder(const QString& playlist) {
    const QString special = playlist.toUpper();
    if (special == QLatin1String("ZNDFRAMES")) return PlayVerdict::FramePicture;
    if (special == QLatin1String("ZNDALPHAS") || special == QLatin1String("ZNDOVERLAYS"))
        return PlayVerdict::OverlayPicture;
    if (special == QLatin1String("ZNDSHAPES")) return PlayVerdict::ShapeMask;
    return PlayVerdict::Queue;
}

}  // namespace

// Also true for a current still image held outside the queue, as long as some item is queued.
bool PlayQueue::VideoPlaying() const { return !items_.empty() && curMedia_ != nullptr && !curMedia_->isBackground; }

PlayDecision PlayQueue::Decide(const PlayRequest& request, TPlayList& list, const QDateTime& now, int defaultVol) {
    PlayDecision decision;
    // A playlist without a valid LastPlayedTime counts as rested: INT32_MAX seconds passes any
    // RestInterval check.
    const int64_t elapsed_s = list.LastPlayedTime.isValid() ? list.LastPlayedTime.secsTo(now) : INT32_MAX;
    // With nothing but the background or nothing playing, the stored priority guards nothing, so
    // any later request is compared against 0.
    if (!VideoPlaying()) curPriority = 0;
    int priority = request.priority;
    const int action = request.playType;
    // Strictly above what plays; this later lets a request skip the rest interval.
    const bool higher = priority > 0 && priority > curPriority;

    // Priority 999 stops like a stop action. A stop wins with priority 0 or one above what plays;
    // e.g. curPriority 5 and a stop with priority 3 falls through and is refused further down
    // while a video plays.
    if ((action == definitions::paStopPlayer || priority == 999) && (priority == 0 || priority > curPriority)) {
        decision.verdict = PlayVerdict::StopAll;
        return decision;
    }
    // A file stop passes without any priority check.
    if (action == definitions::paStopFile) {
        decision.verdict = PlayVerdict::StopFile;
        return decision;
    }
    // Special folders skip the priority and rest-interval rules.
    if (const PlayVerdict special = SpecialFolder(request.playlist); special != PlayVerdict::Queue) {
        decision.verdict = special;
        return decision;
    }

    const bool playing = VideoPlaying();
    // Lifted to the playing priority so the next check does not refuse it; e.g. curPriority 5,
    // request 2 becomes 5 and Add queues it behind the current item.
    if (action == definitions::paQueueAlways && playing && priority < curPriority) priority = curPriority;
    // Returning here leaves the verdict Refused.
    if (priority < curPriority && playing) return decision;
    if (priority > 0 && priority == curPriority && playing && action == definitions::paSkipSamePrty) return decision;
    // The rest interval binds only paNormal requests that do not outrank; e.g. RestInterval 2,
    // queued 1 s ago, same priority: refused.
    if (!(elapsed_s >= list.RestInterval || action != definitions::paNormal || higher)) return decision;

    // -1 takes the playlist's default; the result is clamped, so 0 becomes 1 and 250 becomes 200.
    const int volume = std::clamp(request.volume == -1 ? list.DefVolume : request.volume, 1, 200);
    auto item = std::make_unique<TCurMedia>(defaultVol);
    item->playlist = request.playlist;
    item->playfile = request.file;
    item->Volume = volume;
    item->Priority = priority;
    item->Length = request.seconds;
    // A length of 0 leaves AutoStopTime null: the item plays to its end.
    if (request.seconds > 0) item->AutoStopTime = now.addSecs(request.seconds);
    item->PlayType = action;
    item->PlayListObj = &list;
    // Set when the item is built, even if Add later discards it.
    list.LastPlayedTime = now;
    if (action == definitions::paLoop) item->LoopVideo = true;
    // Besides looping, SetBG stores the template Next replays when the queue runs dry.
    if (action == definitions::paSetBG) {
        item->LoopVideo = true;
        item->isBackground = true;
        backMedia_.playlist = item->playlist;
        backMedia_.playfile = item->playfile;
        backMedia_.Volume = item->Volume;
        backMedia_.LoopVideo = true;
        backMedia_.isBackground = true;
    }
    decision.verdict = PlayVerdict::Queue;
    decision.item = std::move(item);
    return decision;
}

// An out-of-range index is ignored; curMedia_ is cleared first so it never points at a freed item.
void PlayQueue::remove(size_t index) {
    if (index >= items_.size()) return;
    if (items_[index].get() == curMedia_) curMedia_ = nullptr;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

QueueOutcome PlayQueue::Add(std::unique_ptr<TCurMedia> item, int screenState) {
    // Screen state 3 discards every item.
    if (!item || item->playfile.isEmpty() || screenState == 3) return QueueOutcome::Discarded;
    // With no current item the new item simply becomes item 0.
    if (!items_.empty() && curMedia_) {
        // A playing file is not restarted by a request for the same file.
        if (VideoPlaying() && item->playfile.toLower() == curMedia_->playfile.toLower()) return QueueOutcome::Discarded;
        // False when the current item is a still image held outside the queue.
        const bool curQueued = items_.front().get() == curMedia_;
        switch (item->PlayType) {
            // The splash actions only set the current item's resume flag, then the new item goes
            // to the head like any other.
            case definitions::paSplashResume: curMedia_->resume = true; break;
            case definitions::paSplashReset: curMedia_->resume = false; break;
            case definitions::paQueueSameP:
            case definitions::paQueueAlways:
                if (VideoPlaying()) {
                    curMedia_->resume = false;
                    // Behind the current item and ahead of earlier waiting items: [cur, A] plus B
                    // gives [cur, B, A].
                    const size_t at = curQueued ? 1 : 0;
                    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
                    return QueueOutcome::Waiting;
                }
                // The replaced current item leaves the queue so the new item takes its place as
                // item 0.
                if (curQueued) remove(0);
                break;
            default:
                if (curQueued) remove(0);
                break;
        }
    }
    items_.insert(items_.begin(), std::move(item));
    return QueueOutcome::StartHead;
}

// The item stays in items_; only curMedia_ is set.
TCurMedia* PlayQueue::TakeHead() {
    if (items_.empty()) return nullptr;
    curMedia_ = items_.front().get();
    return curMedia_;
}

// Ownership moves to imageItem_, so items_ now starts with the next waiting item.
void PlayQueue::HoldHeadAsImage() {
    if (items_.empty()) return;
    imageItem_ = std::move(items_.front());
    items_.erase(items_.begin());
    curMedia_ = imageItem_.get();
}

// Drops the waiting items that were stopped or whose play length ran out while they waited;
// true when a waiting item is left and became item 0.
bool PlayQueue::trimAndAdvance(const QDateTime& now) {
    // Nothing waits when only the current item is queued or the queue is empty.
    if (!(items_.size() > 1 || (!items_.empty() && items_.front().get() != curMedia_))) return false;
    const size_t firstWaiting = items_.front().get() == curMedia_ ? 1 : 0;
    // Walks backwards so a removal does not shift indices still to be visited.
    for (size_t i = items_.size(); i-- > firstWaiting;) {
        const TCurMedia& m = *items_[i];
        if (m.Disabled || (m.AutoStopTime.isValid() && m.AutoStopTime < now)) remove(i);
    }
    if (items_.size() <= firstWaiting) return false;
    // The finished current item leaves, so the first surviving waiting item becomes item 0.
    if (firstWaiting == 1) remove(0);
    return true;
}

NextStep PlayQueue::Next(const QDateTime& now, int defaultVol) {
    if (!curMedia_) return NextStep::Nothing;
    if (curMedia_->LoopVideo) {
        if (!items_.empty()) return NextStep::StartHead;  // looping is a fresh start of the item
        if (CurrentIsImage()) return NextStep::Nothing;   // a looping still image simply stays
    }
    try {
        if (trimAndAdvance(now)) return NextStep::StartHead;
    } catch (...) {
        // The queue is then treated as holding at most the current item.
    }
    // Reached when nothing waits or trimming threw; every item and the held image go.
    items_.clear();
    curMedia_ = nullptr;
    imageItem_.reset();

    if (backMedia_.playfile.isEmpty()) return NextStep::Idle;
    // A fresh background item from the template, priority 0; curPriority is not touched here.
    auto bg = std::make_unique<TCurMedia>(defaultVol);
    bg->playlist = backMedia_.playlist;
    bg->playfile = backMedia_.playfile;
    bg->Volume = backMedia_.Volume;
    bg->Priority = 0;
    bg->LoopVideo = true;
    bg->isBackground = true;
    bg->PlayType = definitions::paSetBG;
    items_.insert(items_.begin(), std::move(bg));
    return NextStep::StartHead;
}

void PlayQueue::ClearForStop() {
    curPriority = 0;
    DropWaiting();
    // The current item stays queued; without the loop its end goes on through Next.
    if (curMedia_) curMedia_->LoopVideo = false;
}

// Removes from the end; item 0 is kept even when it is not the current item.
void PlayQueue::DropWaiting() {
    while (items_.size() > 1) remove(items_.size() - 1);
}

void PlayQueue::StopFile(const QString& fname) {
    // Items are only marked; trimAndAdvance later drops marked waiting items.
    for (auto& m : items_) {
        if (m->playfile.compare(fname, Qt::CaseInsensitive) == 0) {
            m->Disabled = true;
            m->LoopVideo = false;
        }
    }
}

// Volume is kept; Next tests only the empty playfile.
void PlayQueue::clearBackground() {
    backMedia_.playlist.clear();
    backMedia_.playfile.clear();
    backMedia_.LoopVideo = false;
    backMedia_.isBackground = false;
}

void PlayQueue::SetBackground(bool clear, int screenState) {
    // Without a current item nothing changes, not even a clear.
    if (!curMedia_) return;
    if (clear) {
        clearBackground();
    } else {
        backMedia_.playlist = curMedia_->playlist;
        backMedia_.playfile = curMedia_->playfile;
        backMedia_.Volume = curMedia_->Volume;
        backMedia_.LoopVideo = true;
        backMedia_.isBackground = true;
    }
    // Applied after the template was taken, so these screens end with none.
    if (screenState == 1 || screenState == 2) clearBackground();
}

// Both setters do nothing without a current item.
void PlayQueue::SetLoop(bool loop) {
    if (curMedia_) curMedia_->LoopVideo = loop;
}

void PlayQueue::SetStopTime(const QDateTime& when) {
    if (curMedia_) curMedia_->AutoStopTime = when;
}

}  // namespace zindo::screens
