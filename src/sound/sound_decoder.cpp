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

namespace zindo {

namespace {

struct Resources {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    ~Resources() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

}  // namespace

std::shared_ptr<const SampleBuffer> DecodeSoundFile(const QString& path, const DecodeOptions& options) {
    Resources r;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&r.format, name.constData(), nullptr, nullptr) < 0) return nullptr;
    if (avformat_find_stream_info(r.format, nullptr) < 0) return nullptr;
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(r.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return nullptr;
    r.codec = avcodec_alloc_context3(decoder);
    if (!r.codec || avcodec_parameters_to_context(r.codec, r.format->streams[stream]->codecpar) < 0) return nullptr;
    if (avcodec_open2(r.codec, decoder, nullptr) < 0) return nullptr;
    if (r.codec->sample_rate <= 0 || r.codec->ch_layout.nb_channels <= 0) return nullptr;
    if (r.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&r.codec->ch_layout, r.codec->ch_layout.nb_channels);

    auto out = std::make_shared<SampleBuffer>();
    out->channels = options.mono ? 1 : std::min(r.codec->ch_layout.nb_channels, kMaxSourceChannels);
    out->source_rate_hz = r.codec->sample_rate;
    AVChannelLayout out_layout;
    av_channel_layout_default(&out_layout, out->channels);
    if (swr_alloc_set_opts2(&r.swr, &out_layout, AV_SAMPLE_FMT_FLT, kMixRate_hz, &r.codec->ch_layout,
                            r.codec->sample_fmt, r.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(r.swr) < 0) {
        av_channel_layout_uninit(&out_layout);
        return nullptr;
    }
    av_channel_layout_uninit(&out_layout);

    const size_t max_frames = static_cast<size_t>(std::max(0.0, options.max_seconds) * kMixRate_hz);
    if (r.format->duration > 0) {  // one allocation for the whole sound when the length is known
        const double seconds = std::min(options.max_seconds, static_cast<double>(r.format->duration) / AV_TIME_BASE);
        out->samples.reserve(static_cast<size_t>(std::max(0.0, seconds + 0.1) * kMixRate_hz) * static_cast<size_t>(out->channels));
    }
    r.packet = av_packet_alloc();
    r.frame = av_frame_alloc();
    if (!r.packet || !r.frame) return nullptr;
    bool cut = false;

    // Converts `in` (or flushes the resampler when null) and appends to the buffer.
    auto convert = [&](const AVFrame* in) {
        const int in_samples = in ? in->nb_samples : 0;
        const int room = swr_get_out_samples(r.swr, in_samples);
        if (room <= 0) return;
        const size_t old = out->samples.size();
        out->samples.resize(old + static_cast<size_t>(room) * static_cast<size_t>(out->channels));
        auto* dst = reinterpret_cast<uint8_t*>(out->samples.data() + old);
        const int got = swr_convert(r.swr, &dst, room, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                                    in_samples);
        out->samples.resize(old + static_cast<size_t>(std::max(0, got)) * static_cast<size_t>(out->channels));
        if (out->frames() >= max_frames) {
            out->samples.resize(max_frames * static_cast<size_t>(out->channels));
            cut = true;
        }
    };
    auto drain = [&] {
        while (!cut && avcodec_receive_frame(r.codec, r.frame) == 0) {
            convert(r.frame);
            av_frame_unref(r.frame);
        }
    };
    while (!cut && av_read_frame(r.format, r.packet) >= 0) {
        if (r.packet->stream_index == stream) {
            // A damaged packet is skipped; decoding goes on with the next one.
            if (avcodec_send_packet(r.codec, r.packet) == AVERROR(EAGAIN)) {
                drain();
                avcodec_send_packet(r.codec, r.packet);
            }
            drain();
        }
        av_packet_unref(r.packet);
    }
    if (!cut) {
        avcodec_send_packet(r.codec, nullptr);
        drain();
        if (!cut) convert(nullptr);
    }
    if (cut) qInfo("sound: %s is longer than %.0f s and was cut", name.constData(), options.max_seconds);
    if (out->frames() == 0) return nullptr;
    out->samples.shrink_to_fit();
    return out;
}

}  // namespace zindo
