// AudioTrack: the sound of one playing file on its way to the audio engine: the resampler to
// 48000 Hz 16-bit, the push stream, the volume and mute, and the figures of the audio clock.
// The GUI thread prepares, pauses, resumes, sets the volume and releases; the decode thread
// decodes into it; the render thread reads the sound heard. One recursive lock guards the
// stream and every figure, so a release never races a push. Owns the resampler, its buffer
// and the push stream.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct AVCodecContext;
struct AVPacket;
struct SwrContext;

namespace zindo::sound {
class AudioEngine;
class PushStream;
}

namespace zindo::media {

class PositionStamp;

class AudioTrack {
public:
    static constexpr int kOutBufferSize = 384000;

    AudioTrack();
    ~AudioTrack();
    AudioTrack(const AudioTrack&) = delete;
    AudioTrack& operator=(const AudioTrack&) = delete;

    enum class Setup { Ready, NoOutput, Failed };
    // GUI thread, before the decode thread starts: the resampler for this decoder and a push
    // stream on the engine (none: NoOutput). on_end runs on the engine's thread when an
    // audio-only file has been heard to its end; empty for files with a picture.
    Setup Prepare(AVCodecContext* decoder, AVRational time_base, std::shared_ptr<sound::AudioEngine> engine,
                  std::function<void()> on_end);
    void Release();  // GUI thread, after the decode thread ended
    // GUI thread, after the decode thread ended, in place of a Release and the next Prepare:
    // the next pass of a looping file goes on in the same stream and resampler, after what
    // is still buffered of this pass, so its sound follows without a gap. The clock figures
    // start again with the next pass; the sound heard reads as none until this pass's
    // buffered end has been heard. False when there is no stream to go on in.
    bool ContinueForNextPass();
    bool HasStream() const;

    // ---- decode thread ----
    // Decodes one packet (nullptr: the decoder's last frames) and pushes the sound. True
    // when this call pushed the file's first sound.
    bool DecodePacket(AVCodecContext* decoder, const AVPacket* packet, PositionStamp& stamp);
    void End();  // the resampler's tail, then the end mark
    // Bytes pushed and not yet heard; false without a stream or on an error.
    bool Buffered(int64_t& bytes) const;

    // ---- any thread ----
    int BytesPerSecond() const;
    // The position of the sound heard, in seconds of the file: the end of the audio pushed
    // less what is still buffered; negative when no sound is playing.
    double HeardSeconds() const;
    // The same, but negative also once the sound ran out (the clock then runs by itself).
    double HeardWhileSounding() const;
    void Pause();
    // Resumes the stream; returns the sound heard before resuming (negative: none).
    double Resume();
    float Volume() const;
    void SetVolume(float value);
    bool Mute() const;
    void SetMute(bool value);

private:
    bool PrepareResampler(AVCodecContext* decoder);
    void Push(const uint8_t* data, int bytes, double end_s);
    // Bytes of this pass still buffered; -1 while the pass before still sounds (or on an
    // error of the stream). With mu_ held and a stream.
    int64_t BufferedOfThisPass() const;

    mutable std::recursive_mutex mu_;
    SwrContext* swr_ = nullptr;
    std::unique_ptr<sound::PushStream> stream_;
    std::unique_ptr<uint8_t[]> out_;
    AVRational time_base_{0, 1};
    int out_channels_ = 0;
    int bytes_per_second_ = 0;
    int64_t bytes_pushed_ = 0;  // this pass
    int64_t stream_pushed_ = 0; // into the stream, every pass
    int64_t carried_end_ = 0;   // stream_pushed_ at the end of the pass before
    double write_end_s_ = 0.0;  // file time at the end of the audio pushed
    bool started_ = false;      // sound was pushed at least once
    float volume_ = 1.0f;
    bool mute_ = false;
    float last_volume_ = 1.0f;  // restored when unmuting
};

}  // namespace zindo::media
