#include "media/decode_thread.h"

#include "media/frame_timing.h"
#include "media/media_input.h"
#include "video/picture_scaler.h"

#include <chrono>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zindo::media {

namespace {
// Read errors other than the end are retried every millisecond; an input that keeps failing
// this long is treated as ended so that a broken file cannot hold a screen forever.
constexpr int kMaxReadRetries = 2000;
// A full queue is waited on until it changes: the screen taking a frame, a seek's flush and every
// stop wake the queue. The bound only limits a wake-up that never comes; a shorter one would
// wake a playing screen's decoder a hundred times a second for nothing.
constexpr int kRoomWaitBound_ms = 250;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

TDecodeThread::TDecodeThread(PlaybackShared& shared, PlaybackHost& host, OpenedInput& input, VideoTiming timing)
    : FShared(shared), FHost(host), FInput(input), FTiming(timing) {}

TDecodeThread::~TDecodeThread() {
    Join();
    av_frame_free(&FDecoded);
    av_buffer_pool_uninit(&FBgraPool);  // freed once the last picture held elsewhere is let go
}

bool TDecodeThread::Stopping() const { return FShared.stopping.load() || IsInterruptionRequested(); }

void TDecodeThread::Run() {
    FShared.decode_eof.store(false);
    FDecoded = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (FDecoded && packet) {
        StartFromReadAhead();
        ReadPackets(packet);
    }
    av_packet_free(&packet);
    if (FInput.video && !Stopping()) {
        // The decoders' last frames (held back for reordering) belong to the file too.
        std::unique_lock demux(FShared.demux_lock);
        if (FInput.audio) DecodeAudio(nullptr);
        DecodeVideoPacket(nullptr, demux);
    }
    FShared.decode_eof.store(true);
    FShared.queue.Wake();
    // Files with a picture end in the render thread; a stopped player ends here.
    if (FInput.video || Stopping()) {
        ReadNextStartAhead();
        return;
    }
    DrainAudioOnlyFile();
}

void TDecodeThread::ReadPackets(AVPacket* packet) {
    int retries = 0;
    while (!Stopping()) {
        std::unique_lock demux(FShared.demux_lock);
        const int r = av_read_frame(FInput.format, packet);
        if (r < 0) {
            const bool eof = r == AVERROR_EOF || (FInput.format->pb && avio_feof(FInput.format->pb));
            demux.unlock();
            if (eof || ++retries > kMaxReadRetries || FShared.stopping.load()) break;
            SleepMs(1);
            continue;
        }
        retries = 0;
        if (packet->stream_index == FInput.AudioIndex())
            DecodeAudio(packet);
        else if (packet->stream_index == FInput.VideoIndex())
            DecodeVideoPacket(packet, demux);
        av_packet_unref(packet);
        if (demux.owns_lock()) demux.unlock();
        // The pause between packets leaves the processor to the screens; before the first
        // picture is queued the screen is waiting for it, and the pause would only delay it.
        if (!FInput.video || FPictureQueued) SleepMs(1);
    }
}

void TDecodeThread::DecodeAudio(const AVPacket* packet) {
    const bool first = FShared.audio.DecodePacket(FInput.audio, packet, FShared.stamp);
    // An audio-only file is playing once its first sound is on its way.
    if (first && !FInput.video) FHost.QueueStateChange(TVideoState::vsPlaying);
}

void TDecodeThread::DrainAudioOnlyFile() {
    {
        std::lock_guard demux(FShared.demux_lock);
        DecodeAudio(nullptr);  // the decoder's last frames
    }
    FShared.audio.End();
    for (;;) {
        int64_t buffered = 0;
        if (!FShared.audio.Buffered(buffered) || buffered <= 0) break;
        for (int i = 0; i < 15; ++i) {  // 15 ms between looks, seeing a stop within 1 ms
            if (Stopping()) return;
            SleepMs(1);
        }
    }
    if (Stopping()) return;
    FHost.QueueStateChange(TVideoState::vsEnded);
}

void TDecodeThread::DecodeVideoPacket(const AVPacket* packet, std::unique_lock<std::mutex>& demux) {
    AVCodecContext* ctx = FInput.video;
    if (!ctx) return;
    const int sent = avcodec_send_packet(ctx, packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) return;
    while (!Stopping()) {
        if (avcodec_receive_frame(ctx, FDecoded) < 0) break;
        if (!TakeDecoded(demux)) return;  // the rest of the packet is given up
    }
}

bool TDecodeThread::TakeDecoded(std::unique_lock<std::mutex>& demux) {
    AVFrame* slot = FShared.pool[static_cast<size_t>(myWriteIndex)];
    const bool stored = StoreFrame(slot);
    av_frame_unref(FDecoded);
    if (!stored) return false;
    QueueFrame(slot);
    if (FShared.queue.Count() >= kFrameQueueDepth) WaitForRoom(demux);
    myWriteIndex = (myWriteIndex + 1) % kFramePoolSize;
    return true;
}

// The first picture is there already: it is queued before anything is read, so the screen shows
// it without waiting for the decoder to get through its reordering delay again.
void TDecodeThread::StartFromReadAhead() {
    std::unique_lock demux(FShared.demux_lock);
    ReadAheadStart& start = FInput.read_ahead;
    if (!start.Ready()) return;
    for (const AVPacket* packet : start.audio) DecodeAudio(packet);
    av_frame_move_ref(FDecoded, start.picture);
    start.Clear();
    TakeDecoded(demux);
}

// The input is read to its end and the last pictures are queued; when the screen will play the
// file again (a loop, a background), its start is read now, while those pictures still show.
void TDecodeThread::ReadNextStartAhead() {
    if (!FInput.video || !FShared.replay_expected.load() || Stopping()) return;
    std::lock_guard demux(FShared.demux_lock);
    ReadStartAhead(FInput, [this] { return Stopping(); });
}

bool TDecodeThread::StoreFrame(AVFrame* slot) {
    const int fmt = FDecoded->format;
    const bool gl = FShared.driver.load() == video::TZnDDriver::pdOpenGL;
    // The GPU panel reads the planes straight from the decoder's picture; so does a window
    // that converts its pictures as it paints them.
    const bool keep = gl ? fmt == AV_PIX_FMT_YUV420P || fmt == AV_PIX_FMT_YUV422P
                         : FShared.sw_paint_converts.load() && video::PictureScaler::OpaqueConvertible(fmt);
    if (keep) {
        av_frame_unref(slot);
        return av_frame_ref(slot, FDecoded) >= 0;
    }
    return ConvertFrame(slot);
}

bool TDecodeThread::ConvertFrame(AVFrame* slot) {
    const AVCodecContext* ctx = FInput.video;
    const AVPixelFormat target = FShared.driver.load() == video::TZnDDriver::pdOpenGL ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGRA;
    int w = ctx->width > 0 ? ctx->width : FDecoded->width;
    int h = ctx->height > 0 ? ctx->height : FDecoded->height;
    // Software pictures are made at the size the screen paints them: one conversion and
    // scaling here, none in the window.
    const int paint_w = FShared.sw_width_px.load(), paint_h = FShared.sw_height_px.load();
    if (target == AV_PIX_FMT_BGRA && paint_w > 0 && paint_h > 0) {
        w = paint_w;
        h = paint_h;
    }
    // A slot holding a decoder's picture (or one of another size or format) is never
    // written into: it gets pictures of its own.
    if (slot->width != w || slot->height != h || slot->format != target || !slot->data[0] || !av_frame_is_writable(slot)) {
        av_frame_unref(slot);
        slot->format = target;
        slot->width = w;
        slot->height = h;
        if (!AllocPicture(slot)) {
            av_frame_unref(slot);
            return false;
        }
    }
    if (!FScaler.Scale(*FDecoded, slot->data, slot->linesize, w, h, target)) return false;
    av_frame_copy_props(slot, FDecoded);
    return true;
}

bool TDecodeThread::AllocPicture(AVFrame* slot) {
    if (slot->format != AV_PIX_FMT_BGRA) return av_frame_get_buffer(slot, 32) >= 0;
    const size_t bytes = static_cast<size_t>(slot->width) * static_cast<size_t>(slot->height) * 4;
    if (!FBgraPool || FBgraPoolBytes != bytes) {
        av_buffer_pool_uninit(&FBgraPool);
        FBgraPool = av_buffer_pool_init(bytes + 64, nullptr);  // a little slack for vector stores
        FBgraPoolBytes = bytes;
        if (!FBgraPool) return false;
    }
    slot->buf[0] = av_buffer_pool_get(FBgraPool);
    if (!slot->buf[0]) return false;
    slot->data[0] = slot->buf[0]->data;
    slot->linesize[0] = slot->width * 4;  // rows without gaps
    return true;
}

void TDecodeThread::QueueFrame(AVFrame* slot) {
    auto* rec = new video::TVideoFrame;
    rec->Width = slot->width;
    rec->Height = slot->height;
    rec->Format = slot->format;
    rec->Data = slot->data[0];
    rec->Frame = slot;
    rec->bufferIndex = myWriteIndex;
    const int counter = FShared.decoded_frames.load();
    rec->PTS = ComputeFramePTS(slot->best_effort_timestamp, FTiming.time_base, counter, FTiming.duration_s,
                               FTiming.frame_duration_s);
    rec->FrameCounter = counter;
    if (!FInput.audio) FShared.stamp.Set(slot->best_effort_timestamp, FTiming.time_base);
    FShared.decoded_frames.store(counter + 1);
    FShared.queue.Push(rec);
    FPictureQueued = true;
}

void TDecodeThread::WaitForRoom(std::unique_lock<std::mutex>& demux) {
    // Let seeks in while waiting for the screen.
    demux.unlock();
    for (;;) {
        const uint64_t seen = FShared.queue.Version();
        if (FShared.queue.Count() < kFrameQueueDepth || Stopping()) break;
        FShared.queue.WaitForChange(seen, kRoomWaitBound_ms);
    }
    demux.lock();
}

}  // namespace zindo::media
