#include "media/ffmpeg_video_player.h"

#include <utility>

#include "common/debug_trace.h"
#include "common/ini.h"
#include "common/paths.h"
#include "media/decode_thread.h"
#include "media/frame_timing.h"
#include "media/render_thread.h"
#include "sound/sound_system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <cmath>
#include <cstdio>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

namespace zindo::media {

namespace {

QString NameOnly(const QString& path) { return QFileInfo(QString(path).replace('\\', '/')).fileName(); }

// Option keys and values travel to FFmpeg as local 8-bit text.
void AddOption(AVDictionary** dict, const QString& key, const QString& value) {
    av_dict_set(dict, key.toLocal8Bit().constData(), value.toLocal8Bit().constData(), 0);
}

constexpr int kDestroyWait_ms = 1000;  // per worker (and open) still running at destruction

}  // namespace

TFFmpegVideoPlayer::TFFmpegVideoPlayer(PlayerEnvironment env, QObject* parent)
    : QObject(parent),
      FEnv(std::move(env)),
      FTime(FEnv.time ? FEnv.time : &SystemMediaTime()),
      FShared(*FTime) {
    ReadOptions();
    av_dict_set(&FOptions.format, "ignore_loop", "1", 0);
    Trace(QStringLiteral("FF:  FFMPEG Video Player Created"));
    DumpOptions("FF:  FFMPEG VIDEO OPTIONS SET ZNDSCREEN ", FOptions.video);
    DumpOptions("FF:  FFMPEG AUDIO OPTIONS SET ZNDSCREEN ", FOptions.audio);
}

TFFmpegVideoPlayer::~TFFmpegVideoPlayer() {
    AbandonOpen(kDestroyWait_ms);
    Stop(false);
    Trace(QStringLiteral("FF: %1 **DESTROY FFMPEG PLAYER   CurState :%2 curPlayFile %3")
              .arg(FzndName)
              .arg(FState.load())
              .arg(FFileName));
    // Threads still present (a Stop that had nothing to do): ask them to end and wait.
    FShared.stopping.store(true);
    FShared.queue.Wake();
    FTime->WakeWaiters();
    for (auto* thread : {&FDecodeThread, &FRenderThread}) {
        if (!*thread) continue;
        (*thread)->RequestInterruption();
        if (!(*thread)->WaitFor(kDestroyWait_ms))
            // A thread is never killed: it may hold the demux or audio lock. It sees the
            // stopping flag within milliseconds, so waiting on is bounded in practice.
            DebuggerOutput(QStringLiteral("Warning: Thread failed to close within timeout!"));
        thread->reset();  // joins
    }
    if (FMediaLoaded) UnLoadMedia();
    FShared.stopping.store(false);
    FreePool();
}

// ---------------------------------------------------------------- options and traces

void TFFmpegVideoPlayer::ReadOptions() {
    const QString folder = FEnv.settings_folder.isEmpty() ? common::ExePath() : common::WithTrailingSlash(FEnv.settings_folder);
    const QString path = common::ResolvePath(folder + QStringLiteral("ZindoPlayer.ini"));
    if (!QFileInfo::exists(path)) return;
    common::IniFile ini(path);
    const struct {
        const char* section;
        AVDictionary** dict;
    } sections[] = {{"FFMPEGVideo", &FOptions.video}, {"FFMPEGAudio", &FOptions.audio}};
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
        common::DebugTrace(text);
}

void TFFmpegVideoPlayer::DebuggerOutput(const QString& text) const {
    if (FEnv.trace) {
        FEnv.trace(text);
    } else if (common::DebugTraceEnabled()) {
        const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
}

void TFFmpegVideoPlayer::SetFormatOption(const QString& Key, const QString& Value) { AddOption(&FOptions.format, Key, Value); }
void TFFmpegVideoPlayer::SetAudioCodecOption(const QString& Key, const QString& Value) {
    AddOption(&FOptions.audio, Key, Value);
}
void TFFmpegVideoPlayer::SetVideoCodecOption(const QString& Key, const QString& Value) {
    AddOption(&FOptions.video, Key, Value);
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
    PostStateMessages(next);
    Trace(QStringLiteral("FF: %1  SET STATE %2 old state: %3").arg(FzndName).arg(next).arg(old));
}

void TFFmpegVideoPlayer::PostStateMessages(int state) {
    QObject* form = FzndForm.load();
    PostPlayerMessage(form, WM_PLAYER_STATE, 0, state);
    if (state == static_cast<int>(TVideoState::vsPlaying) && !BufferedPlayFile().isEmpty())
        PostPlayerMessage(form, WM_PLAYER_STATE, 0, kPlayerPlayBuffered);
}

void TFFmpegVideoPlayer::ReportState(TVideoState state) {
    const int next = static_cast<int>(state);
    const int old = FState.exchange(next);
    if (old == next) return;
    if (state == TVideoState::vsEnded)
        Trace(QStringLiteral("FF: %1 Video Ended frames %2 dropped %3")
                  .arg(FzndName)
                  .arg(FShared.decoded_frames.load())
                  .arg(FShared.dropped_frames.load()));
    SendMail({Mail::Kind::PostState, next, FGeneration.load()});
    Trace(QStringLiteral("FF: %1  SET STATE %2 old state: %3").arg(FzndName).arg(next).arg(old));
}

void TFFmpegVideoPlayer::QueueStateChange(TVideoState state) {
    // Tagged with the file it belongs to: a change queued for a file that has been unloaded
    // since must not reach the next file.
    SendMail({Mail::Kind::ChangeState, static_cast<int>(state), FGeneration.load()});
}

void TFFmpegVideoPlayer::PostFrame(const FramePostInfo& info, video::PVideoFrame frame) {
    if (!FzndForm.load() || FShared.stopping.load()) return;
    if (FPostObserver) FPostObserver(info);
    SendMail({Mail::Kind::Frame, reinterpret_cast<intptr_t>(frame), FGeneration.load()});
}

void TFFmpegVideoPlayer::SendMail(Mail mail) {
    bool wake = false;
    {
        std::lock_guard lock(FMailLock);
        FMail.push_back(mail);
        wake = !FMailWakePending;
        FMailWakePending = true;
    }
    if (wake) QMetaObject::invokeMethod(this, "DeliverMail", Qt::QueuedConnection);
}

void TFFmpegVideoPlayer::DeliverMail() {
    std::vector<Mail> mail;
    {
        std::lock_guard lock(FMailLock);
        mail.swap(FMail);
        FMailWakePending = false;
    }
    for (const Mail& m : mail) {
        if (m.kind == Mail::Kind::OpenDone) {
            OpenFinished(static_cast<int>(m.value));
            continue;
        }
        if (m.generation != FGeneration.load()) continue;  // belongs to a file unloaded since
        switch (m.kind) {
            case Mail::Kind::PostState: PostStateMessages(static_cast<int>(m.value)); break;
            case Mail::Kind::ChangeState: SetState(static_cast<TVideoState>(m.value)); break;
            case Mail::Kind::Frame:
                if (!FShared.stopping.load())
                    PostPlayerMessage(FzndForm.load(), WM_VIDEO_FRAME, static_cast<uintptr_t>(m.value), 0);
                break;
            case Mail::Kind::OpenDone: break;
        }
    }
}

void TFFmpegVideoPlayer::AudioEndSync() {
    Trace(QStringLiteral("Bass Audio File Ended!!!!!"));
    QueueStateChange(TVideoState::vsEnded);
}

void TFFmpegVideoPlayer::setTransparent(bool on) {
    FisTransparent = on;
    if (on) FShared.driver.store(video::TZnDDriver::pdSoftware);
}

void TFFmpegVideoPlayer::SetZnDDriver(video::TZnDDriver value) {
    FShared.driver.store(FisTransparent ? video::TZnDDriver::pdSoftware : value);
}

void TFFmpegVideoPlayer::SetSoftwareFrameSize(int width_px, int height_px) {
    constexpr int kMaxSide_px = 16384;
    const bool usable = width_px > 0 && height_px > 0 && width_px <= kMaxSide_px && height_px <= kMaxSide_px;
    FShared.sw_width_px.store(usable ? width_px : 0);
    FShared.sw_height_px.store(usable ? height_px : 0);
}

// ---------------------------------------------------------------- PlayFile and opening

void TFFmpegVideoPlayer::PlayFile(const QString& AFileName) {
    Trace(QStringLiteral("FF: %1 curState :%2 curPlayFile %3 play: %4")
              .arg(FzndName)
              .arg(FState.load())
              .arg(NameOnly(FFileName), NameOnly(AFileName)));
    if (AFileName.isEmpty() || !common::FileExistsCI(AFileName)) return;

    const bool sameFile = AFileName.compare(FFileName, Qt::CaseInsensitive) == 0;
    if (sameFile && GetState() == TVideoState::vsEnded && ReplayFromStart()) return;
    switch (GetState()) {
        case TVideoState::vsOpening:
            // While an open is under way the newest file wins; after a failed open the file
            // waits until the player is stopped.
            if (FOpenPending && sameFile) return;
            if (FOpenPending) {
                AbandonOpen(0);
                break;
            }
            if (!sameFile) setBufferedPlayFile(AFileName);
            Trace(QStringLiteral("FF: !!! Play Attempt While in OPening!"));
            return;
        case TVideoState::vsPlaying:
            if (sameFile) return;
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
    StartOpen();
}

int TFFmpegVideoPlayer::BeginOpen() {
    SetState(TVideoState::vsOpening);
    FShared.first_frame_due_s.store(-1.0);
    FOpenPending = true;
    FPendingSeek_ms = -1;
    FPendingVolume = -1.0f;
    FPauseAfterOpen = false;
    return ++FOpenToken;
}

// The file that has just ended plays again: its input and decoders are kept and rewound, so
// the next pass starts without a new open (no black frame, no wait). Every step of an open
// still runs: the opening state, then through the event loop the playing state and Play.
bool TFFmpegVideoPlayer::ReplayFromStart() {
    if (!FMediaLoaded || !FInput) return false;
    FGeneration.fetch_add(1);  // mail of the ended pass is dropped
    // The threads of the ended pass have finished or finish now; they are joined first.
    FShared.stopping.store(true);
    FShared.queue.Wake();
    FTime->WakeWaiters();
    StopThread(FDecodeThread, "DecodeThread", 3000);
    StopThread(FRenderThread, "RenderThread", 3000);
    FShared.stopping.store(false);
    FShared.queue.Clear();
    // A pass that ended while its last picture still showed hands on when that picture's
    // time is up; the next pass's sound follows in the same stream.
    const double due_s = FShared.pass_end_s.exchange(-1.0);
    FContinueSound = due_s >= 0 && FShared.audio.ContinueForNextPass();
    if (!FContinueSound) FShared.audio.Release();
    FShared.paused.store(false);
    FShared.stamp.Clear();
    FShared.decoded_frames.store(0);
    // The start read ahead while the last pictures showed is where the input stands now.
    const bool readAhead = FInput->read_ahead.Ready();
    if (!readAhead && !RewindMediaInput(*FInput)) {  // PlayFile opens anew
        FShared.audio.Release();
        FContinueSound = false;
        return false;
    }
    FReplayInput = std::move(FInput);
    FMediaLoaded = false;
    Trace(QStringLiteral("FF: %1 Replay from start %2%3")
              .arg(FzndName, NameOnly(FFileName), readAhead ? QStringLiteral(" (start read ahead)") : QString()));
    const int token = BeginOpen();
    FShared.first_frame_due_s.store(due_s);
    SendMail({Mail::Kind::OpenDone, token, 0});
    return true;
}

void TFFmpegVideoPlayer::StartOpen() {
    const int token = BeginOpen();
    const QString path = common::ResolvePath(FFileName);
    // Only a regular file is opened: a pipe or a device named like a media file would block
    // the open until some other program writes to it.
    if (!QFileInfo(path).isFile()) {
        Trace(QStringLiteral("FF: %1 Not a regular file %2").arg(FzndName, FFileName));
        SendMail({Mail::Kind::OpenDone, token, 0});  // ends as an unreadable file, through the event loop
        return;
    }
    ++FOpenCount;
    FOpenJob = InputOpenJob::Start(path.toLocal8Bit(), FOptions.Copy(), *FTime, FTime->NowSeconds() + FEnv.open_deadline_s,
                                   [this, token] { SendMail({Mail::Kind::OpenDone, token, 0}); });
}

void TFFmpegVideoPlayer::OpenFinished(int token) {
    if (token != FOpenToken || !FOpenPending) return;  // given up meanwhile
    FOpenPending = false;
    std::unique_ptr<OpenedInput> input = std::move(FReplayInput);
    if (std::shared_ptr<InputOpenJob> job = std::move(FOpenJob)) {
        input = job->TakeResult();
        FOptions = job->TakeOptions();  // FFmpeg took out the entries it used
        if (job->TimedOut()) Trace(QStringLiteral("FF: %1 Open timed out %2").arg(FzndName, FFileName));
    }
    if (!input) {
        OpenFailed();
        return;
    }
    AdoptInput(std::move(input));
    setBufferedPlayFile(QString());
    Play();
    ApplyRequestsMadeWhileOpening();
}

void TFFmpegVideoPlayer::OpenFailed() {
    // The state stays vsOpening: later files wait in BufferedPlayFile until a stop. The
    // owner hears of the failure at once, before any other event can play a file.
    Trace(QStringLiteral("FF: %1 Open failed %2").arg(FzndName, FFileName));
    if (QObject* form = FzndForm.load()) {
        PlayerMessageEvent failed(WM_PLAYER_OPEN_FAILED, 0, 0);
        QCoreApplication::sendEvent(form, &failed);
    }
}

void TFFmpegVideoPlayer::AdoptInput(std::unique_ptr<OpenedInput> input) {
    FInput = std::move(input);
    // While the file plays, a read that waits for data gives up when the player stops.
    FInput->gate.deadline_s.store(std::numeric_limits<double>::infinity());
    FInput->gate.stop.store(&FShared.stopping);
    if (FInput->video) {
        FWidth = FInput->video->width;
        FHeight = FInput->video->height;
        FShared.decoded_frames.store(0);
    }
    FDuration_s = FInput->DurationSeconds();
    FMediaLoaded = true;
    SetState(TVideoState::vsPlaying);  // the screen hears vsPlaying as soon as the file is open
    Trace(QStringLiteral("FF: %1 Open Input %2").arg(FzndName, FFileName));
}

void TFFmpegVideoPlayer::AbandonOpen(int wait_ms) {
    ++FOpenToken;
    FOpenPending = false;
    FReplayInput.reset();
    std::erase_if(FAbandonedJobs, [](const auto& job) { return job->WaitFor(0); });
    if (FOpenJob) {
        FOpenJob->Abandon();
        FAbandonedJobs.push_back(std::move(FOpenJob));
    }
    for (const auto& job : FAbandonedJobs)
        if (wait_ms > 0 && !job->WaitFor(wait_ms))
            DebuggerOutput(QStringLiteral("Warning: Thread failed to close within timeout!"));
}

void TFFmpegVideoPlayer::ApplyRequestsMadeWhileOpening() {
    if (FPendingSeek_ms >= 0) SeekPositionMS(FPendingSeek_ms);
    if (FPendingVolume >= 0) SetVolume(FPendingVolume);
    if (FPauseAfterOpen) Pause();
    FPendingSeek_ms = -1;
    FPendingVolume = -1.0f;
    FPauseAfterOpen = false;
}

// ---------------------------------------------------------------- Play

bool TFFmpegVideoPlayer::PrepareAudio() {
    std::shared_ptr<sound::AudioEngine> engine = FEnv.audio_engine ? FEnv.audio_engine() : nullptr;
    std::function<void()> onEnd;
    if (!FInput->video) onEnd = [this] { AudioEndSync(); };
    switch (FShared.audio.Prepare(FInput->audio, FInput->audio_stream->time_base, std::move(engine), std::move(onEnd))) {
        case AudioTrack::Setup::Ready:
            return true;
        case AudioTrack::Setup::NoOutput:
            // A video with a sound track but no audio output: play the picture.
            if (!FInput->video) return false;
            Trace(QStringLiteral("FF: %1 no audio output, playing without sound").arg(FzndName));
            return true;
        case AudioTrack::Setup::Failed:
            break;
    }
    return false;
}

void TFFmpegVideoPlayer::Play() {
    if (!FMediaLoaded) return;
    // Without sound preparation nothing starts; the state stays vsPlaying. The next pass of a
    // loop goes on in the sound stream of the pass before.
    const bool continueSound = std::exchange(FContinueSound, false) && FShared.audio.HasStream();
    if (FInput->audio && !continueSound && !PrepareAudio()) return;
    FShared.pass_end_s.store(-1.0);
    if (FInput->video) {
        Ffps = StreamFps(FInput->video_stream->avg_frame_rate, FInput->video_stream->r_frame_rate);
        FFrameDuration_s = 1.0 / Ffps;
    }
    FShared.paused.store(false);
    FShared.clock.Start();
    FShared.decode_eof.store(false);
    FShared.dropped_frames.store(0);
    FreePool();
    AllocPool();
    const VideoTiming timing{FInput->video_stream ? FInput->video_stream->time_base : AVRational{0, 1}, FDuration_s,
                             FFrameDuration_s};
    PlaybackHost& host = *this;  // what the threads may call back
    FDecodeThread = std::make_unique<TDecodeThread>(FShared, host, *FInput, timing);
    if (FInput->video)
        FRenderThread = std::make_unique<TVideoRenderThread>(FShared, host, FInput->audio != nullptr, FFrameDuration_s);
    FDecodeThread->Start();
    if (FRenderThread) FRenderThread->Start();
}

void TFFmpegVideoPlayer::FreePool() {
    for (AVFrame*& f : FShared.pool) av_frame_free(&f);
}

void TFFmpegVideoPlayer::AllocPool() {
    for (AVFrame*& f : FShared.pool) f = av_frame_alloc();
}

// ---------------------------------------------------------------- pause, resume, stop

void TFFmpegVideoPlayer::Pause() {
    if (FOpenPending) {
        FPauseAfterOpen = true;
        return;
    }
    if (FShared.paused.load()) return;
    FShared.paused.store(true);
    FShared.clock.Pause();
    if (HasAudio()) FShared.audio.Pause();
    SetState(TVideoState::vsPaused);
}

void TFFmpegVideoPlayer::Resume() {
    if (FOpenPending) {
        FPauseAfterOpen = false;
        return;
    }
    if (!FShared.paused.load()) return;
    // With sound the clock takes up the sound heard.
    FShared.clock.Resume(HasAudio() ? FShared.audio.Resume() : -1.0);
    FShared.paused.store(false);
    FShared.queue.Wake();
    SetState(TVideoState::vsPlaying);
}

void TFFmpegVideoPlayer::Stop(bool fireevent) {
    const TVideoState s = GetState();
    if (s == TVideoState::vsReady || s == TVideoState::vsStopped || s == TVideoState::vsError) return;
    AbandonOpen(0);
    FShared.stopping.store(true);
    FShared.queue.Wake();
    FTime->WakeWaiters();
    UnLoadMedia();
    FShared.stopping.store(false);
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
        FInput.reset();
        FShared.queue.Clear();
        FShared.audio.Release();
        FContinueSound = false;
        FShared.pass_end_s.store(-1.0);
        FShared.paused.store(false);
        FShared.stamp.Clear();
        FShared.decoded_frames.store(0);
        FMediaLoaded = false;
        Trace(QStringLiteral("FF: %1 Unload Media %2").arg(FzndName, FFileName));
    } catch (...) {
        Trace(QStringLiteral("FF: %1 ***** ERROR IN Unload Media %2").arg(FzndName, FFileName));
    }
    FFileName.clear();
}

// ---------------------------------------------------------------- position, seeking, volume

int64_t TFFmpegVideoPlayer::DurationMS() const {
    if (!FInput || FInput->format->duration <= 0) return 0;
    return FInput->format->duration / 1000;
}

int64_t TFFmpegVideoPlayer::PositionMS() const {
    if (FOpenPending) return std::max<int64_t>(0, FPendingSeek_ms);  // where the file will start
    if (HasVideo()) {
        if (Ffps <= 0) return 0;
        return std::llround(FShared.decoded_frames.load() / Ffps * 1000.0);
    }
    return FShared.stamp.Ms();
}

void TFFmpegVideoPlayer::SeekPositionMS(int64_t mPos) {
    if (FOpenPending) {
        FPendingSeek_ms = mPos;  // carried out once the file is open
        return;
    }
    if (!FInput || (!HasAudio() && !HasVideo())) return;
    {
        std::lock_guard demux(FShared.demux_lock);
        FInput->read_ahead.Clear();  // the input moves away from it
        AVStream* ref = HasAudio() ? FInput->audio_stream : FInput->video_stream;
        const int64_t target = av_rescale_q(std::max<int64_t>(0, mPos), AVRational{1, 1000}, ref->time_base);
        if (av_seek_frame(FInput->format, ref->index, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            if (FInput->audio) avcodec_flush_buffers(FInput->audio);
            if (FInput->video) avcodec_flush_buffers(FInput->video);
            FShared.stamp.Clear();
        }
        // Pictures of the old position would otherwise be shown first and pull the clock
        // back to where the seek came from.
        FShared.queue.Clear();
    }
    if (HasVideo()) {
        const int count = static_cast<int>(std::llround(mPos / 1000.0 * Ffps));
        FShared.decoded_frames.store(count);
        FShared.clock.SetPosition(count * FFrameDuration_s);
    }
}

void TFFmpegVideoPlayer::SetAudioVolume(int fVol) { SetVolume(static_cast<float>(fVol) / 100.0f); }

void TFFmpegVideoPlayer::SetVolume(float value) {
    if (FOpenPending) {
        FPendingVolume = std::max(0.0f, value);  // for the file being opened, if it has sound
        return;
    }
    if (!HasAudio()) return;
    FShared.audio.SetVolume(value);
}

}  // namespace zindo::media
