#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace zindo {

namespace {

constexpr int kMatrixSize = kMixChannels * kMaxSourceChannels;
constexpr int kTails = 8;     // fading copies of one sound; enough for a restart every millisecond
constexpr int kTailFrames = 192;   // 4 ms fade of a sound cut by a restart or a pause
constexpr int kDezipFrames = 96;   // 2 ms glide of an immediate gain change on a playing sound
constexpr int kSlotBits = 16;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr size_t kCommandCapacity = 4096;
constexpr size_t kReturnCapacity = 16384;

float Finite(float x) { return std::isfinite(x) ? x : 0.0f; }

// Usual speakers for an N-channel stream (FFmpeg's default layouts for 1..8 channels).
void DefaultChannelMap(int channels, float* m) {
    std::fill(m, m + kMatrixSize, 0.0f);
    auto set = [&](int out, int in, float g) { m[out * channels + in] = g; };
    constexpr float h = 0.70710678f;
    switch (channels) {
    case 1: set(0, 0, 1); set(1, 0, 1); break;                                   // mono
    case 2: set(0, 0, 1); set(1, 1, 1); break;                                   // stereo
    case 3: set(0, 0, 1); set(1, 1, 1); set(2, 2, 1); break;                     // FL FR FC
    case 4: set(0, 0, 1); set(1, 1, 1); set(2, 2, 1); set(4, 3, h); set(5, 3, h); break;  // 4.0: BC
    case 5: set(0, 0, 1); set(1, 1, 1); set(2, 2, 1); set(6, 3, 1); set(7, 4, 1); break;  // 5.0 side
    case 6: for (int c = 0; c < 4; ++c) set(c, c, 1); set(6, 4, 1); set(7, 5, 1); break;  // 5.1 side
    case 7: for (int c = 0; c < 4; ++c) set(c, c, 1); set(4, 4, h); set(5, 4, h);         // 6.1
            set(6, 5, 1); set(7, 6, 1); break;
    default: for (int c = 0; c < std::min(channels, 8); ++c) set(c, c, 1); break;         // 7.1
    }
}

}  // namespace

struct Mixer::PushChunk {
    PushChunk* next = nullptr;
    size_t frames = 0;
    int16_t* samples() { return reinterpret_cast<int16_t*>(this + 1); }

    static PushChunk* Make(size_t frames, int channels) {
        void* mem = ::operator new(sizeof(PushChunk) + frames * static_cast<size_t>(channels) * sizeof(int16_t));
        auto* c = new (mem) PushChunk();
        c->frames = frames;
        return c;
    }
    static void Free(PushChunk* c) {
        c->~PushChunk();
        ::operator delete(c);
    }
};

struct Mixer::Shadow {
    enum State : uint8_t { kFree, kLive, kReleasing };
    uint32_t generation = 1;
    State state = kFree;
    bool is_push = false;
    int channels = 1;
    bool paused = true;
    float volume = 1.0f;
    float matrix[kMatrixSize] = {};
    std::shared_ptr<const SampleBuffer> buffer;  // kept until the audio side let go of it
    int64_t pushed_bytes = 0;
    uint8_t carry[kMaxSourceChannels * 2] = {};
    size_t carry_bytes = 0;
    std::function<void()> on_end;
};

struct Mixer::Voice {
    struct Tail {
        double pos = 0;
        double step = 1;
        float gain[kMixChannels] = {};
        float fade = 0;  // 0 = inactive
    };
    bool live = false;
    bool is_push = false;
    bool paused = true;
    bool ended = false;
    bool end_reported = false;
    bool release_pending = false;
    int channels = 1;
    // decoded sound
    const float* data = nullptr;
    size_t frames = 0;
    bool loop = false;
    double pos = 0;
    double step = 1;
    // push stream
    PushChunk* head = nullptr;
    PushChunk* tail = nullptr;
    size_t head_offset = 0;
    bool end_mark = false;
    int64_t consumed = 0;
    // gains
    float cur[kMatrixSize] = {};
    float target[kMatrixSize] = {};
    float delta[kMatrixSize] = {};
    int ramp_left = 0;
    float vol_cur = 1.0f;
    float vol_target = 1.0f;
    Tail tails[kTails];
    int active_index = -1;

