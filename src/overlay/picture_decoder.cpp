#include "overlay/picture_decoder.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <memory>

#include "video/ffmpeg_handles.h"

namespace zindo {

namespace {

void LogRefused(const QString& path, int w, int h) {
    qInfo("overlay: picture %s refused: %d x %d pixels is above the limit of %d px a side and %lld pixels",
          qUtf8Printable(path), w, h, kMaxPictureSide_px, static_cast<long long>(kMaxPicturePixels));
}

// Converts one decoded frame to premultiplied 32-bit pixels (a new context per size/format).
class FrameConverter {
public:
    QImage convert(const AVFrame* frame) {
        if (frame->width <= 0 || frame->height <= 0) return {};
        QImage image(frame->width, frame->height, QImage::Format_ARGB32);
        if (image.isNull()) return {};
        sws_.reset(sws_getCachedContext(sws_.release(), frame->width, frame->height,
                                        static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                        AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
        if (!sws_) return {};
        uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        int lines[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, dst, lines);
        // Formats without alpha leave the alpha byte as the converter wrote it: opaque.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    std::unique_ptr<SwsContext, SwsFreer> sws_;
};

uint32_t FrameDelayMs(const AVFrame* frame, AVRational time_base) {
    const int64_t d = frame->pkt_duration;
    if (d <= 0 || time_base.den == 0) return 0;
    const int64_t ms = av_rescale_q(d, time_base, AVRational{1, 1000});
    return ms > 0 && ms < 3600000 ? static_cast<uint32_t>(ms) : 0;
}

}  // namespace

bool PictureSizeAllowed(int width_px, int height_px) {
    return width_px > 0 && height_px > 0 && width_px <= kMaxPictureSide_px && height_px <= kMaxPictureSide_px &&
           static_cast<int64_t>(width_px) * height_px <= kMaxPicturePixels;
}

DecodedPicture DecodeAllFrames(const QString& path, int max_frames) {
    DecodedPicture out;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return out;
    std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return out;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return out;
    const AVCodecParameters* par = fmt->streams[stream]->codecpar;
    if (!PictureSizeAllowed(par->width, par->height)) {
        LogRefused(path, par->width, par->height);
        return out;
    }
    const AVRational time_base = fmt->streams[stream]->time_base;
    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), par) < 0) return out;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) return out;
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!frame || !packet) return out;

    FrameConverter converter;
    int64_t bytes = 0;
    bool flushing = false;
    bool failed = false;
    while (!out.truncated && !failed) {
        if (!flushing) {
            if (av_read_frame(fmt.get(), packet.get()) < 0) {
                flushing = true;
                avcodec_send_packet(dec.get(), nullptr);
            } else {
                if (packet->stream_index == stream) avcodec_send_packet(dec.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        while (true) {
            const int got = avcodec_receive_frame(dec.get(), frame.get());
            if (got != 0) {
                if (flushing) failed = true;  // drained (or broken): stop reading
                break;
            }
            if (frame->width != par->width || frame->height != par->height ||
                !PictureSizeAllowed(frame->width, frame->height)) {
                av_frame_unref(frame.get());
                continue;  // a frame of another size than the picture's is dropped
            }
            const int64_t frame_bytes = static_cast<int64_t>(frame->width) * frame->height * 4;
            if (static_cast<int>(out.frames.size()) >= std::min(max_frames, kMaxPictureFrames) || bytes + frame_bytes > kMaxPictureBytes) {
                out.truncated = true;
                av_frame_unref(frame.get());
                break;
            }
            QImage image = converter.convert(frame.get());
            const uint32_t delay = FrameDelayMs(frame.get(), time_base);
            av_frame_unref(frame.get());
            if (image.isNull()) continue;
            bytes += frame_bytes;
            out.frames.push_back(std::move(image));
            out.delays_ms.push_back(delay);
        }
    }
    if (out.truncated && max_frames >= kMaxPictureFrames)
        qInfo("overlay: picture %s cut after %d frames (limits: %d frames, %lld MiB)", qUtf8Printable(path),
              static_cast<int>(out.frames.size()), kMaxPictureFrames,
              static_cast<long long>(kMaxPictureBytes / (1024 * 1024)));
    return out;
}

QImage DecodeStill(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead()) {
        const QSize size = reader.size();
        if (size.isValid() && !PictureSizeAllowed(size.width(), size.height())) {
            LogRefused(path, size.width(), size.height());
            return {};
        }
        QImage image = reader.read();
        if (!image.isNull()) {
            if (!PictureSizeAllowed(image.width(), image.height())) {
                LogRefused(path, image.width(), image.height());
                return {};
            }
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    DecodedPicture all = DecodeAllFrames(path, 1);
    return all.frames.empty() ? QImage() : all.frames.front();
}

}  // namespace zindo
