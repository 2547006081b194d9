/*
 * Runs one screen window: a frameless tool window that never takes focus and shows one screen's
 * media. It ties together the window's layout (placement and geometry), the playback part (player
 * and timers, whose callbacks come back here), the label overlay, the play queue, the volume
 * fields and the picture and frame state. loadINISettings reads the section and creates the
 * player. The first-run timer then shows or hides the window and loads the game's sounds. Player
 * reports arrive as custom events in event(). Closing goes through requestClose, closeOnRequest or
 * the destructor, and each clears this window's slot in the driver's screen table only while the
 * slot still holds it.
 */
#include "screens/screen_window.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPalette>
#include <QWindow>
#include <algorithm>

#include "common/clock.h"
#include "common/debug_trace.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "overlay/game_fonts.h"
#include "platform/compositor.h"
#include "platform/other_windows.h"
#include "screens/player_status.h"
#include "screens/screen_volume.h"
#include "video/opengl_panel.h"

namespace zindo::screens {

namespace {

// Wait used by a "DELAY" item whose list name does not read as a number.
constexpr int kDelayDefault_ms = 200;
// Gap between stopping the player and replaying the queue's head after a workspace fit.
constexpr int kWorkspaceRestartDelay_ms = 100;

// Gives the widget a black window colour that Qt fills in before painting.
void MakeBlack(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

// An empty factory makes the other constructor fall back to FFmpegPlayersOn(ctx).
TVLCForm::TVLCForm(context::DriverContext& ctx) : TVLCForm(ctx, ScreenPlayerFactory{}) {}

// layout_ is built on *panel_, so panel_ has to exist when layout_ is constructed. The four
// playback callbacks route the first-run, playing, video and refit-restart timers back to this
// window's handlers.
TVLCForm::TVLCForm(context::DriverContext& ctx, ScreenPlayerFactory factory)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      ctx_(ctx),
      clock_(ctx.clock),
      panel_(new QWidget(this)),
      layout_(*this, *panel_),
      playback_(ctx.clock, factory ? std::move(factory) : FFmpegPlayersOn(ctx),
                {[this] { firstRunTimerTimer(); }, [this] { playingTimerTimer(); }, [this] { videoTimerTimer(); },
                 [this] { restartAfterRefit(); }}),
      overlay_(ctx.clock, ctx.labelDefaults, [this] { overlayChanged(); }) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // With delete-on-close, close() destroys the window, and the destructor then clears its table
    // slot.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    MakeBlack(this);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint fills the background itself, where it shows
    setCursor(Qt::BlankCursor);

    panel_->setObjectName(QStringLiteral("VLCPanel"));
    panel_->setFocusPolicy(Qt::NoFocus);
    panel_->setCursor(Qt::BlankCursor);
    // The video area paints nothing itself: the window draws the software frame and the
    // custom image into its rectangle, and a GPU panel sits inside it.
    panel_->setAttribute(Qt::WA_NoSystemBackground);

    // The caption comes first, then the window takes the default setup rectangle and the video
    // area is stored from it.
    setCaptionForNumber();
    layout_.setWindowRectPx(layout_.SetupPosition.toQRect());
    layout_.storeVideoArea();

    // A change of the desktop's screens makes the GPU panel rebuild its buffers.
    auto displayChanged = [this] {
        if (OpenGLPanel_) OpenGLPanel_->ResetBuffers();
    };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, displayChanged);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, displayChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, displayChanged);
    // Does nothing in config mode (see startFirstRunTimer).
    startFirstRunTimer();
}

// closing_ is set first, so handlers that run during teardown return early. Timers stop before the
// GPU panel and player go. The panel is detached from the layout before it is deleted.
TVLCForm::~TVLCForm() {
    closing_ = true;
    playback_.StopTimers();
    layout_.setGpuPanel(nullptr);
    delete OpenGLPanel_;
    OpenGLPanel_ = nullptr;
    // Checked before Destroy so the log can report a player that was still there when the window
    // went away.
    const bool playerLeft = Player() != nullptr;
    playback_.Destroy();
    try {
        ctx_.log.Line(QStringLiteral("ZND Form Destroy ") + QString::number(ScreenNumber()));
        if (playerLeft) ctx_.log.Line(QStringLiteral("PLAYER STILL NON NIL??"));
        ctx_.log.Line(QStringLiteral("Form Destroy Done ") + QString::number(ScreenNumber()));
    } catch (...) {
        // A log that cannot be written must not stop the window from going away.
    }
    // clearIf leaves the slot alone when a newer window already holds it.
    ctx_.screens.clearIf(ScreenNumber(), this);
    dropDesktopWaits();
    // The browser laid over this screen goes with it.
    if (chrome_hwd_) DesktopWindows().requestClose(chrome_hwd_);
}

