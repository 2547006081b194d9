// TFFmpegVideoPlayer: plays one media file at a time for one screen window (video, audio,
// still and animated pictures) through FFmpeg, with a decode and a render thread per file.
// Public operations run on the thread that created the player (the screen's GUI thread).
// A file is opened on a thread of its own (media_input.h), so PlayFile returns at once;
// the play goes on when the open has finished. The worker threads reach the owner only
// through posted events (player_events.h). Owns the open input, the shared playback state
// (frame pool and queue, clock, sound) and its worker threads.
#pragma once

#include "media/media_input.h"
#include "media/media_time.h"
#include "media/playback_shared.h"
#include "media/player_events.h"
#include "media/video_frame_queue.h"
#include "video/video_frame.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zindo::sound {
class AudioEngine;
}

namespace zindo::media {

class WorkerThread;

// What a player needs from its surroundings; the defaults are the process's own.
struct PlayerEnvironment {
    // The audio engine push streams are made on (the driver's default device); without one,
    // or when it returns null, files play without sound.
    std::function<std::shared_ptr<sound::AudioEngine>()> audio_engine;
    MediaTime* time = nullptr;      // SystemMediaTime() when null
    QString settings_folder;        // folder of "ZindoPlayer.ini"; ExePath() when empty
    // Receives every trace line; DebugTrace (and the debugger output) when empty.
    std::function<void(const QString&)> trace;
    // An open (input, stream information, decoders) still unfinished after this long on the
    // time source is given up, and the file ends as one that cannot be opened.
    double open_deadline_s = 10.0;
};

class TFFmpegVideoPlayer : public QObject, private PlaybackHost {
    Q_OBJECT
public:
    static constexpr int kPoolSize = kFramePoolSize;
    static constexpr int kQueueDepth = kFrameQueueDepth;
    static constexpr int kOutBufferSize = AudioTrack::kOutBufferSize;

    explicit TFFmpegVideoPlayer(PlayerEnvironment env = {}, QObject* parent = nullptr);
    ~TFFmpegVideoPlayer() override;  // Destroy

    // ---- operations of the screen ----
    void PlayFile(const QString& AFileName);
    void Play();
    void Pause();
    void Resume();
    void Stop(bool fireevent);
    void UnLoadMedia();
    int64_t DurationMS() const;
    int64_t PositionMS() const;
    void SeekPositionMS(int64_t mPos);
    void SetAudioVolume(int fVol);
    void StartDestroying() {}

    void SetFormatOption(const QString& Key, const QString& Value);
    void SetAudioCodecOption(const QString& Key, const QString& Value);
    void SetVideoCodecOption(const QString& Key, const QString& Value);

