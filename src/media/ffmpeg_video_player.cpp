#include "media/ffmpeg_video_player.h"

#include "common/ini.h"
#include "common/paths.h"
#include "media/decode_thread.h"
#include "media/frame_timing.h"
#include "media/render_thread.h"
#include "sound/push_stream.h"
#include "sound/sound_system.h"
#include "common/debug_trace.h"

#include <QFileInfo>
#include <QMetaObject>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace zindo {

namespace {

QString NameOnly(const QString& path) { return QFileInfo(QString(path).replace('\\', '/')).fileName(); }

// Option keys and values travel to FFmpeg as local 8-bit text.
void AddOption(AVDictionary** dict, const QString& key, const QString& value) {
    av_dict_set(dict, key.toLocal8Bit().constData(), value.toLocal8Bit().constData(), 0);
}

}  // namespace

TFFmpegVideoPlayer::TFFmpegVideoPlayer(PlayerEnvironment env, QObject* parent)
    : QObject(parent), FEnv(std::move(env)), FTime(FEnv.time ? FEnv.time : &SystemMediaTime()) {
    ReadOptions();
    av_dict_set(&FFormatOptions, "ignore_loop", "1", 0);
    Trace(QStringLiteral("FF:  FFMPEG Video Player Created"));
    DumpOptions("FF:  FFMPEG VIDEO OPTIONS SET ZNDSCREEN ", FVideoCodecOptions);
    DumpOptions("FF:  FFMPEG AUDIO OPTIONS SET ZNDSCREEN ", FAudioCodecOptions);
}

TFFmpegVideoPlayer::~TFFmpegVideoPlayer() {
    Stop(false);
    Trace(QStringLiteral("FF: %1 **DESTROY FFMPEG PLAYER   CurState :%2 curPlayFile %3")
              .arg(FzndName)
              .arg(FState.load())
              .arg(FFileName));
    // Threads still present (a Stop that had nothing to do): ask them to end and wait.
    FStopping.store(true);
    FVideoQueue.Wake();
    FTime->WakeWaiters();
    for (auto* thread : {&FDecodeThread, &FRenderThread}) {
        if (!*thread) continue;
        (*thread)->RequestInterruption();
        if (!(*thread)->WaitFor(1000))
            // A thread is never killed: it may hold the demux or audio lock. It sees the
            // stopping flag within milliseconds, so waiting on is bounded in practice.
            DebuggerOutput(QStringLiteral("Warning: Thread failed to close within timeout!"));
        thread->reset();  // joins
    }
    if (FMediaLoaded) UnLoadMedia();
    FStopping.store(false);
    FreePool();
    av_dict_free(&FFormatOptions);
    av_dict_free(&FAudioCodecOptions);
    av_dict_free(&FVideoCodecOptions);
}

// ---------------------------------------------------------------- options and traces

void TFFmpegVideoPlayer::ReadOptions() {
    const QString folder = FEnv.settings_folder.isEmpty() ? ExePath() : WithTrailingSlash(FEnv.settings_folder);
    const QString path = ResolvePath(folder + QStringLiteral("ZindoPlayer.ini"));
    if (!QFileInfo::exists(path)) return;
    IniFile ini(path);
    const struct {
        const char* section;
        AVDictionary** dict;
    } sections[] = {{"FFMPEGVideo", &FVideoCodecOptions}, {"FFMPEGAudio", &FAudioCodecOptions}};
    for (const auto& s : sections) {
        const QString section = QString::fromLatin1(s.section);
        for (const QString& key : ini.ReadSection(section)) {
            const QString value = ini.ReadString(section, key, QString());
            if (value.isEmpty()) continue;
            AddOption(s.dict, key, value);
        }
    }
}

