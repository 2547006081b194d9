/*
 * Decodes picture files into Format_ARGB32_Premultiplied images. FFmpeg decodes every frame of a
 * file, and Qt's readers decode a still picture, with FFmpeg as the fallback. OpenPictureInput
 * opens the best video stream and refuses oversized dimensions before any pixels are decoded.
 * DecodeAllFrames then alternates between sending one packet and letting FrameCollector drain the
 * ready frames, which FrameConverter turns into images through one reused conversion context.
 * Decoding ends when the flushed decoder is drained or when FrameCollector marks the result
 * truncated.
 */
#include "overlay/picture_decoder.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <memory>

#include "video/ffmpeg_handles.h"
#include "video/picture_routines.h"

namespace zindo::overlay {

namespace {

void LogRefused(const QString& path, int w, int h) {
    qInfo("overlay: picture %s refused: %d x %d pixels is above the limit of %d px a side and %lld pixels",
          qUtf8Printable(path), w, h, kMaxPictureSide_px, static_cast<long long>(kMaxPicturePixels));
}

// Converts one decoded frame to premultiplied 32-bit pixels (a new context per size/format).
class FrameConverter {
public:
    // Null for a frame without a size or when no conversion context can be made; take drops null
    // images without counting their bytes.
    QImage convert(const AVFrame* frame) {
        if (frame->width <= 0 || frame->height <= 0) return {};
        // release() hands the old context to FFmpeg, which keeps it while size and pixel format
        // stay the same, so the frames of one picture normally share one context; source and
        // destination sizes match, so only the pixel format changes.
        sws_.reset(sws_getCachedContext(sws_.release(), frame->width, frame->height,
                                        static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                        AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
        if (!sws_) return {};
        const QImage image = video::ConvertFrameToArgb32(sws_.get(), frame);
        // Formats without alpha leave the alpha byte as the converter wrote it: opaque.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    std::unique_ptr<SwsContext, video::SwsFreer> sws_;
};

// The packet duration is rescaled from the stream time base to milliseconds, e.g. 10 ticks at
// 1/100 s give 100 ms; unknown or non-positive durations, a zero denominator and delays of an hour
// or more give 0.
uint32_t FrameDelayMs(const AVFrame* frame, AVRational time_base) {
    const int64_t d = frame->pkt_duration;
    if (d <= 0 || time_base.den == 0) return 0;
    const int64_t ms = av_rescale_q(d, time_base, AVRational{1, 1000});
    return ms > 0 && ms < 3600000 ? static_cast<uint32_t>(ms) : 0;
}

}  // namespace

bool PictureSizeAllowed(int width_px, int height_px) {
    // The area is multiplied in 64 bits: 8192 x 8192 is 67,108,864 pixels, above the 64,000,000
    // limit and refused although each side is allowed, while 8000 x 8000 sits exactly at the limit
    // and passes.
    return width_px > 0 && height_px > 0 && width_px <= kMaxPictureSide_px && height_px <= kMaxPictureSide_px &&
           static_cast<int64_t>(width_px) * height_px <= kMaxPicturePixels;
}

namespace {

// The picture's video stream opened for decoding.
struct PictureInput {
    std::unique_ptr<AVFormatContext, video::FormatCloser> fmt;
    std::unique_ptr<AVCodecContext, video::CodecFreer> dec;
    int stream = -1;
    int width_px = 0;
    int height_px = 0;
    AVRational time_base{0, 1};
};

// Opens path's best video stream; false when it cannot be read or is above the size limit.
bool OpenPictureInput(const QString& path, PictureInput& in) {
    AVFormatContext* raw = nullptr;
    // A null context lets avformat_open_input allocate one; in.fmt takes it only after opening
    // succeeded, and on each later early return the handles in in close what was opened.
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return false;
    in.fmt.reset(raw);
    if (avformat_find_stream_info(in.fmt.get(), nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    in.stream = av_find_best_stream(in.fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (in.stream < 0 || !codec) return false;
    const AVCodecParameters* par = in.fmt->streams[in.stream]->codecpar;
    // Checked from the stream parameters, before a decoder is even allocated.
    if (!PictureSizeAllowed(par->width, par->height)) {
        LogRefused(path, par->width, par->height);
        return false;
    }
    in.width_px = par->width;
    in.height_px = par->height;
    in.time_base = in.fmt->streams[in.stream]->time_base;
    in.dec.reset(avcodec_alloc_context3(codec));
    if (!in.dec || avcodec_parameters_to_context(in.dec.get(), par) < 0) return false;
    return avcodec_open2(in.dec.get(), codec, nullptr) >= 0;
}

// Collects decoded frames into a picture within the frame and memory limits.
class FrameCollector {
public:
    FrameCollector(const PictureInput& in, PictureFrames& out, int max_frames, int64_t max_bytes)
        : in_(in), out_(out), max_frames_(max_frames), max_bytes_(max_bytes) {}

    // The frame limit, not memory, ended the picture.
    bool cutByCount() const { return static_cast<int>(out_.frames.size()) >= max_frames_; }

    // Takes every frame the decoder has ready; false once it is drained (or broken).
    bool takeReady(AVFrame* frame, bool flushing) {
        while (!out_.truncated) {
            // A non-zero result means the decoder wants more input or is finished: before flushing
            // this returns true so another packet is sent, while flushing it returns false and
            // decoding ends.
            if (avcodec_receive_frame(in_.dec.get(), frame) != 0) return !flushing;
            take(frame);
            av_frame_unref(frame);
        }
        return true;
    }

private:
    void take(const AVFrame* frame) {
        // A frame of another size than the picture's is dropped.
        if (frame->width != in_.width_px || frame->height != in_.height_px) return;
        const int64_t frame_bytes = static_cast<int64_t>(frame->width) * frame->height * 4 + kPictureFrameOverheadBytes;
        // The count is tested before the new frame is added, so max_frames frames are kept and the
        // next one marks the result truncated; a 100 x 100 frame counts 40,000 + 256 = 40,256
        // bytes.
        if (cutByCount() || bytes_ + frame_bytes > max_bytes_) {
            out_.truncated = true;
            return;
        }
        QImage image = converter_.convert(frame);
        if (image.isNull()) return;
        bytes_ += frame_bytes;
        out_.frames.push_back(std::move(image));
        out_.delays_ms.push_back(FrameDelayMs(frame, in_.time_base));
    }

    const PictureInput& in_;
    PictureFrames& out_;
    const int max_frames_;
    const int64_t max_bytes_;
    FrameConverter converter_;
    int64_t bytes_ = 0;
};

}  // namespace

PictureFrames DecodeAllFrames(const QString& path, int max_frames, int64_t max_bytes) {
    PictureFrames out;
    PictureInput in;
    if (!OpenPictureInput(path, in)) return out;
    std::unique_ptr<AVFrame, video::FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, video::PacketFreer> packet(av_packet_alloc());
    if (!frame || !packet) return out;

    FrameCollector collector(in, out, max_frames, max_bytes);
    bool flushing = false;
    // Each pass sends at most one packet and then drains every frame that became ready.
    while (!out.truncated) {
        if (!flushing) {
            // End of file or a read error starts flushing: the null packet makes the decoder hand
            // out the frames it still holds.
            if (av_read_frame(in.fmt.get(), packet.get()) < 0) {
                flushing = true;
                avcodec_send_packet(in.dec.get(), nullptr);
            } else {
                if (packet->stream_index == in.stream) avcodec_send_packet(in.dec.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        if (!collector.takeReady(frame.get(), flushing)) break;
    }
    // Only a memory cut is logged; stopping at max_frames, as in DecodeStill's single-frame
    // decode, is expected.
    if (out.truncated && !collector.cutByCount())
        qInfo("overlay: picture %s cut after %d frames (memory limit %lld MiB)", qUtf8Printable(path),
              static_cast<int>(out.frames.size()), static_cast<long long>(max_bytes / (1024 * 1024)));
    return out;
}

QImage DecodeStill(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead()) {
        const QSize size = reader.size();
        // A header that reports no size skips this check; the decoded image is checked again below
        // either way.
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
    // Fallback for files Qt cannot read: with max_frames 1 only the first frame is kept, and the
    // second marks the result truncated.
    PictureFrames all = DecodeAllFrames(path, 1);
    return all.frames.empty() ? QImage() : all.frames.front();
}

}  // namespace zindo::overlay