// The layout keeps the number (it picks the settings section), and the caption follows it.
void TVLCForm::setScreenNumber(int n) {
    layout_.setScreenNumber(n);
    setCaptionForNumber();
}

void TVLCForm::setCaptionForNumber() { setWindowTitle(ScreenCaption(ctx_.modes.VantorMode, ScreenNumber())); }

// Example: screen 2 titled "Screen 2" gives "ZND: 2   Screen 2".
QString TVLCForm::tracePrefix() const {
    return QStringLiteral("ZND: ") + QString::number(ScreenNumber()) + QStringLiteral("   ") + windowTitle();
}

// True when this window is closing or the whole process is shutting down.
bool TVLCForm::shuttingDown() const { return closing_ || ctx_.modes.ShuttingDown; }

// ---------------------------------------------------------------- settings

void TVLCForm::InitRoot(const QString& rootDir) {
    ctx_.log.Line(QStringLiteral("Screen InitRoot ") + rootDir);
    // The layout derives the game's media folder from rootDir. Later scans, fonts, sounds and the
    // overlay read from that folder.
    layout_.SetRoot(rootDir);
    context::DriverModes& process = ctx_.modes;
    process.CurrentGameName = rootDir;
    ctx_.sound.InitSoundSystem();
}

// When the section cannot be read, FirstRun is forced to 1 and nothing else happens: no volume, no
// caption change and no player.
void TVLCForm::loadINISettings() {
    ctx_.log.Line(QStringLiteral("Display Load Settings ") + QString::number(ScreenNumber()));
    context::DriverModes& process = ctx_.modes;
    SettingsProcessKeys keys;
    if (!layout_.Load(process.VantorMode, keys)) {
        process.FirstRun = 1;
        return;
    }
    process.FirstRun = keys.FirstRun;
    process.MouseDisabled = keys.DisableMouse;
    keepOnAMonitor();
    // Config mode keeps the current output volume.
    if (!process.ConfigMode) SetVolume(volume_.volume);
    layout_.storeVideoArea();
    // Vantor screen 6 keeps the caption it has. Every other screen gets the plain, non-Vantor
    // caption.
    if (!(process.VantorMode && ScreenNumber() == 6))
        setWindowTitle(ScreenCaption(false, ScreenNumber()));
    playMode_.PlayerAllowed = true;
    // The player is created only after the settings are read, so it picks its driver from the
    // loaded vDriver.
    createPlayer();
    if (!process.ConfigMode) startFirstRunTimer();
}

bool TVLCForm::saveINISettings() {
    // FirstRun is cleared process-wide before the write, even when the write then fails.
    ctx_.modes.FirstRun = 0;
    return layout_.Save(windowRectPx(), volume_.DefaultVol);
}

void TVLCForm::startFirstRunTimer() {
    if (ctx_.modes.ConfigMode) return;
    playback_.startFirstRunTimer();
}

// Stopping the timer first makes it fire once. ScreenState 0 shows the window and any other value
// hides it.
void TVLCForm::firstRunTimerTimer() {
    playback_.stopFirstRunTimer();
    if (shuttingDown()) return;
    if (layout_.ScreenState == 0)
        showWindow();
    else
        hide();
    // Sounds load only when a game is set, from the game's "ZNDSOUNDS/" folder.
    if (!layout_.MediaDir.isEmpty()) ctx_.game.LoadSounds(layout_.MediaDir + QStringLiteral("ZNDSOUNDS/"));
}

// ---------------------------------------------------------------- geometry

