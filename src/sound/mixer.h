// The eight-channel float mixer behind all sound output. Control calls (adding sources,
// matrices, pause flags, rates, pushes) may come from any thread; they are serialised by an
// internal control lock and reach the audio side as commands through a lock-free ring, so
// Render (the audio thread) never waits for a control thread, never allocates and never
// frees. Memory given back by the audio side (played push data, removed sources) is freed,
// and end call-backs are run, by Service() on the engine's service thread. The mixer owns
// its sources' state and the push data it was given; sample buffers are shared.
#pragma once

#include "sound/sample_buffer.h"
#include "sound/spsc_ring.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zindo::sound {

inline constexpr int kMixRate_hz = 48000;
inline constexpr int kMixChannels = 8;  // FL FR C LFE RL RR SL SR
inline constexpr int kMaxSourceChannels = 8;

// Identifies a source; 0 is never a valid id. Ids of removed sources are never valid again.
using SourceId = uint32_t;

// Several changes to one source that take effect together on the next mix, applied in the
// order rewind, rate, matrix, pause flag.
struct SourceUpdate {
    bool rewind = false;
    bool set_rate = false;
    float rate_hz = 0;       // playback frequency; 0 = the source's own rate
    bool set_matrix = false;
    float matrix[kMixChannels * kMaxSourceChannels] = {};  // [output][source channel]
    float ramp_s = 0;        // > 0: glide linearly from the current gains over this time
    bool set_paused = false;
    bool paused = false;
};

class Mixer {
public:
    struct Options {
        int max_sources = 1024;
        // On a device the buffer rendered last is still playing: count a period's frames as
        // heard only at the next Render. Offline rendering counts them at once.
        bool previous_period_heard = false;
    };

    Mixer();
    explicit Mixer(Options options);
    ~Mixer();  // only after Render can no longer be called
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- sources (any thread) ----
    // A decoded sound; added paused with an all-zero matrix. 0 when the mixer is full or the
    // buffer is empty.
    SourceId AddSampleSource(std::shared_ptr<const SampleBuffer> buffer, bool loop);
    // A push source of signed 16-bit samples at kMixRate_hz with 1..8 channels; added paused
    // with volume 1 and the channels on their usual speakers.
    SourceId AddPushSource(int channels);
    // Stops and forgets the source; its end call-back will not run after this returns.
    void Remove(SourceId id);

    bool Apply(SourceId id, const SourceUpdate& update);
    bool SetMatrix(SourceId id, const float* matrix, float ramp_s = 0);
    bool SetPaused(SourceId id, bool paused);
    bool SetRate(SourceId id, float rate_hz);
    bool Rewind(SourceId id);

    bool GetMatrix(SourceId id, float* matrix) const;  // the gains last set (ramp target)
    bool IsPaused(SourceId id) const;                  // false for unknown ids
    bool HasEnded(SourceId id) const;  // a non-looping sound or an ended push stream ran out
    int Channels(SourceId id) const;   // 0 for unknown ids

    // ---- push sources ----
    // Copies whole frames of interleaved 16-bit samples (a partial frame waits for the rest).
    bool Push(SourceId id, const void* data, size_t bytes);
    bool PushEnd(SourceId id);
    // Pushed bytes not yet heard; 0 once everything pushed was played. -1 for unknown ids.
    int64_t BufferedBytes(SourceId id) const;
    int64_t HeardFrames(SourceId id) const;  // frames of the source heard so far, -1 unknown
    bool SetVolume(SourceId id, float volume);  // 0..1, glides over a few milliseconds
    float Volume(SourceId id) const;
    // Runs once on the service thread when a push stream with an end mark has played
    // everything. Must not take a lock held by a thread that calls Remove or SetEndCallback.
    bool SetEndCallback(SourceId id, std::function<void()> on_end);

    // ---- audio thread ----
    // Mixes `frames` frames into out (frames x 8 interleaved floats, overwritten). Returns false
    // when no voice took part: out is then all zeros and needs no further work.
    bool Render(float* out, int frames);

