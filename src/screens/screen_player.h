// ScreenPlayer: what a screen window needs of its media player, so the play queue can run on
// the real FFmpeg player or, in tests, on a scripted stand-in. Window thread only (the real
// player's worker threads reach the window through posted events). FFmpegScreenPlayer owns
// its TFFmpegVideoPlayer.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "media/player_events.h"
#include "video/video_frame.h"

namespace zindo::context {
class DriverContext;
}
namespace zindo::sound {
class AudioEngine;
}
namespace zindo::media {
class TVideoFrameQueue;
}

namespace zindo::screens {


class ScreenPlayer {
public:
    virtual ~ScreenPlayer() = default;

    virtual void PlayFile(const QString& path) = 0;
    virtual void Stop(bool fireevent) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SeekPositionMS(int64_t position_ms) = 0;
    virtual int64_t PositionMS() const = 0;
    virtual int64_t DurationMS() const = 0;
    // v on the screen's 1..200 scale; the player plays v / 100 of full level, capped at full.
    virtual void SetAudioVolume(int volume) = 0;
    // The volume now in force, 0..1.
    virtual float Volume() const = 0;
    virtual media::TVideoState GetState() const = 0;
    virtual video::TZnDDriver ZnDDriver() const = 0;
    virtual void SetZnDDriver(video::TZnDDriver driver) = 0;
    virtual void setTransparent(bool on) = 0;
    virtual QString BufferedPlayFile() const = 0;
    virtual void setBufferedPlayFile(const QString& file) = 0;
    virtual bool IsStopping() const = 0;
    // Frames waiting to be shown; nullptr when the player delivers none.
    virtual media::TVideoFrameQueue* VideoQueue() = 0;
    virtual int DroppedFrames() const { return 0; }
    // Software pictures at this size (before a quarter turn); 0 x 0: the video's own size.
    virtual void SetSoftwareFrameSize(int /*width_px*/, int /*height_px*/) {}
    // On: software pictures may come in the decoder's own format, for the window to convert as
    // it paints them; off: always BGRA at the software frame size.
    virtual void SetSoftwarePaintConversion(bool /*on*/) {}
    // The file playing is likely to be played again when it ends (a loop, a background): the
    // player may read its start ahead so that the next pass shows at once.
    virtual void SetReplayExpected(bool /*expected*/) {}
};

// Makes the player of a screen: owner receives its posted events, name is the window caption.
using ScreenPlayerFactory = std::function<std::unique_ptr<ScreenPlayer>(QObject* owner, const QString& name)>;

// The real player on FFmpeg; its sound goes to the engine audio returns (none when empty or
// null).
using AudioEngineSource = std::function<std::shared_ptr<sound::AudioEngine>()>;
std::unique_ptr<ScreenPlayer> MakeFFmpegScreenPlayer(QObject* owner, const QString& name, AudioEngineSource audio);
// Players on FFmpeg whose sound goes to the driver's default device, opened on first use.
ScreenPlayerFactory FFmpegPlayersOn(context::DriverContext& ctx);

}  // namespace zindo::screens