void TVLCForm::resizeEvent(QResizeEvent* event) {
    // The base handler runs before the video area is refit. The shape mask is rebuilt only when
    // the size really changed, not on a same-size resize.
    QWidget::resizeEvent(event);
    layout_.fitVideoArea();
    overlay_.screenGeometryChanged(geometry());
    if (event->oldSize() != event->size()) refitShapeMask();
}

void TVLCForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Keeps the label overlay on top of the moved window.
    overlay_.screenGeometryChanged(geometry());
}

void TVLCForm::SetScreenEx(int x, int y, int width_px, int height_px, int popup) {
    layout_.SetScreenEx(x, y, width_px, height_px);
    // popup is stored as ScreenState, which decides whether the first-run timer shows or hides the
    // window.
    layout_.ScreenState = popup;
}

// An empty string leaves the geometry untouched.
void TVLCForm::CustomScreenSize(const QString& ScrST) {
    if (ScrST.isEmpty()) return;
    try {
        // The layout parses and applies the string. The plan says which drawing mode or parent
        // link goes with it and whether a workspace size follows.
        const GeometryPlan plan = layout_.ApplyCustomGeometry(ScrST);
        switch (plan.extra) {
            case GeometryExtra::PerPixelAlpha: setFormZnDAlpha(); break;
            case GeometryExtra::ChildScreen:
                // The parent's number is kept so parentScreen() can check that the parent still
                // holds its slot.
                frameState_.ParentZnD = plan.parentScreen;
                switchToSoftwareDrawing();
                break;
            case GeometryExtra::SoftwareDrawing: switchToSoftwareDrawing(); break;
            case GeometryExtra::Rotate:
            case GeometryExtra::None: break;
        }
        if (plan.workspace) SetWorkspace(plan.workspaceWidth, plan.workspaceHeight);
    } catch (...) {
        // A geometry that cannot be applied leaves the rest undone; the window stays usable.
    }
    // Runs even when applying threw, so the stored video area matches whatever geometry was set.
    layout_.storeVideoArea();
}

void TVLCForm::PositionReset() {
    // A custom geometry string, when one is set, wins over the plain setup position.
    if (!layout_.CustomScreenSizeString.isEmpty())
        CustomScreenSize(layout_.CustomScreenSizeString);
    else
        layout_.ResetToSetupPosition();
    ctx_.log.Line(QStringLiteral("Position Reset "));
}

void TVLCForm::SetWorkspace(int wWidth, int wHeight) {
    // A false return means the layout made no change, so the overlay and player are left alone.
    if (!layout_.FitToWorkspace(wWidth, wHeight)) return;
    // The overlay takes the new size now (also while the window is hidden and gets no resize
    // event yet) and its frame picture is made again for it.
    overlay_.screenGeometryChanged(geometry());
    if (overlay::TtextForm* form = overlay_.form()) {
        form->ReapplyFramePictures();
        overlay_.refresh();
    }
    // The player starts over on the new size: stop it now and play the queue's head from its
    // start 100 ms later. The stop is silent: a report of it would only cross the restart.
    if (ScreenPlayer* player = Player()) player->Stop(false);
    // restartAfterRefit runs once this delay ends.
    playback_.scheduleRestart(kWorkspaceRestartDelay_ms);
    update();
}

// Skipped while shutting down. Otherwise it replays the queue's head on the new size.
void TVLCForm::restartAfterRefit() {
    if (shuttingDown()) return;
    PlayMedia();
    update();
}