void TFFmpegVideoPlayer::DumpOptions(const char* heading, AVDictionary* dict) const {
    const QString head = QString::fromLatin1(heading) + FzndName;
    if (av_dict_count(dict) == 0) {
        DebuggerOutput(QStringLiteral("%1: <empty dictionary>").arg(head));
        return;
    }
    DebuggerOutput(QStringLiteral("%1:").arg(head));
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)))
        DebuggerOutput(QStringLiteral("  %1 = %2").arg(QString::fromLocal8Bit(e->key), QString::fromLocal8Bit(e->value)));
}

void TFFmpegVideoPlayer::Trace(const QString& text) const {
    if (FEnv.trace)
        FEnv.trace(text);
    else
        DebugTrace(text);
}

void TFFmpegVideoPlayer::DebuggerOutput(const QString& text) const {
    if (FEnv.trace) {
        FEnv.trace(text);
    } else if (DebugTraceEnabled()) {
        const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
}

void TFFmpegVideoPlayer::SetFormatOption(const QString& Key, const QString& Value) { AddOption(&FFormatOptions, Key, Value); }
void TFFmpegVideoPlayer::SetAudioCodecOption(const QString& Key, const QString& Value) {
    AddOption(&FAudioCodecOptions, Key, Value);
}
void TFFmpegVideoPlayer::SetVideoCodecOption(const QString& Key, const QString& Value) {
    AddOption(&FVideoCodecOptions, Key, Value);
}

// ---------------------------------------------------------------- state

QString TFFmpegVideoPlayer::BufferedPlayFile() const {
    std::lock_guard lock(FBufferedLock);
    return FBufferedPlayFile;
}

void TFFmpegVideoPlayer::setBufferedPlayFile(const QString& file) {
    std::lock_guard lock(FBufferedLock);
    FBufferedPlayFile = file;
}

void TFFmpegVideoPlayer::SetState(TVideoState state) {
    const int next = static_cast<int>(state);
    const int old = FState.exchange(next);
    if (old == next) return;
    QObject* form = FzndForm.load();
    PostPlayerMessage(form, WM_PLAYER_STATE, 0, next);
    Trace(QStringLiteral("FF: %1  SET STATE %2 old state: %3").arg(FzndName).arg(next).arg(old));
    if (state == TVideoState::vsPlaying && !BufferedPlayFile().isEmpty())
        PostPlayerMessage(form, WM_PLAYER_STATE, 0, kPlayerPlayBuffered);
}

void TFFmpegVideoPlayer::QueueStateChange(TVideoState state) {
    // Tagged with the file it belongs to: a change queued for a file that has been unloaded
    // since must not reach the next file.
    const int generation = FGeneration.load();
    QMetaObject::invokeMethod(
        this,
        [this, state, generation] {
            if (generation == FGeneration.load()) SetState(state);
        },
        Qt::QueuedConnection);
}

void TFFmpegVideoPlayer::AudioEndSync() {
    Trace(QStringLiteral("Bass Audio File Ended!!!!!"));
    QueueStateChange(TVideoState::vsEnded);
}

void TFFmpegVideoPlayer::setTransparent(bool on) {
    FisTransparent = on;
    if (on) FZnDDriver.store(TZnDDriver::pdSoftware);
}

void TFFmpegVideoPlayer::SetZnDDriver(TZnDDriver value) {
    FZnDDriver.store(FisTransparent ? TZnDDriver::pdSoftware : value);
}

// ---------------------------------------------------------------- PlayFile and opening

void TFFmpegVideoPlayer::PlayFile(const QString& AFileName) {
    Trace(QStringLiteral("FF: %1 curState :%2 curPlayFile %3 play: %4")
              .arg(FzndName)
              .arg(FState.load())
              .arg(NameOnly(FFileName), NameOnly(AFileName)));
    if (AFileName.isEmpty() || !FileExistsCI(AFileName)) return;

    switch (GetState()) {
        case TVideoState::vsOpening:
            if (AFileName.compare(FFileName, Qt::CaseInsensitive) != 0) setBufferedPlayFile(AFileName);
            Trace(QStringLiteral("FF: !!! Play Attempt While in OPening!"));
            return;
        case TVideoState::vsPlaying:
            if (AFileName.compare(FFileName, Qt::CaseInsensitive) == 0) return;
            Trace(QStringLiteral("FF:  !!!CALLING STOP"));
            Stop(false);
            break;
        case TVideoState::vsPaused:
            Stop(false);
            break;
        default:
            break;
    }

    UnLoadMedia();
    FFileName = AFileName;
    if (OpenInput()) {
        setBufferedPlayFile(QString());
        Play();
    }
}

bool TFFmpegVideoPlayer::OpenInput() {
    SetState(TVideoState::vsOpening);
    const QByteArray name = ResolvePath(FFileName).toLocal8Bit();
    if (avformat_open_input(&FFormatCtx, name.constData(), nullptr, &FFormatOptions) < 0) {
        FFormatCtx = nullptr;
        return false;
    }
    if (avformat_find_stream_info(FFormatCtx, nullptr) < 0) {
        ReleaseInput();
        return false;
    }
    for (unsigned i = 0; i < FFormatCtx->nb_streams; ++i) {
        AVStream* st = FFormatCtx->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO && FAudioStreamIndex < 0) {
            FAudioStreamIndex = static_cast<int>(i);
            FAudioStreamCodec = st;
            FAudioTimeBase = st->time_base;
        } else if (type == AVMEDIA_TYPE_VIDEO && FVideoStreamIndex < 0 && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            FVideoStreamIndex = static_cast<int>(i);
            FVideoStream = st;
            FVideoTimeBase = st->time_base;
        }
    }
    const auto openDecoder = [](AVStream* st, AVDictionary** options) -> AVCodecContext* {
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (!ctx) return nullptr;
        if (avcodec_parameters_to_context(ctx, st->codecpar) < 0 || avcodec_open2(ctx, codec, options) < 0) {
            avcodec_free_context(&ctx);
            return nullptr;
        }
        ctx->pkt_timebase = st->time_base;
        return ctx;
    };
    if (FAudioStreamCodec) {
        FCodecCtxAudio = openDecoder(FAudioStreamCodec, &FAudioCodecOptions);
        if (!FCodecCtxAudio) {
            ReleaseInput();
            return false;
        }
        FHasAudio.store(true);
    }
    if (FVideoStream) {
        FCodecCtxVideo = openDecoder(FVideoStream, &FVideoCodecOptions);
        if (!FCodecCtxVideo) {
            ReleaseInput();
            return false;
        }
        FWidth = FCodecCtxVideo->width;
        FHeight = FCodecCtxVideo->height;
        FDecodedFrameCount.store(0);
        FHasVideo.store(true);
    }
    FDurationSecs = FFormatCtx->duration > 0 ? static_cast<double>(FFormatCtx->duration) / AV_TIME_BASE : 0.0;
    FMediaLoaded = true;
    SetState(TVideoState::vsPlaying);
    Trace(QStringLiteral("FF: %1 Open Input %2").arg(FzndName, FFileName));
    return true;
}