    // ---- service thread ----
    // Frees what the audio side gave back and runs end call-backs.
    void Service();
    // True when no source exists and no command waits: nothing can come back from the audio
    // side, so the service thread may sleep until a source is added.
    bool Quiet() const;
    // Runs on the adding thread, outside the mixer's locks, each time a source is added: it
    // wakes a service thread sleeping on a quiet mixer. Set once, before the mixer is shared.
    void SetOnSourceAdded(std::function<void()> hook) { on_source_added_ = std::move(hook); }

    int max_sources() const { return options_.max_sources; }

private:
    struct PushChunk;
    struct Voice;
    struct Shadow;
    struct Command {
        enum Type : uint8_t { kAddSample, kAddPush, kRemove, kUpdate, kPush, kPushEnd, kVolume };
        enum Flags : uint8_t { kRewind = 1, kRate = 2, kMatrix = 4, kPaused = 8, kPauseValue = 16 };
        Type type = kUpdate;
        uint8_t flags = 0;
        uint8_t channels = 1;
        bool loop = false;
        int slot = 0;
        const SampleBuffer* buffer = nullptr;
        PushChunk* chunk = nullptr;
        double step = 1.0;
        int ramp_frames = 0;
        float volume = 1.0f;
        float matrix[kMixChannels * kMaxSourceChannels] = {};
    };

    struct Return {
        enum Type : uint8_t { kReleased, kChunkDone, kEnded };
        Type type = kChunkDone;
        int slot = 0;
        PushChunk* chunk = nullptr;
    };

    struct Published {
        std::atomic<int64_t> heard_frames{0};
        std::atomic<bool> ended{false};
    };

    static constexpr int kBlock = 256;

    // control side, under control_mu_ (mixer.cpp, mixer_push.cpp)
    Shadow* Find(SourceId id) const;
    SourceId AddSource(Command& add, std::shared_ptr<const SampleBuffer> buffer, int channels, bool is_push);
    // Queues a command for the audio thread and publishes everything queued so far; commands
    // the full ring cannot take wait in staged_ until the next call or Service().
    void Enqueue(const Command& cmd);
    void Flush();

    // audio side: commands (mixer_commands.cpp)
    void Execute(const Command& cmd);
    void ExecuteAdd(const Command& cmd, Voice& v);
    void ExecuteRemove(int slot, Voice& v);
    void ExecuteUpdate(const Command& cmd, Voice& v);
    void ExecutePush(const Command& cmd, Voice& v);
    void ExecuteVolume(const Command& cmd, Voice& v);
    void SetTargetGains(Voice& v, const float* matrix, int ramp_frames);
    void SpawnTail(Voice& v);
    // audio side: mixing (mixer_render.cpp)
    void RenderVoice(Voice& v, int frames);
    int ProduceSamples(Voice& v, int frames);
    int CopySamples(Voice& v, int frames);
    int InterpolateSamples(Voice& v, int frames);
    int ProducePush(Voice& v, int frames);
    void RenderTails(Voice& v, int frames);
    // audio side: reporting back (mixer_returns.cpp)
    void GiveBack(const Return& r);
    void GiveBackChunk(PushChunk* chunk);
    void GiveBackGraveyard();
    bool TryRelease(int slot, Voice& v);  // false while the return ring is full
    void RetryReleases();
    void Deactivate(int slot);
    void ReportEnd(Voice& v);
    void PublishHeardFrames();
    void PublishProgress();

    Options options_;

    mutable std::recursive_mutex callback_mu_;  // held while end call-backs run
    mutable std::mutex control_mu_;
    std::function<void()> on_source_added_;
    std::vector<Shadow> shadows_;
    std::vector<int> free_slots_;
    std::deque<Command> staged_;  // commands waiting for room in the ring

    SpscRing<Command> commands_;
    SpscRing<Return> returns_;
    std::unique_ptr<Published[]> published_;

    // audio side only
    std::vector<Voice> voices_;
    std::vector<int> active_;
    PushChunk* graveyard_ = nullptr;  // played chunks waiting for room in the return ring
    alignas(32) float acc_[kMixChannels][kBlock];
    alignas(32) float src_[kMaxSourceChannels][kBlock];
};

}  // namespace zindo::sound