void TVLCForm::setStayOnTop(bool on) {
    // Already in the wanted state: the flags are not touched again.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    // A native window only changes its window manager state: no new window, no flicker.
    overrideWindowFlags(windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
    // Only a window that already has a native handle needs its flags pushed down.
    if (windowHandle()) windowHandle()->setFlags(windowFlags());
}

void TVLCForm::bringToFront() { raise(); }

void TVLCForm::setTransparent(bool on) {
    // True only when transparency goes from on to off.
    const bool keyedOff = picture_.TransparentColor && !on;
    picture_.TransparentColor = on;
    if (keyedOff) {
        picture_.keyedShape = QRegion();
        applyWindowShape();  // what the key colour cut shows again; a shape mask stays
    }
    // Turning transparency off later leaves SoftwareDrawing and the player's driver as they are.
    if (on) frameState_.SoftwareDrawing = true;  // a keyed window is always drawn in software
    if (ScreenPlayer* player = Player()) {
        player->setTransparent(on);
        if (on) player->SetZnDDriver(video::TZnDDriver::pdSoftware);
    }
}

// ---------------------------------------------------------------- visibility and mouse

void TVLCForm::HideWindow() { hide(); }
void TVLCForm::showWindow() { show(); }
void TVLCForm::hideWindow() { hide(); }

// In Vantor mode each show resets the fade to full opacity and the current item's playcount to 1.
void TVLCForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    common::DebugTrace(tracePrefix() + QStringLiteral(" Form Shown / Restored **"));
    if (ctx_.modes.VantorMode) {
        if (OpenGLPanel_) OpenGLPanel_->SetAlpha(255);
        frameState_.FadeAlpha = 255;
        if (curMedia()) curMedia()->playcount = 1;
    }
    // The overlay follows the window's visibility.
    overlay_.screenVisibilityChanged(true);
}

void TVLCForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    common::DebugTrace(tracePrefix() + QStringLiteral(" Form Hidden **"));
    overlay_.screenVisibilityChanged(false);
}

void TVLCForm::mousePressEvent(QMouseEvent* event) {
    // Dragging needs the left or middle button, and the mouse must be enabled unless config mode
    // is on. Other presses are still accepted and start nothing.
    const bool dragButton = event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton;
    const context::DriverModes& process = ctx_.modes;
    if (dragButton && (!process.MouseDisabled || process.ConfigMode)) {
        dragging_ = true;
        // The grab offset keeps the same point of the window under the cursor while it moves.
        dragOffset_px_ = event->globalPosition().toPoint() - windowRectPx().topLeft();
    }
    event->accept();
}

// Moves only between a drag press and the release.
void TVLCForm::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    QRect r = windowRectPx();
    r.moveTopLeft(event->globalPosition().toPoint() - dragOffset_px_);
    setWindowRectPx(r);
}

void TVLCForm::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// ---------------------------------------------------------------- player

void TVLCForm::createPlayer() {
    // At most one player exists per window.
    if (Player()) return;
    // vDriver 0 or software drawing picks the software driver, else OpenGL.
    const bool software = layout_.vDriver == 0 || frameState_.SoftwareDrawing;
    const video::TZnDDriver wanted = software ? video::TZnDDriver::pdSoftware : video::TZnDDriver::pdOpenGL;
    playback_.Create(this, windowTitle(), wanted, picture_.TransparentColor, QStringLiteral("ZND: ") + QString::number(ScreenNumber()));
    // If creation failed, no frame buffers are made and the window plays nothing.
    if (!Player()) return;
    frameState_.drawVideoFrame = true;
    // Small 10 x 10, 32-bit placeholders for the current and animation frames. The queue of
    // decoded frames starts empty.
    frames_.curFrame = std::make_unique<video::TFastBitmap>(10, 10, 32);
    frames_.decoded.Clear();
    aniFrame_ = std::make_unique<video::TFastBitmap>(10, 10, 32);
}

void TVLCForm::destroyPlayer() { playback_.Destroy(); }

void TVLCForm::switchToSoftwareDrawing() {
    // The flag is set even without a player, so a player created later starts in software.
    frameState_.SoftwareDrawing = true;
    ScreenPlayer* player = Player();
    if (!player || player->ZnDDriver() == video::TZnDDriver::pdSoftware) return;
    player->SetZnDDriver(video::TZnDDriver::pdSoftware);
    if (OpenGLPanel_) {
        // The layout lets go of the GPU panel before the panel is queued for deletion.
        layout_.setGpuPanel(nullptr);
        OpenGLPanel_->deleteLater();
        OpenGLPanel_ = nullptr;
    }
    // Cleared so no frame from the GPU path is drawn before a software frame arrives.
    frameState_.hasFrame = false;
    update();
}

void TVLCForm::applyItemVolume() {
    // Applies the current item's volume through GetVolumeLevel. Without a player or item, nothing
    // happens.
    if (Player() && curMedia()) Player()->SetAudioVolume(GetVolumeLevel(curMedia()->Volume));
}