// Frees what an open created: decoders, scaler, resampler, the input and the stream choice.
void TFFmpegVideoPlayer::ReleaseInput() {
    if (FCodecCtxAudio) avcodec_flush_buffers(FCodecCtxAudio);
    if (FCodecCtxVideo) avcodec_flush_buffers(FCodecCtxVideo);
    sws_freeContext(FSws);
    FSws = nullptr;
    avcodec_free_context(&FCodecCtxAudio);
    avcodec_free_context(&FCodecCtxVideo);
    if (FFormatCtx) avformat_close_input(&FFormatCtx);
    FFormatCtx = nullptr;
    FAudioStreamCodec = nullptr;
    FVideoStream = nullptr;
    FAudioStreamIndex = -1;
    FVideoStreamIndex = -1;
    FHasVideo.store(false);
    FHasAudio.store(false);
}

// ---------------------------------------------------------------- Play

void TFFmpegVideoPlayer::Play() {
    if (!FMediaLoaded) return;
    bool silent = false;  // a video with a sound track but no audio output: play the picture
    if (FHasAudio.load()) {
        if (!FCodecCtxAudio) return;
        FAudioChannels = FCodecCtxAudio->ch_layout.nb_channels;
        FAudioSampleRate = FCodecCtxAudio->sample_rate;
        FSampleBytes = av_get_bytes_per_sample(FCodecCtxAudio->sample_fmt);
        FOutChannels = std::clamp(FAudioChannels, 1, 8);
        // The clock needs the byte rate of the data actually pushed: 48000 Hz, 16-bit, the
        // stream's own channels; the device's layout and the decoder's format play no part.
        FBytesPerSecond = PushStream::kRate_hz * FOutChannels * PushStream::kBytesPerSample;
        {
            std::lock_guard lock(FAudioLock);
            FBytesBuffered = 0;
            FAudioWriteEnd = 0.0;
        }
        if (FCodecCtxAudio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || FAudioChannels < 1) {
            const int channels = std::max(1, FAudioChannels);
            av_channel_layout_uninit(&FCodecCtxAudio->ch_layout);
            av_channel_layout_default(&FCodecCtxAudio->ch_layout, channels);
        }
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, FOutChannels);
        swr_free(&FSwr);
        if (swr_alloc_set_opts2(&FSwr, &outLayout, AV_SAMPLE_FMT_S16, PushStream::kRate_hz, &FCodecCtxAudio->ch_layout,
                                FCodecCtxAudio->sample_fmt, FCodecCtxAudio->sample_rate, 0, nullptr) < 0 ||
            swr_init(FSwr) < 0) {
            av_channel_layout_uninit(&outLayout);
            swr_free(&FSwr);
            return;
        }
        av_channel_layout_uninit(&outLayout);
        FOutBufferSize = kOutBufferSize;
        FOutBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(FOutBufferSize));
        {
            std::lock_guard lock(FAudioLock);
            std::shared_ptr<AudioEngine> engine = FEnv.audio_engine ? FEnv.audio_engine() : DefaultAudioEngine();
            FAudioStreamBass = PushStream::Create(std::move(engine), FOutChannels);
            if (!FAudioStreamBass) {
                if (!FHasVideo.load()) return;
                silent = true;
            } else {
                if (!FHasVideo.load())
                    FAudioStreamBass->SetEndCallback([this] { AudioEndSync(); });
                else
                    FAudioStreamBass->ClearEndCallback();
                // A new stream starts at the player's volume, so a mute or level set for the
                // previous file still holds.
                FAudioStreamBass->SetVolume(FMute ? 0.0f : FVolume);
                FAudioStreamBass->Play();
            }
        }
        if (silent) Trace(QStringLiteral("FF: %1 no audio output, playing without sound").arg(FzndName));
    }
    if (FHasVideo.load()) {
        Ffps = StreamFps(FVideoStream->avg_frame_rate, FVideoStream->r_frame_rate);
        FFrameDuration = 1.0 / Ffps;
        sws_freeContext(FSws);
        FSws = nullptr;
        if (FWidth > 0 && FHeight > 0 && FCodecCtxVideo->pix_fmt != AV_PIX_FMT_NONE)
            FSws = sws_getContext(FWidth, FHeight, FCodecCtxVideo->pix_fmt, FWidth, FHeight, AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    }
    FCLockPaused.store(false);
    FClockOffset.store(FTime->NowSeconds());
    FAudioStarted.store(false);
    FDecodeEOF.store(false);
    FDroppedFrames.store(0);
    FreePool();
    AllocPool();
    FDecodeThread = std::make_unique<TDecodeThread>(this);
    FRenderThread = std::make_unique<TVideoRenderThread>(this, FFrameDuration);
    FDecodeThread->Start();
    FRenderThread->Start();
}

