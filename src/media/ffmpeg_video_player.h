// TFFmpegVideoPlayer: plays one media file at a time for one screen window (video, audio,
// still and animated pictures) through FFmpeg, with a decode and a render thread per file.
// Public operations run on the thread that created the player (the screen's GUI thread);
// the worker threads reach the owner only through posted events (player_events.h). Owns the
// open input, decoders, resampler, scaler, the audio push stream, the frame pool and queue.
#pragma once

#include "media/media_time.h"
#include "media/player_events.h"
#include "media/video_frame_queue.h"
#include "video/video_frame.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/rational.h>
}

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVDictionary;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace zindo {

class AudioEngine;
class PushStream;
class TDecodeThread;
class TVideoRenderThread;
class WorkerThread;

// What a player needs from its surroundings; the defaults are the process's own.
struct PlayerEnvironment {
    // The audio engine push streams are made on; DefaultAudioEngine() when empty.
    std::function<std::shared_ptr<AudioEngine>()> audio_engine;
    MediaTime* time = nullptr;      // SystemMediaTime() when null
    QString settings_folder;        // folder of "ZindoPlayer.ini"; ExePath() when empty
    // Receives every trace line; DebugTrace (and the debugger output) when empty.
    std::function<void(const QString&)> trace;
};

// Measurements of one posted frame, for benchmarks and tests (render thread).
struct FramePostInfo {
    int FrameCounter = 0;
    double PTS = 0.0;
    double target_s = 0.0;  // when the frame was due on the master clock
    double master_s = 0.0;  // master clock at the moment of posting
};

class TFFmpegVideoPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kPoolSize = 7;
    static constexpr int kQueueDepth = 6;
    static constexpr int kOutBufferSize = 384000;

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
    TZnDDriver ZnDDriver() const { return FZnDDriver.load(); }
    void SetZnDDriver(TZnDDriver value);
    float Volume() const;
    void SetVolume(float value);
    bool Mute() const;
    void SetMute(bool value);
    bool Loop() const { return FLoop; }
    void setLoop(bool on) { FLoop = on; }
    TVideoState GetState() const { return static_cast<TVideoState>(FState.load()); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool HasVideo() const { return FHasVideo.load(); }
    bool HasAudio() const { return FHasAudio.load(); }
    QString BufferedPlayFile() const;
    void setBufferedPlayFile(const QString& file);
    QString FileName() const { return FFileName; }
    double FPS() const { return Ffps; }

    // ---- for the screen's frame handler ----
    bool IsStopping() const { return FStopping.load(); }
    TVideoFrameQueue& VideoQueue() { return FVideoQueue; }

    // ---- clocks and measurements (any thread) ----
    double MasterClock() const;
    // The position of the sound heard, in seconds of the file: the end of the audio written
    // to the stream less what is still buffered; negative when no audio is playing.
    double AudioClockSeconds() const;
    int DroppedFrames() const { return FDroppedFrames.load(); }
    int BytesPerSecond() const { return FBytesPerSecond; }
    // Called on the render thread for every posted frame. Set before PlayFile.
    void SetFramePostObserver(std::function<void(const FramePostInfo&)> observer) { FPostObserver = std::move(observer); }

private:
    friend class TDecodeThread;
    friend class TVideoRenderThread;

    // opening and state
    bool OpenInput();
    void ReleaseInput();
    void SetState(TVideoState state);           // GUI or render thread
    void QueueStateChange(TVideoState state);   // any thread: runs on the player's thread
    void AudioEndSync();                        // the audio engine's service thread
    void Trace(const QString& text) const;
    void DebuggerOutput(const QString& text) const;
    void ReadOptions();
    void DumpOptions(const char* heading, AVDictionary* dict) const;
    void FreePool();
    void AllocPool();
    bool StopThread(std::unique_ptr<WorkerThread>& thread, const char* name, int wait_ms);
    void SetClockOffset(double v) { FClockOffset.store(v); }
    void FollowAudioClock();  // render thread: keeps the master clock on the sound heard

    // decode-thread work
    void DecodeAudioPacket(const AVPacket* packet);
    void PushAudio(const uint8_t* data, int bytes, double end_secs);
    bool StreamBuffered(int64_t& bytes);
    void EndAudioStream();

    PlayerEnvironment FEnv;
    MediaTime* FTime;
    QString FzndName;
    AVFormatContext* FFormatCtx = nullptr;
    AVCodecContext* FCodecCtxAudio = nullptr;
    AVCodecContext* FCodecCtxVideo = nullptr;
    AVStream* FAudioStreamCodec = nullptr;
    AVStream* FVideoStream = nullptr;
    int FAudioStreamIndex = -1;
    int FVideoStreamIndex = -1;
    SwrContext* FSwr = nullptr;
    std::unique_ptr<PushStream> FAudioStreamBass;
    int FAudioChannels = 0;     // the decoder's channel count
    int FOutChannels = 0;       // channels of the pushed stream
    int FAudioSampleRate = 0;
    std::unique_ptr<uint8_t[]> FOutBuffer;
    int FOutBufferSize = 0;
    std::unique_ptr<WorkerThread> FDecodeThread;
    std::unique_ptr<WorkerThread> FRenderThread;
    SwsContext* FSws = nullptr;
    AVDictionary* FFormatOptions = nullptr;
    AVDictionary* FAudioCodecOptions = nullptr;
    AVDictionary* FVideoCodecOptions = nullptr;
    QString FFileName;
    int FWidth = 0;
    int FHeight = 0;
    std::atomic<int> FDecodedFrameCount{0};
    double Ffps = 0.0;
    double FFrameDuration = 0.0;
    std::atomic<bool> FDecodeEOF{false};
    std::atomic<int64_t> LastPTS{0};
    std::atomic<int> LastTimeBaseNum{0};
    std::atomic<int> LastTimeBaseDen{1};
    AVRational FVideoTimeBase{0, 1};
    AVRational FAudioTimeBase{0, 1};
    std::atomic<int> FState{static_cast<int>(TVideoState::vsReady)};
    std::atomic<bool> FAudioStarted{false};
    float FVolume = 1.0f;
    bool FMute = false;
    float FLastVolume = 1.0f;
    bool FMediaLoaded = false;
    bool FLoop = false;
    double FDurationSecs = 0.0;
    std::atomic<bool> FHasVideo{false};
    std::atomic<bool> FHasAudio{false};
    std::atomic<bool> FIsPaused{false};
    std::atomic<TZnDDriver> FZnDDriver{TZnDDriver::pdOpenGL};
    double FPauseStartTime = 0.0;
    std::atomic<double> FClockOffset{0.0};
    std::atomic<bool> FCLockPaused{false};
    mutable std::recursive_mutex FAudioLock;  // the push stream, volume, mute, audio clock
    mutable std::mutex FBufferedLock;
    QString FBufferedPlayFile;
    int FBytesPerSecond = 0;
    int64_t FBytesBuffered = 0;   // under FAudioLock
    double FAudioWriteEnd = 0.0;  // under FAudioLock: file time at the end of the audio pushed
    int FSampleBytes = 0;
    std::array<AVFrame*, kPoolSize> FramePool{};
    TVideoFrameQueue FVideoQueue;
    std::atomic<bool> FStopping{false};
    std::atomic<QObject*> FzndForm{nullptr};
    bool FisTransparent = false;

    std::mutex FDemuxLock;  // the input and decoders: decode thread against seeks
    std::atomic<int> FGeneration{0};  // raised at every unload; stale queued changes are dropped
    std::atomic<int> FDroppedFrames{0};
    std::function<void(const FramePostInfo&)> FPostObserver;
};

}  // namespace zindo
