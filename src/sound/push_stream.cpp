/*
 * Wraps one push source in an engine's mixer. Create registers the source and receives its id;
 * every other method forwards to the mixer with that id, and the destructor removes the source.
 * The stream holds the shared engine, so the engine that mixer_ was taken from outlives the
 * stream. Positions are derived from the frames the mixer reports as heard.
 */
#include "sound/push_stream.h"

#include "sound/audio_engine.h"

namespace zindo::sound {

std::unique_ptr<PushStream> PushStream::Create(std::shared_ptr<AudioEngine> engine, int channels) {
    if (!engine) return nullptr;
    // The mixer reference is taken before the engine is moved into the new stream, because the
    // move leaves `engine` empty.
    Mixer& mixer = engine->mixer();
    const SourceId id = mixer.AddPushSource(channels);
    // An id of 0 means the mixer did not add the source, so no stream is made.
    if (id == 0) return nullptr;
    return std::unique_ptr<PushStream>(new PushStream(std::move(engine), mixer, id, channels));
}

PushStream::~PushStream() { mixer_.Remove(id_); }

bool PushStream::Push(const void* data, size_t bytes) { return mixer_.Push(id_, data, bytes); }
bool PushStream::PushEnd() { return mixer_.PushEnd(id_); }
int64_t PushStream::BufferedBytes() const { return mixer_.BufferedBytes(id_); }

void PushStream::Play() { mixer_.SetPaused(id_, false); }
void PushStream::Pause() { mixer_.SetPaused(id_, true); }
void PushStream::Resume() { mixer_.SetPaused(id_, false); }
// A stream that is not paused but has ended does not count as playing.
bool PushStream::IsPlaying() const { return !mixer_.IsPaused(id_) && !mixer_.HasEnded(id_); }
bool PushStream::HasEnded() const { return mixer_.HasEnded(id_); }

int64_t PushStream::PositionBytes() const {
    // For example, 48000 heard frames in stereo give 48000 × 2 × 2 = 192000 bytes.
    return mixer_.HeardFrames(id_) * channels_ * kBytesPerSample;
}

double PushStream::PositionSeconds() const {
    // For example, 24000 heard frames give 0.5 s, whatever the channel count.
    return static_cast<double>(mixer_.HeardFrames(id_)) / kRate_hz;
}

void PushStream::SetVolume(float volume) { mixer_.SetVolume(id_, volume); }
float PushStream::Volume() const { return mixer_.Volume(id_); }

void PushStream::SetEndCallback(std::function<void()> on_end) { mixer_.SetEndCallback(id_, std::move(on_end)); }
void PushStream::ClearEndCallback() { mixer_.SetEndCallback(id_, nullptr); }

}  // namespace zindo::sound
