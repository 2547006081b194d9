// The mixer's audio side reporting back: played push data and removed sources go back to the
// control side through the return ring (or wait on the audio side while it is full), ended
// push streams are reported, and each source's heard frames and end are published for the
// control side to read. Runs on the audio thread: no locks, no allocation.
#include "sound/mixer.h"

#include "sound/mixer_internal.h"

namespace zindo::sound {

void Mixer::GiveBack(const Return& r) {
    if (returns_.TryPush(r)) return;
    if (r.type == Return::kChunkDone) {  // keep it until the ring has room
        r.chunk->next = graveyard_;
        graveyard_ = r.chunk;
    }
}

void Mixer::GiveBackChunk(PushChunk* chunk) {
    Return r;
    r.type = Return::kChunkDone;
    r.chunk = chunk;
    GiveBack(r);
}

void Mixer::GiveBackGraveyard() {
    while (graveyard_) {
        Return r;
        r.type = Return::kChunkDone;
        r.chunk = graveyard_;
        PushChunk* next = graveyard_->next;
        if (!returns_.TryPush(r)) break;
        graveyard_ = next;
    }
}

bool Mixer::TryRelease(int slot, Voice& v) {
    Return r;
    r.type = Return::kReleased;
    r.slot = slot;
    if (!returns_.TryPush(r)) return false;
    v.release_pending = false;
    Deactivate(slot);
    return true;
}

void Mixer::RetryReleases() {
    for (size_t i = 0; i < active_.size();) {
        const int slot = active_[i];
        Voice& v = voices_[static_cast<size_t>(slot)];
        // A released slot leaves the active list and another takes its place at i.
        if (v.release_pending && TryRelease(slot, v)) continue;
        ++i;
    }
}

void Mixer::Deactivate(int slot) {
    Voice& v = voices_[static_cast<size_t>(slot)];
    if (v.active_index < 0) return;
    const int last = active_.back();
    active_[static_cast<size_t>(v.active_index)] = last;
    voices_[static_cast<size_t>(last)].active_index = v.active_index;
    active_.pop_back();
    v.active_index = -1;
}

void Mixer::ReportEnd(Voice& v) {
    if (v.end_reported) return;
    Return r;
    r.type = Return::kEnded;
    r.slot = static_cast<int>(&v - voices_.data());
    if (returns_.TryPush(r)) v.end_reported = true;
}

void Mixer::PublishHeardFrames() {
    for (int slot : active_) {
        const Voice& v = voices_[static_cast<size_t>(slot)];
        if (v.is_push) published_[slot].heard_frames.store(v.consumed, std::memory_order_release);
    }
}

void Mixer::PublishProgress() {
    for (int slot : active_) {
        const Voice& v = voices_[static_cast<size_t>(slot)];
        if (!v.live) continue;
        if (v.is_push && !options_.previous_period_heard)
            published_[slot].heard_frames.store(v.consumed, std::memory_order_release);
        if (v.ended) published_[slot].ended.store(true, std::memory_order_release);
    }
}

}  // namespace zindo::sound
