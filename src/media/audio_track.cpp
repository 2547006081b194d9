/*
 * Turns decoded audio into 48000 Hz 16-bit sound pushed into a PushStream, and derives the heard
 * position from what was pushed and what is still buffered. Prepare resets the figures and builds
 * the resampler, buffer and stream. DecodePacket and End push on the decode thread. The position
 * is write_end_s_ less buffered bytes over bytes_per_second_. ContinueForNextPass keeps the stream
 * and records carried_end_, so that the previous pass's buffered tail is not read as the new
 * pass's sound.
 */
#include "media/audio_track.h"

#include "media/position_stamp.h"
#include "sound/push_stream.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace zindo::media {

// Zero stands for no position: an unset or zero pts or an invalid time base gives 0. A pts of
// 90000 in 1/90000 gives 1000 ms.
int64_t PositionStamp::Ms() const {
    std::lock_guard lock(mu_);
    if (pts_ == 0 || pts_ == AV_NOPTS_VALUE || time_base_.num <= 0 || time_base_.den <= 0) return 0;
    return av_rescale_q(pts_, time_base_, AVRational{1, 1000});
}

AudioTrack::AudioTrack() = default;
AudioTrack::~AudioTrack() { Release(); }

// Re-callable: the previous resampler is freed first. A failure leaves swr_ null, so DecodePacket
// then returns false at once.
bool AudioTrack::PrepareResampler(AVCodecContext* decoder) {
    const int channels = decoder->ch_layout.nb_channels;
    // Six channels stay 6, ten become 8, zero becomes 1.
    out_channels_ = std::clamp(channels, 1, 8);
    // An unspecified or empty input layout is replaced in the decoder itself by the default layout
    // for its channel count, since the resampler needs a usable input layout.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || channels < 1) {
        av_channel_layout_uninit(&decoder->ch_layout);
        av_channel_layout_default(&decoder->ch_layout, std::max(1, channels));
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, out_channels_);
    swr_free(&swr_);
    const bool ok = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, sound::PushStream::kRate_hz, &decoder->ch_layout,
                                        decoder->sample_fmt, decoder->sample_rate, 0, nullptr) >= 0 &&
                    swr_init(swr_) >= 0;
    av_channel_layout_uninit(&outLayout);
    if (!ok) swr_free(&swr_);
    return ok;
}

AudioTrack::Setup AudioTrack::Prepare(AVCodecContext* decoder, AVRational time_base, std::shared_ptr<sound::AudioEngine> engine,
                                      std::function<void()> on_end) {
    std::lock_guard lock(mu_);
    time_base_ = time_base;
    bytes_pushed_ = 0;
    stream_pushed_ = 0;
    carried_end_ = 0;
    write_end_s_ = 0.0;
    started_ = false;
    if (!PrepareResampler(decoder)) return Setup::Failed;
    // The clock needs the byte rate of the data actually pushed: 48000 Hz, 16-bit, the
    // stream's own channels; the device's layout and the decoder's format play no part.
    bytes_per_second_ = sound::PushStream::kRate_hz * out_channels_ * sound::PushStream::kBytesPerSample;
    out_ = std::make_unique<uint8_t[]>(static_cast<size_t>(kOutBufferSize));
    stream_ = sound::PushStream::Create(std::move(engine), out_channels_);
    // The resampler and buffer stay allocated. DecodePacket still converts, but Push then drops
    // the sound.
    if (!stream_) return Setup::NoOutput;
    if (on_end)
        stream_->SetEndCallback(std::move(on_end));
    else
        stream_->ClearEndCallback();
    // A new stream starts at the track's volume, so a mute or level set for the previous
    // file still holds.
    stream_->SetVolume(mute_ ? 0.0f : volume_);
    stream_->Play();
    return Setup::Ready;
}

// volume_ and mute_ are kept, so the next Prepare applies them to its new stream.
void AudioTrack::Release() {
    std::lock_guard lock(mu_);
    stream_.reset();
    bytes_pushed_ = 0;
    stream_pushed_ = 0;
    carried_end_ = 0;
    write_end_s_ = 0.0;
    started_ = false;
    swr_free(&swr_);
    out_.reset();
}

bool AudioTrack::ContinueForNextPass() {
    std::lock_guard lock(mu_);
    if (!stream_ || !swr_ || !out_) return false;
    // stream_pushed_ keeps growing across passes. If pass one pushed 960000 bytes, that figure
    // marks where pass two's sound begins in the stream.
    carried_end_ = stream_pushed_;
    bytes_pushed_ = 0;
    write_end_s_ = 0.0;
    started_ = false;
    return true;
}

bool AudioTrack::HasStream() const {
    std::lock_guard lock(mu_);
    return stream_ != nullptr;
}

int64_t AudioTrack::BufferedOfThisPass() const {
    const int64_t buffered = stream_->BufferedBytes();
    if (buffered < 0) return buffered;
    // What the stream has played; the pass before sounds until its end has been played.
    const int64_t played = stream_pushed_ - buffered;
    if (played < carried_end_) return -1;
    return buffered;
}

void AudioTrack::Push(const uint8_t* data, int bytes, double end_s) {
    // The lock is recursive because DecodePacket and End call this while already holding mu_.
    std::lock_guard lock(mu_);
    if (!stream_) return;
    stream_->Push(data, static_cast<size_t>(bytes));
    bytes_pushed_ += bytes;
    stream_pushed_ += bytes;
    write_end_s_ = end_s;
}

