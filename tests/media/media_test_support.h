// Shared pieces of the media player tests: generated fixtures, a recording owner window that
// takes frames the way a screen does, and a loop that drives the player's threads with a
// manual clock and an offline audio engine.
#pragma once

#include "media/ffmpeg_video_player.h"
#include "media/media_time.h"
#include "sound/audio_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "../support/run_ffmpeg.h"

namespace zindo::test {
using namespace zindo::media;

// Runs ffmpeg with the given arguments (after the common ones); true when it succeeded.
inline bool Ffmpeg(const QStringList& args) { return zindo::testing::RunFfmpeg(args); }

// Fixtures made once per test program into a temporary folder.
class Fixtures {
public:
    static Fixtures& Get() {
        static Fixtures f;
        return f;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Dir() const { return dir_.path(); }

    // Makes `name` with the ffmpeg arguments (the output path is appended) once.
    QString Make(const QString& name, const QStringList& args) {
        const QString path = Path(name);
        if (!QFile::exists(path) && !Ffmpeg(args + QStringList{path})) return QString();
        return path;
    }

private:
    QTemporaryDir dir_;
};

struct SeenFrame {
    int counter = 0;
    double pts = 0.0;
    int format = 0;
    int width = 0;
    int height = 0;
    bool rows_contiguous = false;
    uint32_t first_pixel = 0;  // BGRA frames: the first pixel as 0xAARRGGBB
};

// The owner window: records state messages and takes each due frame like a screen does
// (peek the head, use it, pop it).
class RecordingScreen : public QObject {
public:
    TFFmpegVideoPlayer* player = nullptr;
    bool take_frames = true;
    std::vector<int> states;
    std::vector<SeenFrame> frames;
    int frame_messages = 0;
    int open_failures = 0;  // WM_PLAYER_OPEN_FAILED events

    bool event(QEvent* e) override {
        if (e->type() == static_cast<QEvent::Type>(WM_PLAYER_STATE)) {
            states.push_back(static_cast<int>(static_cast<PlayerMessageEvent*>(e)->lParam()));
            return true;
        }
        if (e->type() == static_cast<QEvent::Type>(WM_PLAYER_OPEN_FAILED)) {
            ++open_failures;
            return true;
        }
        if (e->type() == static_cast<QEvent::Type>(WM_VIDEO_FRAME)) {
            ++frame_messages;
            if (!player || player->IsStopping() || !take_frames) return true;
            video::PVideoFrame f = player->VideoQueue().Peek();
            if (!f) return true;
            SeenFrame s{f->FrameCounter, f->PTS, f->Format, f->Width, f->Height, false, 0};
            if (f->Format == video::kPixelFormatBgra && f->Data) {
                s.rows_contiguous = f->Frame->linesize[0] == f->Width * 4;
                std::memcpy(&s.first_pixel, f->Data, 4);
            }
            frames.push_back(s);
            player->VideoQueue().Pop();
            return true;
        }
        return QObject::event(e);
    }

    int Count(TVideoState s) const {
        int n = 0;
        for (int v : states) n += v == static_cast<int>(s);
        return n;
    }
};

// A player on a manual clock and an offline audio engine, with its owner window.
struct PlayerRig {
    ManualMediaTime time;
    std::shared_ptr<sound::AudioEngine> engine;
    RecordingScreen screen;
    std::vector<QString> traces;
    std::mutex trace_mu;
    std::unique_ptr<TFFmpegVideoPlayer> player;

    explicit PlayerRig(int speakers = 8, const QString& settings_folder = QString(), double open_deadline_s = 10.0) {
        engine = std::shared_ptr<sound::AudioEngine>(sound::AudioEngine::Offline(speakers));
        PlayerEnvironment env;
        env.audio_engine = [this] { return engine; };
        env.time = &time;
        env.open_deadline_s = open_deadline_s;
        env.settings_folder = settings_folder.isEmpty() ? Fixtures::Get().Dir() + "/no-settings" : settings_folder;
        env.trace = [this](const QString& line) {
            std::lock_guard lock(trace_mu);
            traces.push_back(line);
        };
        player = std::make_unique<TFFmpegVideoPlayer>(env);
        player->setZndForm(&screen);
        player->setZnDName("ZNDSCREEN1");
        screen.player = player.get();
    }
    ~PlayerRig() {
        screen.player = nullptr;
        player.reset();
        QCoreApplication::sendPostedEvents();
    }

    bool Traced(const QString& text) {
        std::lock_guard lock(trace_mu);
        for (const QString& t : traces)
            if (t.contains(text)) return true;
        return false;
    }

    // Plays sound for `secs` of the manual clock: the clock moves and the engine renders the
    // same stretch of audio.
    void Advance(double secs) {
        time.Advance(secs);
        const int frames = static_cast<int>(secs * 48000 + 0.5);
        if (!engine) return;
        std::vector<float> out(static_cast<size_t>(frames) * static_cast<size_t>(engine->speaker_count()));
        engine->RenderOffline(out.data(), frames);
        engine->Service();
    }

    // Runs the event loop until `done` holds. Time moves 10 ms whenever the render thread
    // waits on the clock, or on every round when `always_advance` (audio-only files). Gives
    // up after `max_rounds` rounds.
    bool RunUntil(const std::function<bool()>& done, bool always_advance = false, int max_rounds = 20000) {
        for (int i = 0; i < max_rounds; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (done()) return true;
            if (always_advance || time.waiters() > 0) Advance(0.01);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    // Runs the event loop until the open that PlayFile started has finished (opened or not).
    bool WaitOpen() { return RunUntil([&] { return !player->IsOpening(); }); }

    bool RunToState(TVideoState s, bool always_advance = false) {
        return RunUntil([&] { return screen.Count(s) > 0; }, always_advance);
    }
};

}  // namespace zindo::test
