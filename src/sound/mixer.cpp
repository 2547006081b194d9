// The mixer's control side: sources coming and going, their updates and what callers may
// ask about them, and Service(), which takes back what the audio side has let go of. Push
// sources have their own file (mixer_push.cpp); the audio side lives in mixer_commands.cpp,
// mixer_render.cpp and mixer_returns.cpp.
#include "sound/mixer.h"

#include "sound/mixer_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zindo::sound {

namespace {

// Ring sizes for the command queue and the return queue; when the command ring is full, commands
// wait in staged_ until Flush can move them.
constexpr size_t kCommandCapacity = 4096;
constexpr size_t kReturnCapacity = 16384;

// Matrix gains that are NaN or infinite become 0, so they never reach the audio side.
float Finite(float x) { return std::isfinite(x) ? x : 0.0f; }

}  // namespace

Mixer::Mixer() : Mixer(Options{}) {}

Mixer::Mixer(Options options)
    : options_(options),
      commands_(kCommandCapacity),
      returns_(kReturnCapacity) {
    // Each slot index must fit in the low kSlotBits of a SourceId, so max_sources is kept within
    // 1..kSlotMask.
    options_.max_sources = std::clamp(options_.max_sources, 1, static_cast<int>(kSlotMask));
    shadows_.resize(static_cast<size_t>(options_.max_sources));
    voices_.resize(static_cast<size_t>(options_.max_sources));
    published_.reset(new Published[static_cast<size_t>(options_.max_sources)]);
    active_.reserve(static_cast<size_t>(options_.max_sources));
    free_slots_.reserve(static_cast<size_t>(options_.max_sources));
    // Filled in descending order so that back() hands out slot 0 first.
    for (int s = options_.max_sources - 1; s >= 0; --s) free_slots_.push_back(s);
    std::memset(acc_, 0, sizeof(acc_));
    std::memset(src_, 0, sizeof(src_));
}


// Frees every push chunk the mixer still holds, wherever it is: queued or staged commands, unread
// returns, voice lists and graveyard_.
Mixer::~Mixer() {
    Command cmd;
    while (commands_.TryPop(cmd)) {
        if (cmd.chunk) PushChunk::Free(cmd.chunk);
    }
    for (auto& c : staged_) {
        if (c.chunk) PushChunk::Free(c.chunk);
    }
    Return r;
    while (returns_.TryPop(r)) {
        if (r.chunk) PushChunk::Free(r.chunk);
    }
    for (auto& v : voices_) PushChunk::FreeList(v.head);
    PushChunk::FreeList(graveyard_);
}

// An id is generation << kSlotBits | slot; once Remove bumps the slot's generation, the old id no
// longer matches and is rejected here.
Mixer::Shadow* Mixer::Find(SourceId id) const {
    const uint32_t slot = id & kSlotMask;
    if (id == 0 || slot >= shadows_.size()) return nullptr;
    auto& s = const_cast<Shadow&>(shadows_[slot]);
    if (s.state != Shadow::kLive || s.generation != (id >> kSlotBits)) return nullptr;
    return &s;
}

void Mixer::Enqueue(const Command& cmd) {
    // Once anything is staged, new commands queue behind it even if the ring has room, so their
    // order is kept.
    if (!staged_.empty() || !commands_.TryPush(cmd)) staged_.push_back(cmd);
    Flush();
}

void Mixer::Flush() {
    while (!staged_.empty() && commands_.TryPush(staged_.front())) staged_.pop_front();
    commands_.Publish();
}