    bool Audible() const { return live && !is_push && !paused && !ended; }
};

Mixer::Mixer() : Mixer(Options{}) {}

Mixer::Mixer(Options options)
    : options_(options),
      commands_(kCommandCapacity),
      returns_(kReturnCapacity) {
    options_.max_sources = std::clamp(options_.max_sources, 1, static_cast<int>(kSlotMask));
    shadows_.resize(static_cast<size_t>(options_.max_sources));
    voices_.resize(static_cast<size_t>(options_.max_sources));
    published_.reset(new Published[static_cast<size_t>(options_.max_sources)]);
    active_.reserve(static_cast<size_t>(options_.max_sources));
    free_slots_.reserve(static_cast<size_t>(options_.max_sources));
    for (int s = options_.max_sources - 1; s >= 0; --s) free_slots_.push_back(s);
    std::memset(acc_, 0, sizeof(acc_));
    std::memset(src_, 0, sizeof(src_));
}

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
    for (auto& v : voices_) {
        while (v.head) {
            PushChunk* next = v.head->next;
            PushChunk::Free(v.head);
            v.head = next;
        }
    }
    while (graveyard_) {
        PushChunk* next = graveyard_->next;
        PushChunk::Free(graveyard_);
        graveyard_ = next;
    }
}

// ---------------------------------------------------------------- control side

Mixer::Shadow* Mixer::Find(SourceId id) const {
    const uint32_t slot = id & kSlotMask;
    if (id == 0 || slot >= shadows_.size()) return nullptr;
    auto& s = const_cast<Shadow&>(shadows_[slot]);
    if (s.state != Shadow::kLive || s.generation != (id >> kSlotBits)) return nullptr;
    return &s;
}

void Mixer::Enqueue(const Command& cmd) {
    if (!staged_.empty() || !commands_.TryPush(cmd)) staged_.push_back(cmd);
    Flush();
}

void Mixer::Flush() {
    while (!staged_.empty() && commands_.TryPush(staged_.front())) staged_.pop_front();
    commands_.Publish();
}

SourceId Mixer::AddSource(Command& add, std::shared_ptr<const SampleBuffer> buffer, int channels, bool is_push) {
    std::lock_guard lock(control_mu_);
    if (free_slots_.empty()) return 0;
    const int slot = free_slots_.back();
    free_slots_.pop_back();
    Shadow& s = shadows_[static_cast<size_t>(slot)];
    s.state = Shadow::kLive;
    s.is_push = is_push;
    s.channels = channels;
    s.paused = true;
    s.volume = 1.0f;
    s.buffer = std::move(buffer);
    s.pushed_bytes = 0;
    s.carry_bytes = 0;
    s.on_end = nullptr;
    std::memcpy(s.matrix, add.matrix, sizeof(s.matrix));
    published_[slot].heard_frames.store(0, std::memory_order_relaxed);
    published_[slot].ended.store(false, std::memory_order_relaxed);
    add.slot = slot;
    add.channels = static_cast<uint8_t>(channels);
    Enqueue(add);
    return (s.generation << kSlotBits) | static_cast<uint32_t>(slot);
}

SourceId Mixer::AddSampleSource(std::shared_ptr<const SampleBuffer> buffer, bool loop) {
    if (!buffer || buffer->channels < 1 || buffer->channels > kMaxSourceChannels || buffer->frames() == 0) return 0;
    Command add;
    add.type = Command::kAddSample;
    add.buffer = buffer.get();
    add.loop = loop;
    const int channels = buffer->channels;
    return AddSource(add, std::move(buffer), channels, false);
}

SourceId Mixer::AddPushSource(int channels) {
    if (channels < 1 || channels > kMaxSourceChannels) return 0;
    Command add;
    add.type = Command::kAddPush;
    DefaultChannelMap(channels, add.matrix);
    return AddSource(add, nullptr, channels, true);
}

void Mixer::Remove(SourceId id) {
    std::lock_guard cb_lock(callback_mu_);
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s) return;
    s->state = Shadow::kReleasing;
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
        cmd.ramp_frames = static_cast<int>(std::lround(ramp * kMixRate_hz));
    }
    if (u.set_paused) {
        cmd.flags |= Command::kPaused;
        if (u.paused) cmd.flags |= Command::kPauseValue;
        s->paused = u.paused;
    }
    if (!s->is_push && u.rewind) published_[cmd.slot].ended.store(false, std::memory_order_relaxed);
    Enqueue(cmd);
    return true;
}