bool TVLCForm::event(QEvent* e) {
    const int type = static_cast<int>(e->type());
    // Only the three player message types are handled here. They are marked as handled even when
    // their handler throws.
    if (type == media::WM_PLAYER_STATE || type == media::WM_VIDEO_FRAME || type == media::WM_PLAYER_OPEN_FAILED) {
        auto* msg = static_cast<media::PlayerMessageEvent*>(e);
        try {
            if (type == media::WM_PLAYER_OPEN_FAILED)
                playerOpenFailed();
            else if (type == media::WM_PLAYER_STATE)
                playerStateMessage(static_cast<int>(msg->lParam()));
            else
                videoFrameMessage(msg->wParam());
        } catch (...) {
            // A failure while handling one player message must not take the window down.
        }
        return true;
    }
    return QWidget::event(e);
}

// Setting the process-wide ShuttingDown flag makes every screen's shuttingDown() true. The player
// goes before the slot is cleared and the window closes, which also deletes it.
void TVLCForm::closeOnRequest() {
    common::DebugTrace(tracePrefix() + QStringLiteral(" *** Recived Kill Msg from shutdown **"));
    ctx_.modes.ShuttingDown = true;
    destroyPlayer();
    closing_ = true;
    ctx_.screens.clearIf(ScreenNumber(), this);
    close();
}

void TVLCForm::playerStateMessage(int state) {
    // While closing, only a close request gets through.
    if (state != media::kScreenCloseRequest && closing_) return;
    switch (playback_.OnState(state)) {
        case PlayerReport::CloseScreen: closeOnRequest(); break;
        case PlayerReport::ItemEnded:
            // A child screen tells its parent that it has no frame now before the item's end is
            // handled.
            if (context::ScreenPeer* parent = parentScreen()) parent->ChildFrame(nullptr);
            VlcPlayerMediaPlayerEndReached();
            break;
        case PlayerReport::Playing:
            // An item whose volume was stopped gets it back as soon as playback starts. The flag
            // is cleared by the playing timer.
            if (volume_.wasStoppedVol) applyItemVolume();
            SendPlayerStatusMSG();
            playback_.startPlayingTimer();
            break;
        case PlayerReport::None: break;
    }
}

void TVLCForm::playingTimerTimer() {
    TCurMedia* item = curMedia();
    ScreenPlayer* player = Player();
    // Does nothing while shutting down or with no item or player.
    if (shuttingDown() || !item || !player) return;
    if (frameState_.FadeAlpha < 256)
        frameState_.FadeAlpha += layout_.FadeStep;
    else
        frameState_.FadeAlpha = 255;
    // The position is stored before the checks below, which read it.
    item->curPosition = player->PositionMS();
    // A disabled item ends at the next tick.
    if (item->Disabled) {
        VlcPlayerMediaPlayerEndReached();
        return;
    }
    // After more than 100 ms of playback the volume is applied once more and the mark is dropped.
    if (volume_.wasStoppedVol && item->curPosition > 100) {
        applyItemVolume();
        volume_.wasStoppedVol = false;
    }
    if (item->AutoStopTime.isValid() && item->AutoStopTime < clock_.localNow()) {
        // The stop time is cleared before the end is handled, so it fires only once.
        item->AutoStopTime = QDateTime();
        VlcPlayerMediaPlayerEndReached();
    }
}

// ---------------------------------------------------------------- play requests

void TVLCForm::addPlayList(const QString& mediaFolder, int Shuffle, int RestInterval, int plDefaultVol) {
    if (layout_.MediaDir.isEmpty()) return;  // no game yet: nothing to scan (never the working folder)
    auto list =
        ScanPlayListFolder(layout_.MediaDir, mediaFolder, Shuffle, RestInterval, plDefaultVol, clock_.localNow(), ctx_.random);
    // A scan that finds no playlist adds nothing.
    if (list) playLists_.append(std::move(list));
}

void TVLCForm::PlayList(const QString& PlayListName, const QString& PlayFileName) {
    // Ignored while a video plays. Otherwise it goes through PlayListEx with the default volume,
    // priority 0 and normal type.
    if (VideoPlaying()) return;
    (void)PlayFileName;  // not used: the playlist's next file plays
    PlayListEx(PlayListName, QString(), volume_.DefaultVol, 0, definitions::paNormal, 0, QString());
}