SourceId Mixer::AddSource(Command& add, std::shared_ptr<const SampleBuffer> buffer, int channels, bool is_push) {
    SourceId id = 0;
    {
        std::lock_guard lock(control_mu_);
        // With no free slot the result is 0, an id that Find always rejects.
        if (free_slots_.empty()) return 0;
        const int slot = free_slots_.back();
        free_slots_.pop_back();
        Shadow& s = shadows_[static_cast<size_t>(slot)];
        s.state = Shadow::kLive;
        s.is_push = is_push;
        s.channels = channels;
        // A new source starts paused; its matrix is copied from the add command so GetMatrix can
        // answer before the audio side has seen it.
        s.paused = true;
        s.volume = 1.0f;
        s.buffer = std::move(buffer);
        s.pushed_bytes = 0;
        s.carry_bytes = 0;
        s.on_end = nullptr;
        std::memcpy(s.matrix, add.matrix, sizeof(s.matrix));
        // Reset before the add is queued, so HasEnded does not report the end of the slot's
        // previous source.
        published_[slot].heard_frames.store(0, std::memory_order_relaxed);
        published_[slot].ended.store(false, std::memory_order_relaxed);
        add.slot = slot;
        add.channels = static_cast<uint8_t>(channels);
        Enqueue(add);
        id = (s.generation << kSlotBits) | static_cast<uint32_t>(slot);
    }
    // Outside the lock: the hook wakes the service thread, which takes the mixer's locks.
    if (on_source_added_) on_source_added_();
    return id;
}

SourceId Mixer::AddSampleSource(std::shared_ptr<const SampleBuffer> buffer, bool loop) {
    // A null buffer, a channel count outside 1..kMaxSourceChannels or an empty buffer gives 0.
    if (!buffer || buffer->channels < 1 || buffer->channels > kMaxSourceChannels || buffer->frames() == 0) return 0;
    Command add;
    add.type = Command::kAddSample;
    add.buffer = buffer.get();
    add.loop = loop;
    const int channels = buffer->channels;
    return AddSource(add, std::move(buffer), channels, false);
}

void Mixer::Remove(SourceId id) {
    // callback_mu_ is taken before control_mu_, in the same order as Service; once Remove returns,
    // no on_end of this source is running and none will be called.
    std::lock_guard cb_lock(callback_mu_);
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s) return;
    s->state = Shadow::kReleasing;
    // The slot stays kReleasing until Service receives its kReleased return. When the low 16 bits
    // of the generation wrap to 0, it restarts at 1.
    ++s->generation;
    if ((s->generation & 0xFFFF) == 0) s->generation = 1;
    s->on_end = nullptr;
    Command cmd;
    cmd.type = Command::kRemove;
    cmd.slot = static_cast<int>(id & kSlotMask);
    Enqueue(cmd);
}

bool Mixer::Apply(SourceId id, const SourceUpdate& u) {
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s) return false;
    Command cmd;
    cmd.type = Command::kUpdate;
    cmd.slot = static_cast<int>(id & kSlotMask);
    if (u.rewind) cmd.flags |= Command::kRewind;
    if (u.set_rate) {
        cmd.flags |= Command::kRate;
        double step = 1.0;
        // For example, 22050 Hz on a 44100 Hz buffer gives a step of 0.5; a rate that is not
        // finite or not positive, or a buffer rate of 0, leaves the step at 1.
        if (s->buffer && std::isfinite(u.rate_hz) && u.rate_hz > 0 && s->buffer->source_rate_hz > 0)
            step = static_cast<double>(u.rate_hz) / s->buffer->source_rate_hz;
        cmd.step = std::clamp(step, 1.0 / 64, 16.0);
    }
    if (u.set_matrix) {
        cmd.flags |= Command::kMatrix;
        const int n = kMixChannels * s->channels;
        for (int i = 0; i < n; ++i) cmd.matrix[i] = Finite(u.matrix[i]);
        std::memcpy(s->matrix, cmd.matrix, sizeof(s->matrix));
        const double ramp = std::isfinite(u.ramp_s) ? std::clamp<double>(u.ramp_s, 0.0, 60.0) : 0.0;
        // The ramp is limited to 0..60 seconds, or 0 if it is not finite, and is converted to
        // frames at kMixRate_hz, rounded.
        cmd.ramp_frames = static_cast<int>(std::lround(ramp * kMixRate_hz));
    }
    if (u.set_paused) {
        cmd.flags |= Command::kPaused;
        if (u.paused) cmd.flags |= Command::kPauseValue;
        s->paused = u.paused;
    }
    // Rewinding a sample source clears its ended flag at once, so HasEnded turns false before the
    // audio side acts on the rewind.
    if (!s->is_push && u.rewind) published_[cmd.slot].ended.store(false, std::memory_order_relaxed);
    Enqueue(cmd);
    return true;
}

