/*
 * Ties one screen's player to its timers. The constructor makes four clock timers whose ticks call
 * the window's functions, and Create builds the player through the factory and chooses its drawing
 * driver. OnState turns raw state numbers into PlayerReport values for the window. Delay runs a
 * nested event loop until the wait ends or cancelled() turns true. The destructor frees the timers
 * before it stops and frees the player.
 */
#include "screens/screen_playback.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <algorithm>

#include "common/clock.h"
#include "common/debug_trace.h"
#include "media/player_events.h"

namespace zindo::screens {

namespace {
// Delay checks for cancellation this often, so a cancel is noticed within about 20 ms.
constexpr int kDelayPoll_ms = 20;
}

ScreenPlayback::ScreenPlayback(common::Clock& clock, ScreenPlayerFactory factory, Ticks ticks)
    : clock_(clock), factory_(std::move(factory)) {
    firstRunTimer_ = clock_.createTimer(std::move(ticks.firstRun));
    playingTimer_ = clock_.createTimer(std::move(ticks.playing));
    videoTimer_ = clock_.createTimer(std::move(ticks.video));
    // The timer stops itself before calling the tick, which makes it fire once; a tick that calls
    // scheduleRestart arms it again, and an empty restart function only stops it.
    restartTimer_ = clock_.createTimer([this, restart = std::move(ticks.restart)] {
        restartTimer_->stop();
        if (restart) restart();
    });
}

ScreenPlayback::~ScreenPlayback() {
    firstRunTimer_.reset();
    playingTimer_.reset();
    videoTimer_.reset();
    restartTimer_.reset();
    // Stopped with fireevent false, as in Destroy.
    if (player_) player_->Stop(false);
    player_.reset();
}

void ScreenPlayback::Create(QObject* owner, const QString& name, video::TZnDDriver wanted, bool transparent,
                            const QString& tracePrefix) {
    // A second call with a player present does nothing; a factory returning null leaves no player
    // and sets no driver.
    if (player_) return;
    player_ = factory_(owner, name);
    if (!player_) return;
    player_->setTransparent(transparent);
    // A transparent window always draws in software, whatever driver was wanted.
    video::TZnDDriver driver = transparent ? video::TZnDDriver::pdSoftware : wanted;
    // Platforms without OpenGL windows (the headless one) get the software path.
    const QString platform = QGuiApplication::platformName();
    // Example: OpenGL wanted on the "offscreen" platform gives a trace line and software drawing.
    if (driver == video::TZnDDriver::pdOpenGL && (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))) {
        common::DebugTrace(tracePrefix + QStringLiteral(" no OpenGL on ") + platform + QStringLiteral(": software drawing"));
        driver = video::TZnDDriver::pdSoftware;
    }
    player_->SetZnDDriver(driver);
}

void ScreenPlayback::Destroy() {
    stopPlayingTimer();
    stopVideoTimer();
    if (player_) {
        player_->Stop(false);
        player_.reset();
    }
}

void ScreenPlayback::StopTimers() {
    cancelRestart();
    stopFirstRunTimer();
    stopPlayingTimer();
    stopVideoTimer();
}

// A file being opened counts as playing: it will play unless stopped.
bool ScreenPlayback::Playing() const {
    return player_ && (player_->GetState() == media::TVideoState::vsPlaying || player_->GetState() == media::TVideoState::vsOpening);
}

void ScreenPlayback::StopOrPause(int stopMode) {
    if (!player_) return;
    // Any value other than 1 pauses, e.g. 0 or 2.
    if (stopMode == 1)
        player_->Stop(false);
    else
        player_->Pause();
}

PlayerReport ScreenPlayback::OnState(int state) {
    // These two special numbers are checked before the cast, as they are not video states.
    if (state == media::kScreenCloseRequest) return PlayerReport::CloseScreen;
    if (state == media::kPlayerPlayBuffered) {
        if (!player_) return PlayerReport::None;
        const QString file = player_->BufferedPlayFile();
        common::DebugTrace(QStringLiteral("BUFFERED PLAY!! ") + file);
        // An empty buffered name starts nothing; the name is cleared either way, so the same file
        // does not start a second time.
        if (!file.isEmpty()) player_->PlayFile(file);
        player_->setBufferedPlayFile(QString());
        return PlayerReport::None;
    }
    switch (static_cast<media::TVideoState>(state)) {
        case media::TVideoState::vsStopped:
        case media::TVideoState::vsEnded:
            // A report that crossed a newer start (the player is on its next file already)
            // belongs to the file before: it must not end the item now playing.
            if (player_ && (player_->GetState() == media::TVideoState::vsPlaying || player_->GetState() == media::TVideoState::vsOpening))
                return PlayerReport::None;
            return PlayerReport::ItemEnded;
        case media::TVideoState::vsPlaying: return PlayerReport::Playing;
        default: return PlayerReport::None;
    }
}

void ScreenPlayback::startFirstRunTimer() {
    // Each timer helper does nothing while its timer is absent, for instance after the destructor
    // has reset it.
    if (firstRunTimer_) firstRunTimer_->start(kFirstRunDelay_ms);
}
void ScreenPlayback::stopFirstRunTimer() {
    if (firstRunTimer_) firstRunTimer_->stop();
}
void ScreenPlayback::startPlayingTimer() {
    if (playingTimer_) playingTimer_->start(kPlayingTick_ms);
}
void ScreenPlayback::stopPlayingTimer() {
    if (playingTimer_) playingTimer_->stop();
}
void ScreenPlayback::startVideoTimer(int interval_ms) {
    if (videoTimer_) videoTimer_->start(interval_ms);
}
void ScreenPlayback::stopVideoTimer() {
    if (videoTimer_) videoTimer_->stop();
}
bool ScreenPlayback::videoTimerActive() const { return videoTimer_ && videoTimer_->isActive(); }

void ScreenPlayback::scheduleRestart(int delay_ms) {
    if (restartTimer_) restartTimer_->start(delay_ms);
}
void ScreenPlayback::cancelRestart() {
    if (restartTimer_) restartTimer_->stop();
}
bool ScreenPlayback::restartPending() const { return restartTimer_ && restartTimer_->isActive(); }

void ScreenPlayback::Delay(int wait_ms, const std::function<bool()>& cancelled) {
    // A negative wait counts as 0; the deadline is taken on the monotonic clock, so wall-clock
    // changes do not affect it.
    const int64_t until_ms = clock_.monotonicMs() + std::max(0, wait_ms);
    QEventLoop loop;
    // Two timers end the loop: done at the end of the wait, check every 20 ms on cancel or
    // deadline, whichever comes first; both are destroyed when Delay returns.
    auto done = clock_.createTimer([&loop] { loop.quit(); });
    auto check = clock_.createTimer([&] {
        if (cancelled() || clock_.monotonicMs() >= until_ms) loop.quit();
    });
    // At least 1 ms, so a zero wait still arms a positive interval.
    done->start(std::max(1, wait_ms));
    check->start(kDelayPoll_ms);
    // No loop runs when the deadline has passed or cancelled() is already true; e.g. Delay(0, ...)
    // returns at once because the deadline equals now.
    if (clock_.monotonicMs() < until_ms && !cancelled()) loop.exec();
}

}  // namespace zindo::screens