    // ---- properties ----
    QObject* zndForm() const { return FzndForm.load(); }
    void setZndForm(QObject* window) { FzndForm.store(window); }
    QString ZnDName() const { return FzndName; }
    void setZnDName(const QString& name) { FzndName = name; }
    bool isTransparent() const { return FisTransparent; }
    void setTransparent(bool on);
    video::TZnDDriver ZnDDriver() const { return FShared.driver.load(); }
    void SetZnDDriver(video::TZnDDriver value);
    // Software pictures come scaled to width x height (the size they are painted at, before
    // a quarter turn); 0 x 0 gives the video's own size. Decoded pictures follow at once.
    void SetSoftwareFrameSize(int width_px, int height_px);
    // On: software pictures keep the decoder's format (when it has no alpha), for a window
    // that converts them as it paints. Off: BGRA as above.
    void SetSoftwarePaintConversion(bool on) { FShared.sw_paint_converts.store(on); }
    // Whether the file playing is likely to be played again when it ends; a hint that lets the
    // next pass start from its start read ahead (see ReplayFromStart).
    void SetReplayExpected(bool expected) { FShared.replay_expected.store(expected); }
    float Volume() const { return FShared.audio.Volume(); }
    void SetVolume(float value);
    bool Mute() const { return FShared.audio.Mute(); }
    void SetMute(bool value) { FShared.audio.SetMute(value); }
    bool Loop() const { return FLoop; }
    void setLoop(bool on) { FLoop = on; }
    TVideoState GetState() const { return static_cast<TVideoState>(FState.load()); }
    // A file is being opened: PlayFile has returned, the open has not finished yet.
    bool IsOpening() const { return FOpenPending; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool HasVideo() const { return FInput && FInput->video; }
    bool HasAudio() const { return FInput && FInput->audio; }
    QString BufferedPlayFile() const;
    void setBufferedPlayFile(const QString& file);
    QString FileName() const { return FFileName; }
    // Inputs opened since the player was made. Playing the file that has just ended again
    // (a looping item) rewinds the open input instead and does not count.
    int OpenCount() const { return FOpenCount; }
    double FPS() const { return Ffps; }

    // ---- for the screen's frame handler ----
    bool IsStopping() const { return FShared.stopping.load(); }
    TVideoFrameQueue& VideoQueue() { return FShared.queue; }

    // ---- clocks and measurements (any thread) ----
    double MasterClock() const { return FShared.clock.Now(); }
    // The position of the sound heard, in seconds of the file: the end of the audio written
    // to the stream less what is still buffered; negative when no audio is playing.
    double AudioClockSeconds() const { return FShared.audio.HeardSeconds(); }
    int DroppedFrames() const { return FShared.dropped_frames.load(); }
    int BytesPerSecond() const { return FShared.audio.BytesPerSecond(); }
    // Called on the render thread for every posted frame. Set before PlayFile.
    void SetFramePostObserver(std::function<void(const FramePostInfo&)> observer) { FPostObserver = std::move(observer); }

private:
    // opening (GUI thread)
    void StartOpen();
    int BeginOpen();  // the state and requests of a new open; its token
    bool ReplayFromStart();
    void OpenFinished(int token);
    void OpenFailed();
    void AdoptInput(std::unique_ptr<OpenedInput> input);
    void AbandonOpen(int wait_ms);
    void ApplyRequestsMadeWhileOpening();
    bool PrepareAudio();

    void SetState(TVideoState state);  // GUI thread
    void PostStateMessages(int state);  // GUI thread

    // PlaybackHost: what the worker threads report
    void ReportState(TVideoState state) override;          // render thread
    void QueueStateChange(TVideoState state) override;    // any thread: runs on the player's thread
    void PostFrame(const FramePostInfo& info, video::PVideoFrame frame) override;  // render thread
    void DebuggerOutput(const QString& text) const override;

    // Worker threads hand their news to the GUI thread through this mailbox: the data
    // crosses under FMailLock, and the wake-up (a queued call by name) carries none.
    struct Mail {
        enum class Kind { PostState, ChangeState, Frame, OpenDone } kind;
        intptr_t value;  // state, frame record or open token
        int generation;  // FGeneration when sent; older mail is dropped
    };
    void SendMail(Mail mail);  // any thread
    Q_INVOKABLE void DeliverMail();  // GUI thread

    void AudioEndSync();  // the audio engine's service thread
    void Trace(const QString& text) const;
    void ReadOptions();
    void DumpOptions(const char* heading, AVDictionary* dict) const;
    void FreePool();
    void AllocPool();
    bool StopThread(std::unique_ptr<WorkerThread>& thread, const char* name, int wait_ms);

    PlayerEnvironment FEnv;
    MediaTime* FTime;
    QString FzndName;
    OpenOptions FOptions;
    std::unique_ptr<OpenedInput> FInput;
    // The ended file's input, rewound, taken up by OpenFinished like a freshly opened one.
    std::unique_ptr<OpenedInput> FReplayInput;
    bool FContinueSound = false;  // the replay goes on in the sound stream of the pass before
    int FOpenCount = 0;
    std::unique_ptr<WorkerThread> FDecodeThread;
    std::unique_ptr<WorkerThread> FRenderThread;
    QString FFileName;
    int FWidth = 0;
    int FHeight = 0;
    double Ffps = 0.0;
    double FFrameDuration_s = 0.0;
    double FDuration_s = 0.0;
    std::atomic<int> FState{static_cast<int>(TVideoState::vsReady)};
    bool FMediaLoaded = false;
    bool FLoop = false;
    mutable std::mutex FBufferedLock;
    QString FBufferedPlayFile;
    std::atomic<QObject*> FzndForm{nullptr};
    bool FisTransparent = false;
    PlaybackShared FShared;

    // The open under way, and what the screen asked for meanwhile.
    std::shared_ptr<InputOpenJob> FOpenJob;
    std::vector<std::shared_ptr<InputOpenJob>> FAbandonedJobs;  // given up, perhaps still running
    bool FOpenPending = false;
    int FOpenToken = 0;  // raised by every open and abandon; a late result with an old token is dropped
    int64_t FPendingSeek_ms = -1;
    float FPendingVolume = -1.0f;
    bool FPauseAfterOpen = false;

    std::mutex FMailLock;
    std::vector<Mail> FMail;
    bool FMailWakePending = false;
    std::atomic<int> FGeneration{0};  // raised at every unload; stale mail is dropped
    std::function<void(const FramePostInfo&)> FPostObserver;
};

}  // namespace zindo::media
