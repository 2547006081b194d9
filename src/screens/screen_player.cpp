/*
 * Fits TFFmpegVideoPlayer to the ScreenPlayer interface, and each override forwards to the owned
 * player. FFmpegPlayersOn returns a factory bound to the driver context. Each player it makes gets
 * an audio source that, when called, starts the sound system and returns the default engine.
 */
#include "screens/screen_player.h"

#include "context/driver_context.h"
#include "media/ffmpeg_video_player.h"

namespace zindo::screens {

namespace {

class FFmpegScreenPlayer : public ScreenPlayer {
public:
    // The environment is built in the initializer list because player_ is constructed from it
    // before the body runs; the owner and caption are set afterwards.
    FFmpegScreenPlayer(QObject* owner, const QString& name, AudioEngineSource audio) : player_(Environment(std::move(audio))) {
        player_.setZndForm(owner);
        player_.setZnDName(name);
    }
    // The form is set to null in the body, before player_ itself is destroyed with the members.
    ~FFmpegScreenPlayer() override { player_.setZndForm(nullptr); }

    void PlayFile(const QString& path) override { player_.PlayFile(path); }
    void Stop(bool fireevent) override { player_.Stop(fireevent); }
    void Pause() override { player_.Pause(); }
    void Resume() override { player_.Resume(); }
    void SeekPositionMS(int64_t position_ms) override { player_.SeekPositionMS(position_ms); }
    int64_t PositionMS() const override { return player_.PositionMS(); }
    int64_t DurationMS() const override { return player_.DurationMS(); }
    void SetAudioVolume(int volume) override { player_.SetAudioVolume(volume); }
    float Volume() const override { return player_.Volume(); }
    media::TVideoState GetState() const override { return player_.GetState(); }
    video::TZnDDriver ZnDDriver() const override { return player_.ZnDDriver(); }
    void SetZnDDriver(video::TZnDDriver driver) override { player_.SetZnDDriver(driver); }
    void setTransparent(bool on) override { player_.setTransparent(on); }
    QString BufferedPlayFile() const override { return player_.BufferedPlayFile(); }
    void setBufferedPlayFile(const QString& file) override { player_.setBufferedPlayFile(file); }
    bool IsStopping() const override { return player_.IsStopping(); }
    // Points into the owned player, so it stays valid only as long as this object does.
    media::TVideoFrameQueue* VideoQueue() override { return &player_.VideoQueue(); }
    int DroppedFrames() const override { return player_.DroppedFrames(); }
    void SetSoftwareFrameSize(int width_px, int height_px) override { player_.SetSoftwareFrameSize(width_px, height_px); }
    void SetSoftwarePaintConversion(bool on) override { player_.SetSoftwarePaintConversion(on); }
    void SetReplayExpected(bool expected) override { player_.SetReplayExpected(expected); }

private:
    static media::PlayerEnvironment Environment(AudioEngineSource audio) {
        media::PlayerEnvironment env;
        env.audio_engine = std::move(audio);
        return env;
    }

    media::TFFmpegVideoPlayer player_;
};

}  // namespace

std::unique_ptr<ScreenPlayer> MakeFFmpegScreenPlayer(QObject* owner, const QString& name, AudioEngineSource audio) {
    return std::make_unique<FFmpegScreenPlayer>(owner, name, std::move(audio));
}

ScreenPlayerFactory FFmpegPlayersOn(context::DriverContext& ctx) {
    // ctx is captured by reference in both lambdas, so the context must outlive the factory and
    // every player made through it.
    return [&ctx](QObject* owner, const QString& name) {
        return MakeFFmpegScreenPlayer(owner, name, [&ctx] {
            ctx.sound.InitSoundSystem();
            return ctx.sound.DefaultEngine();
        });
    };
}

}  // namespace zindo::screens