bool Mixer::SetMatrix(SourceId id, const float* matrix, float ramp_s) {
    SourceUpdate u;
    u.set_matrix = true;
    const int channels = Channels(id);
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

bool Mixer::Push(SourceId id, const void* data, size_t bytes) {
    if (!data && bytes > 0) return false;
    size_t frame_bytes = 0;
    size_t carry = 0;
    uint8_t carried[kMaxSourceChannels * 2];
    {
        std::lock_guard lock(control_mu_);
        Shadow* s = Find(id);
        if (!s || !s->is_push) return false;
        frame_bytes = static_cast<size_t>(s->channels) * 2;
        carry = s->carry_bytes;
        std::memcpy(carried, s->carry, carry);
    }
    const size_t total = carry + bytes;
    const size_t frames = total / frame_bytes;
    const size_t rest = total - frames * frame_bytes;
    PushChunk* chunk = nullptr;
    if (frames > 0) {  // allocate and copy outside the lock
        chunk = PushChunk::Make(frames, static_cast<int>(frame_bytes / 2));
        auto* dst = reinterpret_cast<uint8_t*>(chunk->samples());
        std::memcpy(dst, carried, carry);
        std::memcpy(dst + carry, data, frames * frame_bytes - carry);
    }
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s) {
        if (chunk) PushChunk::Free(chunk);
        return false;
    }
    const auto* src = static_cast<const uint8_t*>(data);
    if (frames > 0) {
        std::memcpy(s->carry, src + (bytes - rest), rest);
    } else {
        std::memcpy(s->carry + carry, src, bytes);
    }
    s->carry_bytes = rest;
    if (chunk) {
        s->pushed_bytes += static_cast<int64_t>(frames * frame_bytes);
        Command cmd;
        cmd.type = Command::kPush;
        cmd.slot = static_cast<int>(id & kSlotMask);
        cmd.chunk = chunk;
        Enqueue(cmd);
    }
    return true;
}

bool Mixer::PushEnd(SourceId id) {
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s || !s->is_push) return false;
    Command cmd;
    cmd.type = Command::kPushEnd;
    cmd.slot = static_cast<int>(id & kSlotMask);
    Enqueue(cmd);
    return true;
}

int64_t Mixer::BufferedBytes(SourceId id) const {
    std::lock_guard lock(control_mu_);
    const Shadow* s = Find(id);
    if (!s) return -1;
    if (!s->is_push) return 0;
    const int64_t heard = published_[id & kSlotMask].heard_frames.load(std::memory_order_acquire);
    return std::max<int64_t>(0, s->pushed_bytes - heard * s->channels * 2);
}

int64_t Mixer::HeardFrames(SourceId id) const {
    std::lock_guard lock(control_mu_);
    if (!Find(id)) return -1;
    return published_[id & kSlotMask].heard_frames.load(std::memory_order_acquire);
}

bool Mixer::SetVolume(SourceId id, float volume) {
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s) return false;
    s->volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    Command cmd;
    cmd.type = Command::kVolume;
    cmd.slot = static_cast<int>(id & kSlotMask);
    cmd.volume = s->volume;
    Enqueue(cmd);
    return true;
}

float Mixer::Volume(SourceId id) const {
    std::lock_guard lock(control_mu_);
    const Shadow* s = Find(id);
    return s ? s->volume : 0.0f;
}

bool Mixer::SetEndCallback(SourceId id, std::function<void()> on_end) {
    std::lock_guard cb_lock(callback_mu_);
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s) return false;
    s->on_end = std::move(on_end);
    return true;
}

void Mixer::Service() {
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
                if (s.state == Shadow::kLive && s.on_end) due.push_back(s.on_end);
                break;
            }
            }
        }
    }
    for (auto& fn : due) fn();
}

// ---------------------------------------------------------------- audio side

