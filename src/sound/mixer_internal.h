// The Mixer's inner records, shared by its source files: the control side's view of a source
// (Shadow, under the control lock), the audio side's voice (audio thread only) and the
// blocks of pushed samples that travel between them. Not for use outside the mixer.
#pragma once

#include "sound/mixer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>

namespace zindo::sound {

inline constexpr int kMatrixSize = kMixChannels * kMaxSourceChannels;
inline constexpr int kTails = 8;          // fading copies of one sound; enough for a restart every millisecond
inline constexpr int kTailFrames = 192;   // 4 ms fade of a sound cut by a restart or a pause
inline constexpr int kDezipFrames = 96;   // 2 ms glide of an immediate gain change on a playing sound
inline constexpr int kSlotBits = 16;
inline constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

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
    // Frees a whole list linked by `next`.
    static void FreeList(PushChunk* c) {
        while (c) {
            PushChunk* next = c->next;
            Free(c);
            c = next;
        }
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

}  // namespace zindo::sound
