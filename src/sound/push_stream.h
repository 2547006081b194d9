// A push stream: the sound track of a playing media file. The media player decodes audio to
// signed 16-bit interleaved samples at 48000 Hz and pushes them here; the engine plays them on
// its device. Every method may be called from any thread (decode thread, GUI thread); calls on
// one stream are expected to be serialised by the caller's own audio lock. The stream owns
// its source in the engine's mixer and removes it when destroyed; it keeps the engine alive.
//
// Typical use by a player:
//   auto s = PushStream::Create(engine, channels);   // null: no sound, carry on without it
//   s->SetEndCallback([this] { /* queue vsEnded to the GUI thread */ });   // audio-only files
//   s->Play();                                     // silent until data arrives
//   s->Push(bytes, n);  ...  s->PushEnd();          // decode thread
//   s->BufferedBytes();                             // 0 once everything pushed was heard
//   s->Pause(); s->Resume(); s->PositionSeconds();  // the media clock follows the sound heard
//   s.reset();                                      // free
#pragma once

#include "sound/mixer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zindo::sound {

class AudioEngine;

class PushStream {
public:
    static constexpr int kRate_hz = 48000;
    static constexpr int kBytesPerSample = 2;

    // A stream of `channels` (1..8) channels on the engine's device; created paused.
    static std::unique_ptr<PushStream> Create(std::shared_ptr<AudioEngine> engine, int channels);
    ~PushStream();
    PushStream(const PushStream&) = delete;
    PushStream& operator=(const PushStream&) = delete;

    int channels() const { return channels_; }

    // Appends interleaved samples (any byte count; a partial frame waits for the rest).
    bool Push(const void* data, size_t bytes);
    // Marks the end of the data: once everything pushed was played the end call-back runs.
    bool PushEnd();
    // Pushed bytes not yet heard; falls to 0 once everything pushed was played.
    int64_t BufferedBytes() const;

    void Play();    // start (or continue) playing
    void Pause();   // keeps the data and the position
    void Resume();  // the same as Play
    bool IsPlaying() const;
    bool HasEnded() const;  // the end mark was reached and everything was played

    // Bytes of the stream heard so far, and the same in seconds (the position of the sound
    // actually heard, not of the data handed to the device).
    int64_t PositionBytes() const;
    double PositionSeconds() const;

    // 0..1; glides over a few milliseconds so changes do not click.
    void SetVolume(float volume);
    float Volume() const;

    // Runs on the engine's service thread when the stream ended after PushEnd. It must not
    // take a lock that is held while this stream is destroyed or its call-back removed.
    void SetEndCallback(std::function<void()> on_end);
    void ClearEndCallback();

private:
    PushStream(std::shared_ptr<AudioEngine> engine, Mixer& mixer, SourceId id, int channels)
        : engine_(std::move(engine)), mixer_(mixer), id_(id), channels_(channels) {}

    std::shared_ptr<AudioEngine> engine_;
    Mixer& mixer_;
    SourceId id_;
    int channels_;
};

}  // namespace zindo::sound
