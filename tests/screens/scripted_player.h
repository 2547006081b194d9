// A scripted stand-in for a screen's media player: it keeps the player's states, posts the
// same state and frame events to its owner, and records what the screen asked of it, so the
// play queue runs without decoding. Test (GUI) thread only.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "media/video_frame_queue.h"
#include "screens/screen_player.h"

namespace zindo::testing {
using namespace zindo::screens;

class ScriptedPlayer : public ScreenPlayer {
public:
    ScriptedPlayer(QObject* owner, std::vector<ScriptedPlayer*>* registry) : owner_(owner), registry_(registry) {
        if (registry_) registry_->push_back(this);
    }
    ~ScriptedPlayer() override {
        if (registry_) registry_->erase(std::find(registry_->begin(), registry_->end(), this));
    }

    void PlayFile(const QString& path) override {
        if (state == media::TVideoState::vsPlaying && path.compare(file, Qt::CaseInsensitive) == 0) return;
        plays << QFileInfo(path).fileName();
        file = path;
        position_ms = 0;
        state = media::TVideoState::vsOpening;  // the old file stops silently; the open reports playing
        setState(media::TVideoState::vsPlaying);
    }
    void Stop(bool fireevent) override {
        if (state == media::TVideoState::vsReady || state == media::TVideoState::vsStopped) return;
        ++stops;
        state = media::TVideoState::vsStopped;
        if (fireevent) post(static_cast<int>(state));
    }
    void Pause() override {
        if (state == media::TVideoState::vsPlaying) setState(media::TVideoState::vsPaused);
    }
    void Resume() override {
        if (state == media::TVideoState::vsPaused) setState(media::TVideoState::vsPlaying);
    }
    void SeekPositionMS(int64_t ms) override {
        seeks.push_back(ms);
        position_ms = ms;
    }
    int64_t PositionMS() const override { return position_ms; }
    int64_t DurationMS() const override { return duration_ms; }
    void SetAudioVolume(int v) override {
        volume = std::min(1.0f, static_cast<float>(v) / 100.0f);
        volumes.push_back(v);
    }
    float Volume() const override { return volume; }
    media::TVideoState GetState() const override { return state; }
    video::TZnDDriver ZnDDriver() const override { return transparent ? video::TZnDDriver::pdSoftware : driver; }
    void SetZnDDriver(video::TZnDDriver d) override { driver = d; }
    void setTransparent(bool on) override { transparent = on; }
    QString BufferedPlayFile() const override { return buffered; }
    void setBufferedPlayFile(const QString& f) override { buffered = f; }
    bool IsStopping() const override { return false; }
    media::TVideoFrameQueue* VideoQueue() override { return &queue; }
    void SetReplayExpected(bool expected) override { replay_expected = expected; }

    // The file reached its end.
    void finish() { setState(media::TVideoState::vsEnded); }
    // Queues a BGRA frame of w x h filled with argb and announces it like the render thread.
    void deliverFrame(int w, int h, uint32_t argb) {
        deliverPixels(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb));
    }
    // Queues a BGRA frame of w x h with these pixels (rows top to bottom).
    void deliverPixels(int w, int h, std::vector<uint32_t> argb) {
        auto* f = new video::TVideoFrame;
        pixels_.push_back(std::move(argb));
        f->Width = w;
        f->Height = h;
        f->Format = video::kPixelFormatBgra;
        f->Data = reinterpret_cast<uint8_t*>(pixels_.back().data());
        f->FrameCounter = counter_++;
        queue.Push(f);
        media::PostPlayerMessage(owner_, media::WM_VIDEO_FRAME, reinterpret_cast<uintptr_t>(f), 0);
    }
    QString fileName() const { return QFileInfo(file).fileName(); }

    media::TVideoState state = media::TVideoState::vsReady;
    QString file;
    QStringList plays;
    int stops = 0;
    std::vector<int64_t> seeks;
    std::vector<int> volumes;
    int64_t position_ms = 0;
    int64_t duration_ms = 60000;
    float volume = 1.0f;
    video::TZnDDriver driver = video::TZnDDriver::pdOpenGL;
    bool transparent = false;
    bool replay_expected = false;
    QString buffered;
    media::TVideoFrameQueue queue;

private:
    void setState(media::TVideoState s) {
        if (s == state) return;
        state = s;
        post(static_cast<int>(s));
    }
    void post(int lparam) { media::PostPlayerMessage(owner_, media::WM_PLAYER_STATE, 0, lparam); }

    QObject* owner_;
    std::vector<ScriptedPlayer*>* registry_;
    std::vector<std::vector<uint32_t>> pixels_;
    int counter_ = 0;
};

}  // namespace zindo::testing
