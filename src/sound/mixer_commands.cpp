// The mixer's audio side carrying out the control side's commands, one function per kind of
// command. Runs on the audio thread at the start of each Render: no locks, no allocation.
#include "sound/mixer.h"

#include "sound/mixer_internal.h"

#include <algorithm>
#include <cstring>

namespace zindo::sound {

// Chooses the voice by the command's slot. An end mark only sets a flag here; the stream ends
// later, when ProducePush has drained every queued chunk.
void Mixer::Execute(const Command& cmd) {
    Voice& v = voices_[static_cast<size_t>(cmd.slot)];
    switch (cmd.type) {
    case Command::kAddSample:
    case Command::kAddPush: ExecuteAdd(cmd, v); break;
    case Command::kRemove: ExecuteRemove(cmd.slot, v); break;
    case Command::kUpdate: ExecuteUpdate(cmd, v); break;
    case Command::kPush: ExecutePush(cmd, v); break;
    case Command::kPushEnd: v.end_mark = true; break;
    case Command::kVolume: ExecuteVolume(cmd, v); break;
    }
}

void Mixer::ExecuteAdd(const Command& cmd, Voice& v) {
    // Resetting the whole voice leaves nothing behind from a slot's earlier occupant: no tails,
    // ramp, chunks or end flags.
    v = Voice();
    v.live = true;
    v.is_push = cmd.type == Command::kAddPush;
    v.channels = cmd.channels;
    if (cmd.buffer) {
        v.data = cmd.buffer->samples.data();
        v.frames = cmd.buffer->frames();
    }
    v.loop = cmd.loop;
    // Current and target gains start equal, so a new source begins without a ramp.
    std::memcpy(v.cur, cmd.matrix, sizeof(v.cur));
    std::memcpy(v.target, cmd.matrix, sizeof(v.target));
    // Keeping its index in active_ lets Deactivate remove the slot by swapping in the last entry
    // instead of searching.
    v.active_index = static_cast<int>(active_.size());
    active_.push_back(cmd.slot);
}

void Mixer::ExecuteRemove(int slot, Voice& v) {
    // Every chunk still queued is handed back for freeing; the tails are silenced so nothing fades
    // on after removal. If the return ring is full, the release stays pending and RetryReleases
    // tries again at the next Render.
    while (v.head) {
        PushChunk* next = v.head->next;
        GiveBackChunk(v.head);
        v.head = next;
    }
    v.tail = nullptr;
    v.live = false;
    for (auto& t : v.tails) t.fade = 0.0f;
    v.release_pending = true;
    TryRelease(slot, v);
}

void Mixer::ExecuteUpdate(const Command& cmd, Voice& v) {
    const bool was_audible = v.Audible();
    bool restarted = false;
    // A rewind is ignored for push sources. The old position is handed to a tail to fade out, so
    // the jump makes no click.
    if ((cmd.flags & Command::kRewind) && !v.is_push) {
        SpawnTail(v);
        v.pos = 0;
        v.ended = false;
        restarted = true;
    }
    if (cmd.flags & Command::kRate) v.step = cmd.step;
    if (cmd.flags & Command::kMatrix) {
        int ramp = cmd.ramp_frames;
        // A gain change asked to be immediate still glides over kDezipFrames on a sound that was
        // audible. After a restart it does not, because the tail already covers the cut. Push
        // sources are never Audible, so their immediate changes stay immediate.
        if (ramp == 0 && was_audible && !restarted) ramp = kDezipFrames;
        SetTargetGains(v, cmd.matrix, ramp);
    }
    if (cmd.flags & Command::kPaused) {
        const bool pause = (cmd.flags & Command::kPauseValue) != 0;
        if (pause && !restarted) SpawnTail(v);
        v.paused = pause;
    }
    // A silent sample source gains nothing from gliding, so a pending ramp is finished at once.
    // Push sources keep their ramps.
    if (!v.Audible() && v.ramp_left > 0 && !v.is_push) {  // a silent source takes its gains at once
        std::memcpy(v.cur, v.target, sizeof(v.cur));
        v.ramp_left = 0;
    }
}

void Mixer::SetTargetGains(Voice& v, const float* matrix, int ramp_frames) {
    std::memcpy(v.target, matrix, sizeof(v.target));
    if (ramp_frames > 0) {
        const int n = kMixChannels * v.channels;
        // Only the 8 x channels entries in use are set. Example: cur 0, target 1, ramp 96 gives
        // 1/96 per frame.
        for (int i = 0; i < n; ++i) v.delta[i] = (v.target[i] - v.cur[i]) / static_cast<float>(ramp_frames);
        v.ramp_left = ramp_frames;
    } else {
        std::memcpy(v.cur, v.target, sizeof(v.cur));
        std::fill(v.delta, v.delta + kMatrixSize, 0.0f);
        v.ramp_left = 0;
    }
}

void Mixer::SpawnTail(Voice& v) {
    // Nothing to fade when the sound has not played a frame since it last started.
    if (v.channels != 1 || !v.Audible() || v.pos == 0.0) return;
    Voice::Tail* t = &v.tails[0];
    // Reuses the inactive or most faded tail.
    for (auto& candidate : v.tails) {
        if (candidate.fade < t->fade) t = &candidate;
    }
    t->pos = v.pos;
    t->step = v.step;
    // With one channel, cur[o] is output o's gain. Fading from 1 by 1/kTailFrames per frame, the
    // tail lasts 192 frames.
    for (int o = 0; o < kMixChannels; ++o) t->gain[o] = v.cur[o] * v.vol_cur;
    t->fade = 1.0f;
}

void Mixer::ExecutePush(const Command& cmd, Voice& v) {
    cmd.chunk->next = nullptr;
    if (v.tail) {
        v.tail->next = cmd.chunk;
    } else {
        v.head = cmd.chunk;
        // An empty list starts reading the new chunk from its first frame.
        v.head_offset = 0;
    }
    v.tail = cmd.chunk;
    // New data clears an end reached earlier, on both the audio side and the published side.
    v.ended = false;
    published_[cmd.slot].ended.store(false, std::memory_order_relaxed);
}

void Mixer::ExecuteVolume(const Command& cmd, Voice& v) {
    v.vol_target = cmd.volume;
    // A paused voice takes the new volume at once. Otherwise RenderVoice glides from vol_cur to
    // vol_target.
    if (v.paused) v.vol_cur = cmd.volume;
}

}  // namespace zindo::sound