void TFFmpegVideoPlayer::FreePool() {
    for (AVFrame*& f : FramePool) av_frame_free(&f);
}

void TFFmpegVideoPlayer::AllocPool() {
    for (AVFrame*& f : FramePool) f = av_frame_alloc();
}

// ---------------------------------------------------------------- pause, resume, stop

void TFFmpegVideoPlayer::Pause() {
    if (FIsPaused.load()) return;
    FIsPaused.store(true);
    FPauseStartTime = FTime->NowSeconds();
    FCLockPaused.store(true);
    if (FHasAudio.load()) {
        std::lock_guard lock(FAudioLock);
        if (FAudioStreamBass) FAudioStreamBass->Pause();
    }
    SetState(TVideoState::vsPaused);
}

void TFFmpegVideoPlayer::Resume() {
    if (!FIsPaused.load()) return;
    const double now = FTime->NowSeconds();
    FClockOffset.store(FClockOffset.load() + (now - FPauseStartTime));
    if (FHasAudio.load()) {
        std::lock_guard lock(FAudioLock);
        if (FAudioStreamBass) {
            const double heard = AudioClockSeconds();
            if (heard >= 0) FClockOffset.store(now - heard);
            FAudioStreamBass->Resume();
        }
    }
    FCLockPaused.store(false);
    FIsPaused.store(false);
    FVideoQueue.Wake();
    SetState(TVideoState::vsPlaying);
}