void Mixer::GiveBack(const Return& r) {
    if (returns_.TryPush(r)) return;
    if (r.type == Return::kChunkDone) {  // keep it until the ring has room
        r.chunk->next = graveyard_;
        graveyard_ = r.chunk;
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

void Mixer::SpawnTail(Voice& v) {
    // Nothing to fade when the sound has not played a frame since it last started.
    if (v.channels != 1 || !v.Audible() || v.pos == 0.0) return;
    Voice::Tail* t = &v.tails[0];
    for (auto& candidate : v.tails) {
        if (candidate.fade < t->fade) t = &candidate;
    }
    t->pos = v.pos;
    t->step = v.step;
    for (int o = 0; o < kMixChannels; ++o) t->gain[o] = v.cur[o] * v.vol_cur;
    t->fade = 1.0f;
}

void Mixer::Execute(const Command& cmd) {
    const int slot = cmd.slot;
    Voice& v = voices_[static_cast<size_t>(slot)];
    switch (cmd.type) {
    case Command::kAddSample:
    case Command::kAddPush: {
        v = Voice();
        v.live = true;
        v.is_push = cmd.type == Command::kAddPush;
        v.channels = cmd.channels;
        if (cmd.buffer) {
            v.data = cmd.buffer->samples.data();
            v.frames = cmd.buffer->frames();
        }
        v.loop = cmd.loop;
        std::memcpy(v.cur, cmd.matrix, sizeof(v.cur));
        std::memcpy(v.target, cmd.matrix, sizeof(v.target));
        v.active_index = static_cast<int>(active_.size());
        active_.push_back(slot);
        break;
    }
    case Command::kRemove: {
        while (v.head) {
            PushChunk* next = v.head->next;
            Return r;
            r.type = Return::kChunkDone;
            r.chunk = v.head;
            GiveBack(r);
            v.head = next;
        }
        v.tail = nullptr;
        v.live = false;
        for (auto& t : v.tails) t.fade = 0.0f;
        v.release_pending = true;
        Return r;
        r.type = Return::kReleased;
        r.slot = slot;
        if (returns_.TryPush(r)) {
            v.release_pending = false;
            Deactivate(slot);
        }
        break;
    }
    case Command::kUpdate: {
        const bool was_audible = v.Audible();
        bool restarted = false;
        if ((cmd.flags & Command::kRewind) && !v.is_push) {
            SpawnTail(v);
            v.pos = 0;
            v.ended = false;
            restarted = true;
        }
        if (cmd.flags & Command::kRate) v.step = cmd.step;
        if (cmd.flags & Command::kMatrix) {
            const int n = kMixChannels * v.channels;
            std::memcpy(v.target, cmd.matrix, sizeof(v.target));
            int ramp = cmd.ramp_frames;
            if (ramp == 0 && was_audible && !restarted) ramp = kDezipFrames;
            if (ramp > 0) {
                for (int i = 0; i < n; ++i) v.delta[i] = (v.target[i] - v.cur[i]) / static_cast<float>(ramp);
                v.ramp_left = ramp;
            } else {
                std::memcpy(v.cur, v.target, sizeof(v.cur));
                std::fill(v.delta, v.delta + kMatrixSize, 0.0f);
                v.ramp_left = 0;
            }
        }
        if (cmd.flags & Command::kPaused) {
            const bool pause = (cmd.flags & Command::kPauseValue) != 0;
            if (pause && !restarted) SpawnTail(v);
            v.paused = pause;
        }
        if (!v.Audible() && v.ramp_left > 0 && !v.is_push) {  // a silent source takes its gains at once
            std::memcpy(v.cur, v.target, sizeof(v.cur));
            v.ramp_left = 0;
        }
        break;
    }
    case Command::kPush:
        cmd.chunk->next = nullptr;
        if (v.tail) {
            v.tail->next = cmd.chunk;
        } else {
            v.head = cmd.chunk;
            v.head_offset = 0;
        }
        v.tail = cmd.chunk;
        v.ended = false;
        published_[slot].ended.store(false, std::memory_order_relaxed);
        break;
    case Command::kPushEnd:
        v.end_mark = true;
        break;
    case Command::kVolume:
        v.vol_target = cmd.volume;
        if (v.paused) v.vol_cur = cmd.volume;
        break;
    }
}

int Mixer::ProduceSamples(Voice& v, int frames) {
    const int ch = v.channels;
    const long n_frames = static_cast<long>(v.frames);
    const float* data = v.data;
    int produced = 0;
    if (v.step == 1.0 && v.pos == std::floor(v.pos)) {
        long p = static_cast<long>(v.pos);
        while (produced < frames) {
            if (p >= n_frames) {
                if (!v.loop) break;
                p = 0;
            }
            const int n = static_cast<int>(std::min<long>(frames - produced, n_frames - p));
            for (int c = 0; c < ch; ++c) {
                float* dst = src_[c] + produced;
                const float* s = data + p * ch + c;
                for (int i = 0; i < n; ++i) dst[i] = s[static_cast<long>(i) * ch];
            }
            produced += n;
            p += n;
        }
        v.pos = static_cast<double>(p);
    } else {
        // Four-point cubic (Catmull-Rom) interpolation for rates other than 1.
        auto at = [&](long i, int c) -> float {
            if (i < 0 || i >= n_frames) {
                if (!v.loop) return 0.0f;
                i %= n_frames;
                if (i < 0) i += n_frames;
            }
            return data[i * ch + c];
        };
        double pos = v.pos;
        for (; produced < frames; ++produced) {
            if (pos >= static_cast<double>(n_frames)) {
                if (!v.loop) break;
                pos = std::fmod(pos, static_cast<double>(n_frames));
            }
            const long i = static_cast<long>(pos);
            const float f = static_cast<float>(pos - static_cast<double>(i));
            for (int c = 0; c < ch; ++c) {
                float y0, y1, y2, y3;
                if (i >= 1 && i + 2 < n_frames) {
                    const float* s = data + (i - 1) * ch + c;
                    y0 = s[0];
                    y1 = s[ch];
                    y2 = s[2 * ch];
                    y3 = s[3 * ch];
                } else {
                    y0 = at(i - 1, c);
                    y1 = at(i, c);
                    y2 = at(i + 1, c);
                    y3 = at(i + 2, c);
                }
                const float a = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
                const float b = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
                const float cc = -0.5f * y0 + 0.5f * y2;
                src_[c][produced] = ((a * f + b) * f + cc) * f + y1;
            }
            pos += v.step;
        }
        v.pos = pos;
    }
    if (produced < frames && !v.loop) v.ended = true;
    return produced;
}

int Mixer::ProducePush(Voice& v, int frames) {
    const int ch = v.channels;
    int produced = 0;
    constexpr float kScale = 1.0f / 32768.0f;
    while (produced < frames && v.head) {
        PushChunk* c = v.head;
        const size_t avail = c->frames - v.head_offset;
        const int n = static_cast<int>(std::min<size_t>(avail, static_cast<size_t>(frames - produced)));
        const int16_t* s = c->samples() + v.head_offset * static_cast<size_t>(ch);
        for (int k = 0; k < ch; ++k) {
            float* dst = src_[k] + produced;
            for (int i = 0; i < n; ++i) dst[i] = static_cast<float>(s[static_cast<size_t>(i) * ch + k]) * kScale;
        }
        produced += n;
        v.head_offset += static_cast<size_t>(n);
        if (v.head_offset == c->frames) {
            v.head = c->next;
            v.head_offset = 0;
            if (!v.head) v.tail = nullptr;
            Return r;
            r.type = Return::kChunkDone;
            r.chunk = c;
            GiveBack(r);
        }
    }
    v.consumed += produced;
    if (!v.head && v.end_mark) v.ended = true;
    return produced;
}

void Mixer::RenderTails(Voice& v, int frames) {
    const long n_frames = static_cast<long>(v.frames);
    for (auto& t : v.tails) {
        if (t.fade <= 0.0f) continue;
        const float fade_step = 1.0f / kTailFrames;
        int i = 0;
        for (; i < frames && t.fade > 0.0f; ++i) {
            long p = static_cast<long>(t.pos);
            if (p >= n_frames) {
                if (!v.loop) {
                    t.fade = 0.0f;
                    break;
                }
                t.pos = std::fmod(t.pos, static_cast<double>(n_frames));
                p = static_cast<long>(t.pos);
            }
            const float x = v.data[p] * t.fade;
            for (int o = 0; o < kMixChannels; ++o) acc_[o][i] += t.gain[o] * x;
            t.pos += t.step;
            t.fade -= fade_step;
        }
    }
}

void Mixer::RenderVoice(Voice& v, int frames) {
    if (!v.is_push) RenderTails(v, frames);
    if (v.paused || !v.live) return;
    if (v.ended) {
        if (v.is_push && !v.end_reported) {
            Return r;
            r.type = Return::kEnded;
            r.slot = static_cast<int>(&v - voices_.data());
            if (returns_.TryPush(r)) v.end_reported = true;
        }
        return;
    }
    const int ch = v.channels;
    int done = 0;
    while (done < frames) {
        const int n = v.ramp_left > 0 ? std::min(frames - done, v.ramp_left) : frames - done;
        const int produced = v.is_push ? ProducePush(v, n) : ProduceSamples(v, n);
        const float vol0 = v.vol_cur;
        const float vol1 = v.vol_target;
        const float inv_n = 1.0f / static_cast<float>(n);
        for (int o = 0; o < kMixChannels; ++o) {
            float* __restrict out = acc_[o] + done;
            for (int c = 0; c < ch; ++c) {
                const int k = o * ch + c;
                const float start = v.cur[k];
                const float end = v.ramp_left > 0 ? start + v.delta[k] * static_cast<float>(n) : start;
                const float g0 = start * vol0;
                const float g1 = end * vol1;
                if (g0 == 0.0f && g1 == 0.0f) continue;
                const float* __restrict x = src_[c];
                if (g0 == g1) {
#pragma GCC ivdep
                    for (int i = 0; i < produced; ++i) out[i] += g0 * x[i];
                } else {
                    const float dg = (g1 - g0) * inv_n;
#pragma GCC ivdep
                    for (int i = 0; i < produced; ++i) out[i] += (g0 + dg * static_cast<float>(i)) * x[i];
                }
            }
        }
        v.vol_cur = vol1;
        if (v.ramp_left > 0) {
            v.ramp_left -= n;
            if (v.ramp_left == 0) {
                std::memcpy(v.cur, v.target, sizeof(v.cur));
            } else {
                for (int k = 0; k < kMixChannels * ch; ++k) v.cur[k] += v.delta[k] * static_cast<float>(n);
            }
        }
        done += n;
        if (produced < n) break;  // ran out: a non-looping sound ended or a push stream starved
    }
}

void Mixer::Render(float* out, int frames) {
    // Give back what could not be given back earlier.
    while (graveyard_) {
        Return r;
        r.type = Return::kChunkDone;
        r.chunk = graveyard_;
        PushChunk* next = graveyard_->next;
        if (!returns_.TryPush(r)) break;
        graveyard_ = next;
    }
    for (size_t i = 0; i < active_.size();) {
        const int slot = active_[i];
        Voice& v = voices_[static_cast<size_t>(slot)];
        if (v.release_pending) {
            Return r;
            r.type = Return::kReleased;
            r.slot = slot;
            if (returns_.TryPush(r)) {
                v.release_pending = false;
                Deactivate(slot);
                continue;
            }
        }
        ++i;
    }
    Command cmd;
    while (commands_.TryPop(cmd)) Execute(cmd);

    if (options_.previous_period_heard) {
        for (int slot : active_) {
            const Voice& v = voices_[static_cast<size_t>(slot)];
            if (v.is_push) published_[slot].heard_frames.store(v.consumed, std::memory_order_release);
        }
    }
    int done = 0;
    while (done < frames) {
        const int n = std::min(kBlock, frames - done);
        for (auto& plane : acc_) std::fill(plane, plane + n, 0.0f);
        for (int slot : active_) {
            Voice& v = voices_[static_cast<size_t>(slot)];
            if (v.live) RenderVoice(v, n);
        }
        float* dst = out + static_cast<size_t>(done) * kMixChannels;
        for (int i = 0; i < n; ++i) {
            for (int o = 0; o < kMixChannels; ++o) dst[i * kMixChannels + o] = acc_[o][i];
        }
        done += n;
    }
    for (int slot : active_) {
        const Voice& v = voices_[static_cast<size_t>(slot)];
        if (!v.live) continue;
        if (v.is_push && !options_.previous_period_heard)
            published_[slot].heard_frames.store(v.consumed, std::memory_order_release);
        if (v.ended) published_[slot].ended.store(true, std::memory_order_release);
    }
    returns_.Publish();
}

}  // namespace zindo
