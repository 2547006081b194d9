#include "media/decode_thread.h"

#include "media/ffmpeg_video_player.h"
#include "media/frame_timing.h"

#include <chrono>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace zindo {

namespace {
// Read errors other than the end are retried every millisecond; an input that keeps failing
// this long is treated as ended so that a broken file cannot hold a screen forever.
constexpr int kMaxReadRetries = 2000;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

TDecodeThread::TDecodeThread(TFFmpegVideoPlayer* owner) : FOwner(owner) {}

TDecodeThread::~TDecodeThread() {
    Join();
    av_frame_free(&FDecoded);
}

bool TDecodeThread::Stopping() const { return FOwner->FStopping.load() || IsInterruptionRequested(); }

void TDecodeThread::Run() {
    TFFmpegVideoPlayer& p = *FOwner;
    p.FDecodeEOF.store(false);
    FDecoded = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (!FDecoded || !packet) {
        av_packet_free(&packet);
        p.FDecodeEOF.store(true);
        return;
    }
    int retries = 0;
    while (!Stopping()) {
        std::unique_lock demux(p.FDemuxLock);
        const int r = av_read_frame(p.FFormatCtx, packet);
        if (r < 0) {
            const bool eof = r == AVERROR_EOF || (p.FFormatCtx->pb && avio_feof(p.FFormatCtx->pb));
            demux.unlock();
            if (eof || ++retries > kMaxReadRetries) break;
            if (p.FStopping.load()) break;
            SleepMs(1);
            continue;
        }
        retries = 0;
        if (packet->stream_index == p.FAudioStreamIndex)
            p.DecodeAudioPacket(packet);
        else if (packet->stream_index == p.FVideoStreamIndex)
            DecodeVideoPacket(packet, demux);
        av_packet_unref(packet);
        if (demux.owns_lock()) demux.unlock();
        SleepMs(1);
    }
    av_packet_free(&packet);
    if (p.FHasVideo.load() && !Stopping()) {
        // The decoders' last frames (held back for reordering) belong to the file too.
        std::unique_lock demux(p.FDemuxLock);
        if (p.FHasAudio.load()) p.DecodeAudioPacket(nullptr);
        DecodeVideoPacket(nullptr, demux);
    }
    p.FDecodeEOF.store(true);
    p.FVideoQueue.Wake();
    // Files with a picture end in the render thread; a stopped player ends here.
    if (p.FHasVideo.load() || Stopping()) return;
    DrainAudioOnlyFile();
}

void TDecodeThread::DrainAudioOnlyFile() {
    TFFmpegVideoPlayer& p = *FOwner;
    {
        std::lock_guard demux(p.FDemuxLock);
        p.DecodeAudioPacket(nullptr);  // the decoder's last frames
    }
    p.EndAudioStream();
    for (;;) {
        int64_t buffered = 0;
        if (!p.StreamBuffered(buffered) || buffered <= 0) break;
        for (int i = 0; i < 15; ++i) {  // 15 ms between looks, seeing a stop within 1 ms
            if (Stopping()) return;
            SleepMs(1);
        }
    }
    if (Stopping()) return;
    p.QueueStateChange(TVideoState::vsEnded);
}

void TDecodeThread::DecodeVideoPacket(const AVPacket* packet, std::unique_lock<std::mutex>& demux) {
    TFFmpegVideoPlayer& p = *FOwner;
    AVCodecContext* ctx = p.FCodecCtxVideo;
    if (!ctx) return;
    const int sent = avcodec_send_packet(ctx, packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) return;
    while (!Stopping()) {
        if (avcodec_receive_frame(ctx, FDecoded) < 0) break;
        AVFrame* slot = p.FramePool[static_cast<size_t>(myWriteIndex)];
        const bool gl = p.ZnDDriver() == TZnDDriver::pdOpenGL;
        const int fmt = FDecoded->format;
        if (gl && (fmt == AV_PIX_FMT_YUV420P || fmt == AV_PIX_FMT_YUV422P)) {
            // The panel reads the planes straight from the decoder's picture.
            av_frame_unref(slot);
            if (av_frame_ref(slot, FDecoded) < 0) {
                av_frame_unref(FDecoded);
                return;
            }
        } else {
            const AVPixelFormat target = gl ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGRA;
            const int w = ctx->width > 0 ? ctx->width : FDecoded->width;
            const int h = ctx->height > 0 ? ctx->height : FDecoded->height;
            p.FSws = sws_getCachedContext(p.FSws, FDecoded->width, FDecoded->height, static_cast<AVPixelFormat>(fmt), w, h,
                                          target, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!p.FSws) {
                av_frame_unref(FDecoded);
                return;
            }
            // A slot holding a decoder's picture (or one of another size or format) is never
            // written into: it gets pictures of its own.
            if (slot->width != w || slot->height != h || slot->format != target || !slot->data[0] ||
                !av_frame_is_writable(slot)) {
                av_frame_unref(slot);
                slot->format = target;
                slot->width = w;
                slot->height = h;
                if (av_frame_get_buffer(slot, 32) < 0) {
                    av_frame_unref(slot);
                    av_frame_unref(FDecoded);
                    return;
                }
                if (target == AV_PIX_FMT_BGRA) slot->linesize[0] = w * 4;
            }
            sws_scale(p.FSws, FDecoded->data, FDecoded->linesize, 0, FDecoded->height, slot->data, slot->linesize);
            av_frame_copy_props(slot, FDecoded);
        }
        av_frame_unref(FDecoded);

        auto* rec = new TVideoFrame;
        rec->Width = slot->width;
        rec->Height = slot->height;
        rec->Format = slot->format;
        rec->Data = slot->data[0];
        rec->Frame = slot;
        rec->bufferIndex = myWriteIndex;
        const int counter = p.FDecodedFrameCount.load();
        rec->PTS = ComputeFramePTS(slot->best_effort_timestamp, p.FVideoTimeBase, counter, p.FDurationSecs,
                                   p.FFrameDuration);
        rec->FrameCounter = counter;
        if (!p.FHasAudio.load()) {
            p.LastPTS.store(slot->best_effort_timestamp);
            p.LastTimeBaseNum.store(p.FVideoTimeBase.num);
            p.LastTimeBaseDen.store(p.FVideoTimeBase.den);
        }
        p.FDecodedFrameCount.store(counter + 1);
        p.FVideoQueue.Push(rec);
        if (p.FVideoQueue.Count() >= TFFmpegVideoPlayer::kQueueDepth) {
            // Let seeks in while waiting for the screen.
            demux.unlock();
            for (;;) {
                const uint64_t seen = p.FVideoQueue.Version();
                if (p.FVideoQueue.Count() < TFFmpegVideoPlayer::kQueueDepth || Stopping()) break;
                p.FVideoQueue.WaitForChange(seen, 10);  // ends early when the screen takes a frame
            }
            demux.lock();
        }
        myWriteIndex = (myWriteIndex + 1) % TFFmpegVideoPlayer::kPoolSize;
    }
}

}  // namespace zindo