void TFFmpegVideoPlayer::Stop(bool fireevent) {
    const TVideoState s = GetState();
    if (s == TVideoState::vsReady || s == TVideoState::vsStopped || s == TVideoState::vsError) return;
    FStopping.store(true);
    FVideoQueue.Wake();
    FTime->WakeWaiters();
    UnLoadMedia();
    FStopping.store(false);
    if (fireevent) {
        SetState(TVideoState::vsStopped);
    } else {
        FState.store(static_cast<int>(TVideoState::vsStopped));
    }
}

bool TFFmpegVideoPlayer::StopThread(std::unique_ptr<WorkerThread>& thread, const char* name, int wait_ms) {
    if (!thread) return true;
    thread->RequestInterruption();
    bool ok = true;
    if (!thread->WaitFor(wait_ms)) {
        Trace(QStringLiteral("FF:  ERROR!!!  %1 failed to stop within timeout.").arg(QLatin1String(name)));
        ok = false;
    }
    thread.reset();  // waits for the thread to finish
    return ok;
}

void TFFmpegVideoPlayer::UnLoadMedia() {
    if (!FMediaLoaded) return;  // a failed open has already released what it made
    FGeneration.fetch_add(1);
    try {
        StopThread(FDecodeThread, "DecodeThread", 3000);
        StopThread(FRenderThread, "RenderThread", 3000);
        ReleaseInput();
        FVideoQueue.Clear();
        {
            std::lock_guard lock(FAudioLock);
            FAudioStreamBass.reset();
            FBytesBuffered = 0;
            FAudioWriteEnd = 0.0;
        }
        swr_free(&FSwr);
        FOutBuffer.reset();
        FOutBufferSize = 0;
        FIsPaused.store(false);
        FCLockPaused.store(false);
        LastPTS.store(0);
        FDecodedFrameCount.store(0);
        FMediaLoaded = false;
        Trace(QStringLiteral("FF: %1 Unload Media %2").arg(FzndName, FFileName));
    } catch (...) {
        Trace(QStringLiteral("FF: %1 ***** ERROR IN Unload Media %2").arg(FzndName, FFileName));
    }
    FFileName.clear();
}

// ---------------------------------------------------------------- position, seeking

int64_t TFFmpegVideoPlayer::DurationMS() const {
    if (!FFormatCtx || FFormatCtx->duration <= 0) return 0;
    return FFormatCtx->duration / 1000;
}

