// TVLCForm: carrying out the play queue's decisions (starting item 0, the end of an item,
// stops), playback control, and the volume, duck and fade-out of the screen.
#include <QFileInfo>
#include <algorithm>

#include "common/clock.h"
#include "common/rounding.h"
#include "screens/player_status.h"
#include "screens/screen_volume.h"
#include "screens/screen_window.h"
#include "video/opengl_panel.h"

namespace zindo::screens {

namespace {
// A looping item and a background start again at their end: the player may read the next
// pass ahead.
bool WillPlayAgain(const TCurMedia& item) { return item.LoopVideo || item.isBackground; }
}  // namespace

void TVLCForm::AddPlayMedia(std::unique_ptr<TCurMedia> newMedia) {
    if (queue_.Add(std::move(newMedia), layout_.ScreenState) == QueueOutcome::StartHead) PlayMedia();
}

// A child screen finds its parent on its first play and draws into it from then on.
void TVLCForm::linkToParentScreen() {
    if (!isChildScreen() || parentScreen()) return;
    if (context::ScreenWindowApi* parent = ctx_.screens.at(frameState_.ParentZnD); parent && parent != this) {
        parentScreen_ = parent;
        Player()->SetZnDDriver(video::TZnDDriver::pdSoftware);
        hide();
    }
}

// Custom images on: a still image is shown as the window's custom image instead of through
// the player (true), and a player item ends a custom image shown before.
bool TVLCForm::showItemAsImage(TCurMedia& item, const QString& num, const QString& fileLower) {
    bool shownAsImage = false;
    if (item.isImage) {
        ctx_.log.Line(QStringLiteral("PlayCustomImage ") + num + u' ' + fileLower);
        assignCustomImg(item.playfile);
        if (playback_.Playing()) Player()->Stop(true);  // its stop report ends the image item
        panel_->hide();
        frameState_.ClearBackgroundFlag = true;
        // The image leaves the queue but stays the current item until the next one starts.
        queue_.HoldHeadAsImage();
        update();
        shownAsImage = true;
    } else if ((picture_.DrawCustomImg || picture_.CustomImgPending) && layout_.ScreenState != 2 &&
               panel_->isHidden()) {
        ctx_.log.Line(QStringLiteral("Restore CustomImage ") + num + u' ' + fileLower);
        panel_->show();
        const bool shaped = !picture_.alphaShape.isEmpty();
        picture_.DropCustomImage();
        if (shaped) applyWindowShape();
        update();
    }
    volume_.wasStoppedVol = true;
    return shownAsImage;
}

void TVLCForm::startItemOnPlayer(TCurMedia& item, const QString& num, const QString& fileLower) {
    ScreenPlayer* player = Player();
    queue_.EndImage();  // a still image shown before is over now
    frameState_.hasFrame = false;
    frameState_.hasAniFrame = false;
    tellSoftwareFrameSize();
    player->SetReplayExpected(WillPlayAgain(item));
    player->PlayFile(item.playfile);  // opens in the background; a failure comes as an event
    ++item.playcount;
    if (item.playcount == 1 && layout_.FadeStep < 255 && !picture_.TransparentColor) {
        frameState_.FadeAlpha = layout_.FadeStep;
        if (OpenGLPanel_) {
            OpenGLPanel_->TransitionFade(255, static_cast<uint8_t>(std::clamp(layout_.FadeStep, 0, 255)));
            OpenGLPanel_->SetAlpha(layout_.FadeStep);
        }
    } else {
        frameState_.FadeAlpha = 255;
    }
    ctx_.log.Line(QStringLiteral("VLC Sent Media ") + num + u' ' + fileLower);
    if (item.resume && item.curPosition > 0) {
        player->SeekPositionMS(item.curPosition);
        item.resume = false;
    }
}

// The file could not be opened: free the player for the next file. An item ends (through the
// event queue, never by recursion); a background that cannot play leaves the screen black and
// open for requests instead of retrying forever.
void TVLCForm::playerOpenFailed() {
    TCurMedia* item = curMedia();
    if (!Player() || !item) return;
    ctx_.log.Line(QStringLiteral("PlayMedia failed ") + QString::number(ScreenNumber()) + u' ' + item->playfile.toLower());
    Player()->Stop(false);
    if (item->isBackground) return;
    item->LoopVideo = false;
    media::PostPlayerMessage(this, media::WM_PLAYER_STATE, 0, static_cast<intptr_t>(media::TVideoState::vsStopped));
}

void TVLCForm::showForItem() {
    if (layout_.ScreenState == 2 || isChildScreen()) {
        hide();
    } else {
        if (isHidden()) {
            show();
            frameState_.FadeAlpha = 255;
            if (OpenGLPanel_) OpenGLPanel_->SetAlpha(255);
        }
        if (!picture_.DrawCustomImg && !picture_.CustomImgPending) panel_->show();
        if (stacking_.ForceFocus) raise();
        if (stacking_.ForceFocusOverlay && !overlay_.HideOverlayDuringPlay) overlay_.raise();
    }
    if (stacking_.ForceZBack) lower();
}

void TVLCForm::PlayMedia() {
    if (queue_.empty() || layout_.ScreenState == 3 || shuttingDown() || !Player()) return;
    playback_.cancelRestart();  // whatever starts now replaces a restart still waiting
    const QString num = QString::number(ScreenNumber());
    linkToParentScreen();

    TCurMedia* item = queue_.TakeHead();
    // The log shows the path in lower case; the file itself is opened as found on disk.
    const QString fileLower = item->playfile.toLower();
    ctx_.log.Line(QStringLiteral("PlayMedia ") + num + u' ' + fileLower);
    item->isImage = IsStillImageFile(fileLower);

    const bool shownAsImage = picture_.UseCustomImg && showItemAsImage(*item, num, fileLower);
    if (!shownAsImage) startItemOnPlayer(*item, num, fileLower);

    Player()->SetAudioVolume(GetVolumeLevel(item->Volume));
    queue_.curPriority = item->Priority;

    const int duck = DuckLevelFromPath(item->playfile, fader_.DuckDefault);
    if (duck >= 0) DuckAllScreens(ctx_.screens, duck, ScreenNumber());

    // "@" in the path hides the label overlay for this item; an overlay hidden for an earlier
    // item shows again.
    const bool hideOverlay = item->playfile.contains(u'@');
    if (hideOverlay || overlay_.HideOverlayDuringPlay) hideOverlayForItem(hideOverlay);
    overlay_.HideOverlayDuringPlay = hideOverlay;
    showForItem();
}

void TVLCForm::VlcPlayerMediaPlayerEndReached() {
    if (overlay_.HideOverlayDuringPlay) {
        overlay_.HideOverlayDuringPlay = false;
        hideOverlayForItem(false);
    }
    if (fader_.CancelDuckFade()) playback_.stopVideoTimer();
    if (fader_.IsDuckMaster) DuckAllScreens(ctx_.screens, -1, ScreenNumber());
    fader_.ResetDuck();
    playback_.stopPlayingTimer();
    if (playMode_.isPlayListMode)
        PlayListModeSkip(2);
    else
        PlayMediaNext();
    if (FMediaStopped) FMediaStopped();
}

// The queue ran dry without a background: the window hides (states 1 and 2, child screens)
// or only its video area (state 0), and the player stops or pauses.
void TVLCForm::goIdle() {
    const int state = layout_.ScreenState;
    if (state == 1 || state == 2 || isChildScreen()) {
        playback_.StopOrPause(playMode_.PlayStopMode);
        hide();
    } else if (state == 0) {
        panel_->hide();
        playback_.StopOrPause(playMode_.PlayStopMode);
    }
    SendPlayerStatusMSG();
}

void TVLCForm::PlayMediaNext() {
    switch (queue_.Next(clock_.localNow(), volume_.DefaultVol)) {
        case NextStep::StartHead: PlayMedia(); break;
        case NextStep::Idle: goIdle(); break;
        case NextStep::Nothing: break;
    }
}

void TVLCForm::forceStop() {
    queue_.ClearForStop();
    VlcPlayerMediaPlayerEndReached();
    if (playMode_.PlayStopMode == 1 && !curMedia() && Player()) Player()->Stop(false);
}

void TVLCForm::stop() {
    if (curMedia()) forceStop();
}

void TVLCForm::pause() {
    if (Player()) Player()->Pause();
}

void TVLCForm::resume() {
    if (Player()) Player()->Resume();
}

void TVLCForm::vlcplayerstop() {
    if (!playback_.Playing()) return;
    Player()->Stop(true);
    volume_.wasStoppedVol = true;
}

void TVLCForm::SetLengthSeconds(int StopSec) { queue_.SetStopTime(clock_.localNow().addSecs(StopSec)); }

void TVLCForm::SetLoop(bool LoopMode) {
    queue_.SetLoop(LoopMode);
    const TCurMedia* item = curMedia();
    if (Player() && item && !queue_.CurrentIsImage()) Player()->SetReplayExpected(WillPlayAgain(*item));
}

void TVLCForm::SetBackgroundFile(bool ClearFile) { queue_.SetBackground(ClearFile, layout_.ScreenState); }

void TVLCForm::PlayListModeSkip(int skip) {
    if (!curMedia()) return;
    const QString name = curMedia()->playlist;
    ctx_.log.Line(name + QStringLiteral(" Skip  ") + QString::number(skip));
    TPlayList* list = getPlayList(name);
    if (!list) return;
    list->RestInterval = -1;
    QString path;
    if (skip == 1)
        path = list->getPriorFile();
    else if (skip == 2)
        path = list->getNextFile();
    const QString fileName = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    ctx_.log.Line(name + QStringLiteral(" Playlist play  ") + fileName);
    PlayListEx(name, fileName, volume_.DefaultVol, 1, definitions::paPlayListStep, 0, QString());
}

void TVLCForm::SendPlayerStatusMSG() {
    if (!playMode_.SendPlayerStatus) return;
    ctx_.posting.PostToServer(PlayerStatusText(ScreenNumber(), VideoPlaying()));
}

void TVLCForm::JumpForward(int jPercent) {
    ScreenPlayer* player = Player();
    if (!curMedia() || curMedia()->isImage || !player) return;
    const int64_t duration = player->DurationMS();
    const int64_t step = common::RoundHalfEven(jPercent / 100.0 * static_cast<double>(duration));
    player->SeekPositionMS(std::min(player->PositionMS() + step, duration - 2000));
}

void TVLCForm::JumpBackward(int jPercent) {
    ScreenPlayer* player = Player();
    if (!curMedia() || curMedia()->isImage || !player) return;
    const int64_t duration = player->DurationMS();
    const int64_t step = common::RoundHalfEven(jPercent / 100.0 * static_cast<double>(duration));
    player->SeekPositionMS(std::max<int64_t>(player->PositionMS() - step, 2000));
}

// ---------------------------------------------------------------- volume, duck, fade-out

int TVLCForm::GetVolumeLevel(int Vol) const {
    const int64_t level = common::RoundHalfEven(static_cast<double>(Vol) * layout_.volumeMax / 100.0);
    return static_cast<int>(std::clamp<int64_t>(level, 1, 200));
}

void TVLCForm::SetVolume(int vol) {
    volume_.volume = std::clamp(vol, 1, 200);
    volume_.DefaultVol = volume_.volume;
}

void TVLCForm::SetCurrentVolume(int vol) {
    volume_.volume = std::clamp(vol, 1, 200);
    if (Player()) Player()->SetAudioVolume(volume_.volume);
    if (curMedia()) curMedia()->Volume = volume_.volume;
}

void TVLCForm::SetVolumeDuck(int dVol) {
    if (!playback_.Playing()) return;
    // The player's volume in percent, truncated (a hair added against 0.29 * 100 = 28.99...).
    const int playerVolume_pct = static_cast<int>(Player()->Volume() * 100.0 + 1e-4);
    if (fader_.Duck(dVol, playerVolume_pct)) playback_.startVideoTimer(fader_.interval_ms());
}

void TVLCForm::AudioDuckFade(int startVol, int EndVol, int VolStep) {
    fader_.StartDuckFade(startVol, EndVol, VolStep);
    playback_.startVideoTimer(fader_.interval_ms());
}

void TVLCForm::StartFadeOut(int FT, int FI) {
    if (playback_.videoTimerActive()) return;
    setWindowOpacity(restingOpacity());
    fader_.StartFadeOut(FT, FI);
    playback_.startVideoTimer(fader_.interval_ms());
}

void TVLCForm::videoTimerTimer() {
    if (shuttingDown()) return;
    const FaderTick tick = fader_.Step(volume_.volume);
    if (tick.stopTimer) playback_.stopVideoTimer();
    if (tick.fadeOutEnded) {
        endFadeOut(tick.fadeType);
        return;
    }
    if (tick.opacity >= 0) setWindowOpacity(tick.opacity);
    if (tick.playerVolume >= 1 && Player()) Player()->SetAudioVolume(tick.playerVolume);
}

void TVLCForm::endFadeOut(int fadeType) {
    const bool stopEnds = playMode_.PlayStopMode == 1;
    switch (fadeType) {
        case 0: stop(); break;
        case 1: stopEnds ? stop() : pause(); break;
        case 2:
            stop();
            hide();
            break;
        case 3:
            stopEnds ? stop() : pause();
            hide();
            break;
        default: break;
    }
    setWindowOpacity(restingOpacity());
    SetVolume(volume_.volume);
}

}  // namespace zindo::screens
