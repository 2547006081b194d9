/*
 * Decodes a whole sound file into a SampleBuffer. DecodeSoundFile drives a FileDecoder through
 * Open, PrepareOutput, DecodeAll and TakeBuffer, in that order. The FileDecoder demuxes the file's
 * best audio stream, decodes its packets and resamples every frame to interleaved float at
 * kMixRate_hz. It appends the result to one growing buffer until the stream ends or the length
 * limit cuts it. When any step fails, the decoder's destructor frees whatever FFmpeg objects were
 * already made.
 */
#include "sound/sound_decoder.h"

#include "sound/mixer.h"

#include <QDebug>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace zindo::sound {

namespace {

// One file's demuxer, decoder and resampler, and the buffer the sound is decoded into.
class FileDecoder {
public:
    // Runs whether or not Open or PrepareOutput succeeded; the FFmpeg free functions take pointers
    // that were never set.
    ~FileDecoder() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&swr_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    // Opens the file and the decoder of its best audio stream.
    bool Open(const QByteArray& name) {
        if (avformat_open_input(&format_, name.constData(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(format_, nullptr) < 0) return false;
        const AVCodec* decoder = nullptr;
        // Returns the stream index, or a negative error, and sets `decoder` to the codec for that
        // stream.
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream_ < 0 || !decoder) return false;
        codec_ = avcodec_alloc_context3(decoder);
        if (!codec_ || avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar) < 0) return false;
        if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
        // The resampler needs a real input rate and channel count.
        if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) return false;
        // An unordered layout is replaced by the default layout for its channel count, so the
        // resampler knows how to map the channels.
        if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&codec_->ch_layout, codec_->ch_layout.nb_channels);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        return packet_ && frame_;
    }

    // Sets up the resampler to float at the mixer's rate and the buffer it fills.
    bool PrepareOutput(const DecodeOptions& options) {
        out_ = std::make_shared<SampleBuffer>();
        // For example, a stereo file decoded with mono off keeps 2 channels; with mono on, every
        // channel is mixed down to 1.
        out_->channels = options.mono ? 1 : std::min(codec_->ch_layout.nb_channels, kMaxSourceChannels);
        out_->source_rate_hz = codec_->sample_rate;
        AVChannelLayout out_layout;
        av_channel_layout_default(&out_layout, out_->channels);
        const bool ok = swr_alloc_set_opts2(&swr_, &out_layout, AV_SAMPLE_FMT_FLT, kMixRate_hz, &codec_->ch_layout,
                                            codec_->sample_fmt, codec_->sample_rate, 0, nullptr) >= 0 &&
                        swr_init(swr_) >= 0;
        // swr_alloc_set_opts2 has copied the layout, so the local copy can be released.
        av_channel_layout_uninit(&out_layout);
        if (!ok) return false;

        // A negative max_seconds gives a limit of 0 frames; the first converted frame then cuts
        // the buffer to empty, and DecodeSoundFile returns null.
        max_frames_ = static_cast<size_t>(std::max(0.0, options.max_seconds) * kMixRate_hz);
        // The duration is in AV_TIME_BASE units. For example, a 2.5 s file under the default limit
        // reserves 2.6 s of frames times the channel count, and the 0.1 s covers resampler
        // rounding.
        if (format_->duration > 0) {  // one allocation for the whole sound when the length is known
            const double seconds = std::min(options.max_seconds, static_cast<double>(format_->duration) / AV_TIME_BASE);
            out_->samples.reserve(static_cast<size_t>(std::max(0.0, seconds + 0.1) * kMixRate_hz) *
                                  static_cast<size_t>(out_->channels));
        }
        return true;
    }

    // Decodes the whole stream (up to the length limit) into the buffer.
    void DecodeAll() {
        while (!cut_ && av_read_frame(format_, packet_) >= 0) {
            if (packet_->stream_index == stream_) {
                // A damaged packet is skipped; decoding goes on with the next one.
                if (avcodec_send_packet(codec_, packet_) == AVERROR(EAGAIN)) {
                    Drain();
                    avcodec_send_packet(codec_, packet_);
                }
                Drain();
            }
            // Packets of every stream are released, not only the decoded one.
            av_packet_unref(packet_);
        }
        if (!cut_) {
            // A null packet puts the decoder into draining mode, so the frames it still holds come
            // out.
            avcodec_send_packet(codec_, nullptr);
            Drain();
            // A null input flushes the samples still held in the resampler's delay buffer.
            if (!cut_) Convert(nullptr);
        }
    }

    bool cut() const { return cut_; }
    std::shared_ptr<SampleBuffer> TakeBuffer() { return std::move(out_); }

private:
    void Drain() {
        // Stops at EAGAIN or end of stream (any non-zero result), or once the limit has cut the
        // buffer.
        while (!cut_ && avcodec_receive_frame(codec_, frame_) == 0) {
            Convert(frame_);
            av_frame_unref(frame_);
        }
    }

    // Converts `in` (or flushes the resampler when null) and appends to the buffer.
    void Convert(const AVFrame* in) {
        const int in_samples = in ? in->nb_samples : 0;
        // An upper bound on the output for these input samples plus any already buffered.
        const int room = swr_get_out_samples(swr_, in_samples);
        if (room <= 0) return;
        const auto channels = static_cast<size_t>(out_->channels);
        const size_t old = out_->samples.size();
        // The buffer grows by the upper bound first and shrinks to the real count afterwards; a
        // negative result counts as 0.
        out_->samples.resize(old + static_cast<size_t>(room) * channels);
        // The output is interleaved, so one plane pointer into the float vector is all the
        // resampler needs.
        auto* dst = reinterpret_cast<uint8_t*>(out_->samples.data() + old);
        const int got = swr_convert(swr_, &dst, room, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                                    in_samples);
        out_->samples.resize(old + static_cast<size_t>(std::max(0, got)) * channels);
        // The buffer is trimmed to exactly max_frames_, and cut_ stops every loop that feeds
        // Convert.
        if (out_->frames() >= max_frames_) {
            out_->samples.resize(max_frames_ * channels);
            cut_ = true;
        }
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    std::shared_ptr<SampleBuffer> out_;
    size_t max_frames_ = 0;
    bool cut_ = false;
};

}  // namespace

std::shared_ptr<const SampleBuffer> DecodeSoundFile(const QString& path, const DecodeOptions& options) {
    const QByteArray name = QFile::encodeName(path);
    FileDecoder decoder;
    if (!decoder.Open(name) || !decoder.PrepareOutput(options)) return nullptr;
    decoder.DecodeAll();
    if (decoder.cut()) qInfo("sound: %s is longer than %.0f s and was cut", name.constData(), options.max_seconds);
    std::shared_ptr<SampleBuffer> out = decoder.TakeBuffer();
    // A file that decodes to no frames counts as no sound.
    if (out->frames() == 0) return nullptr;
    // Returns the unused part of the reservation made from the file's duration.
    out->samples.shrink_to_fit();
    return out;
}

}  // namespace zindo::sound