bool AudioTrack::DecodePacket(AVCodecContext* decoder, const AVPacket* packet, PositionStamp& stamp) {
    if (!decoder || !swr_ || !out_) return false;
    const int r = avcodec_send_packet(decoder, packet);
    // An end-of-file reply from sending still lets the frames already inside the decoder be
    // received.
    if (r < 0 && r != AVERROR_EOF) return false;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return false;
    bool first = false;
    const int bytesPerFrame = out_channels_ * sound::PushStream::kBytesPerSample;
    // For 16-bit stereo this is 384000 / 4 = 96000 output frames per conversion.
    const int capacity = kOutBufferSize / bytesPerFrame;  // output frames the buffer holds
    while (avcodec_receive_frame(decoder, frame) >= 0) {
        stamp.Set(frame->best_effort_timestamp, time_base_);
        // Seconds of the frame's start, or -1 when it has no timestamp; the chunk ends are then
        // continued from write_end_s_.
        double t_s = frame->best_effort_timestamp != AV_NOPTS_VALUE
                         ? static_cast<double>(frame->best_effort_timestamp) * av_q2d(time_base_)
                         : -1.0;
        // Convert in pieces the buffer can hold: a long frame, many channels or a low input
        // rate can give more output than one buffer.
        uint8_t* out = out_.get();
        const uint8_t** in = const_cast<const uint8_t**>(frame->extended_data);
        int inSamples = frame->nb_samples;
        for (;;) {
            const int got = swr_convert(swr_, &out, capacity, in, inSamples);
            in = nullptr;
            inSamples = 0;
            if (got < 1) break;
            std::lock_guard lock(mu_);
            // Each chunk's end is its start plus got / 48000: a frame at 2.0 s giving 1024 samples
            // ends at about 2.0213 s.
            t_s = (t_s >= 0 ? t_s : write_end_s_) + static_cast<double>(got) / sound::PushStream::kRate_hz;
            Push(out, got * bytesPerFrame, t_s);
            if (!started_) first = started_ = true;
            // Fewer frames than the buffer holds means the resampler had no more to give.
            if (got < capacity) break;
        }
    }
    av_frame_free(&frame);
    return first;
}

void AudioTrack::End() {
    std::lock_guard lock(mu_);
    // Whatever the resampler still holds, then the end mark.
    if (swr_ && out_) {
        uint8_t* out = out_.get();
        const int bytesPerFrame = out_channels_ * sound::PushStream::kBytesPerSample;
        // Null input with zero samples drains whatever the resampler still holds.
        const int got = swr_convert(swr_, &out, kOutBufferSize / bytesPerFrame, nullptr, 0);
        if (got > 0) Push(out, got * bytesPerFrame, write_end_s_ + static_cast<double>(got) / sound::PushStream::kRate_hz);
    }
    if (stream_) stream_->PushEnd();
}

bool AudioTrack::Buffered(int64_t& bytes) const {
    std::lock_guard lock(mu_);
    if (!stream_) return false;
    bytes = stream_->BufferedBytes();
    // A negative count from the stream reads as an error and gives false.
    return bytes >= 0;
}

int AudioTrack::BytesPerSecond() const {
    std::lock_guard lock(mu_);
    return bytes_per_second_;
}

double AudioTrack::HeardSeconds() const {
    std::lock_guard lock(mu_);
    if (!stream_ || !started_ || bytes_per_second_ <= 0) return -1.0;
    const int64_t ours = BufferedOfThisPass();
    // While the previous pass still sounds, no position is given. An error with no carried pass
    // instead counts as nothing buffered.
    if (ours == -1 && carried_end_ > 0) return -1.0;
    const int64_t buffered = std::max<int64_t>(0, ours);
    // With write_end_s_ 10.0 and 96000 bytes buffered at 192000 bytes a second, this gives 9.5 s.
    return write_end_s_ - static_cast<double>(buffered) / bytes_per_second_;
}

double AudioTrack::HeardWhileSounding() const {
    std::lock_guard lock(mu_);
    if (!stream_ || !started_ || bytes_per_second_ <= 0) return -1.0;
    const int64_t buffered = BufferedOfThisPass();
    // A buffer that has run dry gives -1 here, where HeardSeconds would give write_end_s_.
    if (buffered <= 0) return -1.0;
    return write_end_s_ - static_cast<double>(buffered) / bytes_per_second_;
}

void AudioTrack::Pause() {
    std::lock_guard lock(mu_);
    if (stream_) stream_->Pause();
}

double AudioTrack::Resume() {
    std::lock_guard lock(mu_);
    if (!stream_) return -1.0;
    // Read before resuming, so it gives the position at which the pause held the sound.
    const double heard_s = HeardSeconds();
    stream_->Resume();
    return heard_s;
}

float AudioTrack::Volume() const {
    std::lock_guard lock(mu_);
    return volume_;
}

void AudioTrack::SetVolume(float value) {
    std::lock_guard lock(mu_);
    // A value of 1.5 becomes 1.0, and -0.2 becomes 0.0.
    volume_ = std::clamp(value, 0.0f, 1.0f);
    if (stream_) stream_->SetVolume(volume_);
}

bool AudioTrack::Mute() const {
    std::lock_guard lock(mu_);
    return mute_;
}

void AudioTrack::SetMute(bool value) {
    std::lock_guard lock(mu_);
    if (mute_ == value) return;
    mute_ = value;
    // Muting saves the level and sets 0, so Volume reads 0 while muted. Unmuting restores the
    // saved level, replacing any level set while muted.
    if (value) {
        last_volume_ = volume_;
        SetVolume(0.0f);
    } else {
        SetVolume(last_volume_);
    }
}

}  // namespace zindo::media