bool TVLCForm::PlayListEx(const QString& PlayListname, const QString& PlayFileName, int lclVolume, int Priority,
                          int PlayType, int Seconds, const QString& /*special*/) {
    // A custom function needs no player. The file name, when set, is posted to the driver and not
    // played.
    if (PlayType == definitions::paCustomFunc) {
        CustomJSONMsg(PlayListname);
        if (!PlayFileName.isEmpty()) ctx_.posting.PostToDriver(PlayFileName);
        return true;
    }
    if (!Player()) return false;  // a screen without media player ignores play requests
    TPlayList* list = getPlayList(PlayListname);
    if (!list) return false;
    // A playlist with no file to play refuses the request.
    const QString file = ResolvePlayFile(layout_.MediaDir, *list, PlayListname, PlayFileName);
    if (file.isEmpty()) return false;

    const PlayRequest request{PlayListname, file, lclVolume, Priority, PlayType, Seconds};
    // The queue decides, from the request, the playlist and the current time, whether to queue the
    // file, stop playback, take it as a picture, or refuse it.
    PlayDecision decision = queue_.Decide(request, *list, clock_.localNow(), volume_.DefaultVol);
    switch (decision.verdict) {
        case PlayVerdict::StopAll: forceStop(); return true;
        case PlayVerdict::StopFile: StopMediaFile(file); return true;
        // The picture verdicts return false even though the picture is applied.
        case PlayVerdict::FramePicture: assignFramePNG(file); return false;
        case PlayVerdict::OverlayPicture: assignOverlayPicture(PlayListname, file); return false;
        case PlayVerdict::ShapeMask: assignZNDShapeMask(file); return false;
        case PlayVerdict::Refused: return false;
        case PlayVerdict::Queue: break;
    }
    AddPlayMedia(std::move(decision.item));
    return true;
}

// A "DELAY" item waits instead of playing: list name "500" waits 500 ms, "abc" waits 200 ms.
// shuttingDown() is passed along to the wait.
void TVLCForm::PlayVideoFile(const QString& PlayListName, const QString& VideoName) {
    if (VideoName == QLatin1String("DELAY")) {
        bool ok = false;
        int wait_ms = PlayListName.toInt(&ok);
        if (!ok) wait_ms = kDelayDefault_ms;
        playback_.Delay(wait_ms, [this] { return shuttingDown(); });
        return;
    }
    // Here PlayListName holds the file's path.
    if (PlayListName.isEmpty() || !Player()) return;
    // The default volume is raised to at least 1, the bottom of the 1..200 range.
    volume_.DefaultVol = std::max(volume_.DefaultVol, 1);
    auto item = std::make_unique<TCurMedia>(volume_.DefaultVol);
    item->playlist = QStringLiteral("Direct");
    item->playfile = common::ResolvePath(PlayListName);
    item->PlayType = definitions::paNormal;
    item->Priority = 5;
    // The file loops unless the name is "NOLOOP".
    item->LoopVideo = VideoName != QLatin1String("NOLOOP");
    item->Volume = volume_.DefaultVol;
    picture_.UseCustomImg = true;
    ctx_.log.Line(QStringLiteral("PlayVideo ") + QString::number(ScreenNumber()) + u' ' + PlayListName);
    // A direct play drops the items that were waiting before it is queued.
    queue_.DropWaiting();
    AddPlayMedia(std::move(item));
}

void TVLCForm::playtest() {
    // Config mode is set process-wide even when the test file is missing, which also keeps later
    // first-run timers from starting.
    ctx_.modes.ConfigMode = true;
    const QString file = common::ExePath() + QStringLiteral("ZindoPlayer.mp4");
    if (!common::FileExistsCI(file)) return;
    auto item = std::make_unique<TCurMedia>(volume_.DefaultVol);
    item->playfile = common::ResolvePath(file);
    item->Volume = volume_.DefaultVol;
    item->Priority = 0;
    item->LoopVideo = true;
    // Plays the program folder's test video in a loop as a priority-0 background item.
    item->isBackground = true;
    AddPlayMedia(std::move(item));
}

// ---------------------------------------------------------------- label overlay