int64_t TFFmpegVideoPlayer::PositionMS() const {
    if (FHasVideo.load()) {
        if (Ffps <= 0) return 0;
        return std::llround(FDecodedFrameCount.load() / Ffps * 1000.0);
    }
    const int64_t pts = LastPTS.load();
    const AVRational tb{LastTimeBaseNum.load(), LastTimeBaseDen.load()};
    if (pts == 0 || pts == AV_NOPTS_VALUE || tb.num <= 0 || tb.den <= 0) return 0;
    return av_rescale_q(pts, tb, AVRational{1, 1000});
}

void TFFmpegVideoPlayer::SeekPositionMS(int64_t mPos) {
    if (!FFormatCtx || (!FHasAudio.load() && !FHasVideo.load())) return;
    {
        std::lock_guard demux(FDemuxLock);
        AVStream* ref = FHasAudio.load() ? FAudioStreamCodec : FVideoStream;
        const int64_t target = av_rescale_q(std::max<int64_t>(0, mPos), AVRational{1, 1000}, ref->time_base);
        if (av_seek_frame(FFormatCtx, ref->index, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            if (FCodecCtxAudio) avcodec_flush_buffers(FCodecCtxAudio);
            if (FCodecCtxVideo) avcodec_flush_buffers(FCodecCtxVideo);
            LastPTS.store(0);
        }
        // Pictures of the old position would otherwise be shown first and pull the clock
        // back to where the seek came from.
        FVideoQueue.Clear();
    }
    if (FHasVideo.load()) {
        const int count = static_cast<int>(std::llround(mPos / 1000.0 * Ffps));
        FDecodedFrameCount.store(count);
        FClockOffset.store(FTime->NowSeconds() - count * FFrameDuration);
        if (FIsPaused.load()) FPauseStartTime = FTime->NowSeconds();
        else FCLockPaused.store(false);
    }
}

// ---------------------------------------------------------------- volume

void TFFmpegVideoPlayer::SetAudioVolume(int fVol) { SetVolume(static_cast<float>(fVol) / 100.0f); }

float TFFmpegVideoPlayer::Volume() const {
    std::lock_guard lock(FAudioLock);
    return FVolume;
}

void TFFmpegVideoPlayer::SetVolume(float value) {
    if (!FHasAudio.load()) return;
    std::lock_guard lock(FAudioLock);
    FVolume = std::clamp(value, 0.0f, 1.0f);
    if (FAudioStreamBass) FAudioStreamBass->SetVolume(FVolume);
}

bool TFFmpegVideoPlayer::Mute() const {
    std::lock_guard lock(FAudioLock);
    return FMute;
}

void TFFmpegVideoPlayer::SetMute(bool value) {
    std::lock_guard lock(FAudioLock);
    if (FMute == value) return;
    FMute = value;
    if (value) {
        FLastVolume = FVolume;
        SetVolume(0.0f);
    } else {
        SetVolume(FLastVolume);
    }
}

// ---------------------------------------------------------------- clocks

double TFFmpegVideoPlayer::MasterClock() const {
    if (FCLockPaused.load()) return FPauseStartTime - FClockOffset.load();
    return FTime->NowSeconds() - FClockOffset.load();
}

double TFFmpegVideoPlayer::AudioClockSeconds() const {
    std::lock_guard lock(FAudioLock);
    if (!FAudioStreamBass || !FAudioStarted.load() || FBytesPerSecond <= 0) return -1.0;
    const int64_t buffered = std::max<int64_t>(0, FAudioStreamBass->BufferedBytes());
    return FAudioWriteEnd - static_cast<double>(buffered) / FBytesPerSecond;
}

void TFFmpegVideoPlayer::FollowAudioClock() {
    double heard;
    {
        std::lock_guard lock(FAudioLock);
        if (!FAudioStreamBass || !FAudioStarted.load() || FBytesPerSecond <= 0) return;
        const int64_t buffered = FAudioStreamBass->BufferedBytes();
        if (buffered <= 0) return;  // sound ran out: the clock runs on by itself
        heard = FAudioWriteEnd - static_cast<double>(buffered) / FBytesPerSecond;
    }
    if (FCLockPaused.load()) return;
    // The heard position moves in device periods and with the device's own timing; follow
    // it closely (a device clock some percent off the system's is still followed within
    // milliseconds), but jump when far off (start of the sound, after a seek or an underrun).
    const double err = MasterClock() - heard;
    const double offset = FClockOffset.load();
    FClockOffset.store(std::fabs(err) > 0.1 ? offset + err : offset + err * 0.3);
}

// ---------------------------------------------------------------- audio hand-over

void TFFmpegVideoPlayer::PushAudio(const uint8_t* data, int bytes, double end_secs) {
    std::lock_guard lock(FAudioLock);
    if (!FAudioStreamBass) return;
    FAudioStreamBass->Push(data, static_cast<size_t>(bytes));
    FBytesBuffered += bytes;
    FAudioWriteEnd = end_secs;
}

void TFFmpegVideoPlayer::DecodeAudioPacket(const AVPacket* packet) {
    AVCodecContext* ctx = FCodecCtxAudio;
    if (!ctx || !FSwr || !FOutBuffer) return;
    int r = avcodec_send_packet(ctx, packet);
    if (r < 0 && r != AVERROR_EOF) return;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return;
    const int bytesPerFrame = FOutChannels * PushStream::kBytesPerSample;
    const int capacity = FOutBufferSize / bytesPerFrame;  // output frames the buffer holds
    while (avcodec_receive_frame(ctx, frame) >= 0) {
        LastPTS.store(frame->best_effort_timestamp);
        LastTimeBaseNum.store(FAudioTimeBase.num);
        LastTimeBaseDen.store(FAudioTimeBase.den);
        double t = frame->best_effort_timestamp != AV_NOPTS_VALUE
                       ? static_cast<double>(frame->best_effort_timestamp) * av_q2d(FAudioTimeBase)
                       : -1.0;
        // Convert in pieces the buffer can hold: a long frame, many channels or a low input
        // rate can give more output than one buffer.
        uint8_t* out = FOutBuffer.get();
        const uint8_t** in = const_cast<const uint8_t**>(frame->extended_data);
        int inSamples = frame->nb_samples;
        for (;;) {
            const int got = swr_convert(FSwr, &out, capacity, in, inSamples);
            in = nullptr;
            inSamples = 0;
            if (got < 1) break;
            double end;
            {
                std::lock_guard lock(FAudioLock);
                end = (t >= 0 ? t : FAudioWriteEnd) + static_cast<double>(got) / PushStream::kRate_hz;
            }
            t = end;
            PushAudio(out, got * bytesPerFrame, end);
            if (!FAudioStarted.exchange(true) && !FHasVideo.load()) QueueStateChange(TVideoState::vsPlaying);
            if (got < capacity) break;
        }
    }
    av_frame_free(&frame);
}

bool TFFmpegVideoPlayer::StreamBuffered(int64_t& bytes) {
    std::lock_guard lock(FAudioLock);
    if (!FAudioStreamBass) return false;
    bytes = FAudioStreamBass->BufferedBytes();
    return bytes >= 0;
}

void TFFmpegVideoPlayer::EndAudioStream() {
    // Whatever the resampler still holds, then the end mark.
    if (FSwr && FOutBuffer) {
        uint8_t* out = FOutBuffer.get();
        const int bytesPerFrame = FOutChannels * PushStream::kBytesPerSample;
        const int got = swr_convert(FSwr, &out, FOutBufferSize / bytesPerFrame, nullptr, 0);
        if (got > 0) {
            double end;
            {
                std::lock_guard lock(FAudioLock);
                end = FAudioWriteEnd + static_cast<double>(got) / PushStream::kRate_hz;
            }
            PushAudio(out, got * bytesPerFrame, end);
        }
    }
    std::lock_guard lock(FAudioLock);
    if (FAudioStreamBass) FAudioStreamBass->PushEnd();
}

}  // namespace zindo