bool Mixer::SetMatrix(SourceId id, const float* matrix, float ramp_s) {
    SourceUpdate u;
    u.set_matrix = true;
    const int channels = Channels(id);
    // The channel count sets how many gains to copy; 0 means the id is not live.
    if (channels == 0 || !matrix) return false;
    std::copy(matrix, matrix + kMixChannels * channels, u.matrix);
    u.ramp_s = ramp_s;
    return Apply(id, u);
}

bool Mixer::SetPaused(SourceId id, bool paused) {
    SourceUpdate u;
    u.set_paused = true;
    u.paused = paused;
    return Apply(id, u);
}

bool Mixer::SetRate(SourceId id, float rate_hz) {
    SourceUpdate u;
    u.set_rate = true;
    u.rate_hz = rate_hz;
    return Apply(id, u);
}

bool Mixer::Rewind(SourceId id) {
    SourceUpdate u;
    u.rewind = true;
    return Apply(id, u);
}

bool Mixer::GetMatrix(SourceId id, float* matrix) const {
    std::lock_guard lock(control_mu_);
    const Shadow* s = Find(id);
    if (!s || !matrix) return false;
    std::copy(s->matrix, s->matrix + kMixChannels * s->channels, matrix);
    return true;
}

bool Mixer::IsPaused(SourceId id) const {
    std::lock_guard lock(control_mu_);
    const Shadow* s = Find(id);
    return s && s->paused;
}

bool Mixer::HasEnded(SourceId id) const {
    std::lock_guard lock(control_mu_);
    const Shadow* s = Find(id);
    return s && published_[id & kSlotMask].ended.load(std::memory_order_acquire);
}

int Mixer::Channels(SourceId id) const {
    std::lock_guard lock(control_mu_);
    const Shadow* s = Find(id);
    return s ? s->channels : 0;
}

bool Mixer::Quiet() const {
    std::lock_guard lock(control_mu_);
    // Slots still kReleasing count as busy until their kReleased return arrives, so the mixer is
    // not quiet during a release.
    return staged_.empty() && free_slots_.size() == static_cast<size_t>(options_.max_sources);
}

void Mixer::Service() {
    // Under control_mu_, staged commands are flushed and returns drained: done chunks are freed,
    // released slots go back to the free list, and the on_end of ended live sources is collected.
    // The callbacks then run after control_mu_ is released but still under callback_mu_.
    std::lock_guard cb_lock(callback_mu_);
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(control_mu_);
        Flush();
        Return r;
        while (returns_.TryPop(r)) {
            switch (r.type) {
            case Return::kChunkDone:
                PushChunk::Free(r.chunk);
                break;
            case Return::kReleased: {
                Shadow& s = shadows_[static_cast<size_t>(r.slot)];
                s.state = Shadow::kFree;
                s.buffer.reset();
                s.on_end = nullptr;
                free_slots_.push_back(r.slot);
                break;
            }
            case Return::kEnded: {
                Shadow& s = shadows_[static_cast<size_t>(r.slot)];
                // A source removed before its end was read is no longer kLive, so its callback is
                // skipped.
                if (s.state == Shadow::kLive && s.on_end) due.push_back(s.on_end);
                break;
            }
            }
        }
    }
    for (auto& fn : due) fn();
}

}  // namespace zindo::sound