void TVLCForm::initTextoverlay() {
    // Made at most once, and never while closing.
    if (overlay_.exists() || closing_) return;
    // The game's fonts are registered before the overlay is built, so its labels can use them.
    ctx_.game.Fonts().Register(layout_.MediaDir + QStringLiteral("FONTS/"));
    const QString prefix = ctx_.modes.VantorMode ? QStringLiteral("VNTOVERLAY") : QStringLiteral("ZNDOVERLAY");
    // A per-pixel translucent window of its own needs a compositing manager; without one the
    // screen draws the overlay over its picture.
    overlay_.create(layout_.MediaDir, prefix + QString::number(ScreenNumber()), geometry(), isVisible(),
                    platform::CompositorRunning());
    common::DebugTrace(tracePrefix() + QStringLiteral(" **  LABEL OVERLAY CREATED **"));
    // Set only after the overlay exists, since the callback uses its form.
    FMediaStopped = [this] {
        overlay_.form()->ZndMediaStopped();
        overlay_.refresh();
    };
}

void TVLCForm::AddLabel(const QString& Labelname, const QString& Fontname, int Size, int Lcolor, int angle, int xAlign,
                        int YAlign, int xMargin, int yMargin, int PageNum, int lVis) {
    // Without an overlay, labels are ignored. Each change refreshes the overlay.
    if (!overlay_.exists()) return;
    // The colour is passed on as unsigned 32-bit.
    overlay_.form()->AddLabel(Labelname, Fontname, Size, static_cast<uint32_t>(Lcolor), angle, xAlign, YAlign, xMargin,
                              yMargin, PageNum, lVis);
    overlay_.refresh();
}

void TVLCForm::SetLabel(const QString& Labelname, const QString& lCaption, int lVisible, const QString& Special) {
    // Ignored when there is no overlay.
    if (!overlay_.exists()) return;
    overlay_.form()->SetLabel(Labelname, lCaption, lVisible, Special);
    overlay_.refresh();
}

void TVLCForm::SetPageNum(int PageNum, int Seconds, const QString& special) {
    // Ignored when there is no overlay.
    if (!overlay_.exists()) return;
    overlay_.form()->SetPageNum(PageNum, Seconds, special);
    overlay_.refresh();
}

// An "@" item hides the label overlay while it plays: a child screen's item hides its parent's
// overlay when the parent has one.
void TVLCForm::hideOverlayForItem(bool hide) {
    context::ScreenPeer* parent = isChildScreen() ? parentScreen() : nullptr;
    if (parent && parent->HasTextOverlay()) {
        parent->HideOverlayForChild(hide);
        return;
    }
    // No parent, or a parent without an overlay: the screen hides its own.
    hideOwnOverlay(hide);
}

void TVLCForm::HideOverlayForChild(bool hide) {
    if (!HasTextOverlay()) return;
    // The mark is kept only when this screen has an overlay.
    overlayHiddenByChild_ = hide;
    hideOwnOverlay(hide);
}

void TVLCForm::hideOwnOverlay(bool hide) {
    if (!HasTextOverlay()) return;
    overlay_.form()->HideDuringPlay(hide);
    // When the overlay shows again it is raised, if the screen's stacking asks for that.
    if (!hide && stacking_.ForceFocusOverlay) overlay_.raise();
}

// No parent link: this screen has no parent.
context::ScreenPeer* TVLCForm::parentScreen() const {
    if (!parentScreen_) return nullptr;
    // The link lapses when the parent's slot no longer holds it (replaced or closed).
    return ctx_.screens.at(frameState_.ParentZnD) == parentScreen_ ? parentScreen_ : nullptr;
}

// The close is queued, so it runs after the current call returns. The slot is cleared before
// timers stop and the window closes.
void TVLCForm::requestClose() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            closing_ = true;
            ctx_.screens.clearIf(ScreenNumber(), this);  // a closing window takes no more commands
            playback_.StopTimers();
            close();
        },
        Qt::QueuedConnection);
}

// Stops and hides the window without closing it. The window object and its table slot stay.
void TVLCForm::retire() {
    closing_ = true;
    playback_.StopTimers();
    // A silent stop, so no report of it comes back.
    if (Player()) Player()->Stop(false);
    dropDesktopWaits();
    hide();
}

}  // namespace zindo::screens
