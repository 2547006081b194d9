#include "screens/vlc_form.h"

#include <QBitmap>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "common/clock.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "common/line_log.h"
#include "media/video_frame_queue.h"
#include "screens/custom_geometry.h"
#include "screens/playback_hooks.h"
#include "screens/screen_process.h"
#include "screens/screen_table.h"
#include "screens/screen_volume.h"
#include "common/debug_trace.h"
#include "video/opengl_panel.h"
#include "video/picture_routines.h"

namespace zindo {

namespace {

// Delay after construction or a settings load before the first-run timer shows or hides the window
// according to ScreenState.
constexpr int kFirstRunDelay_ms = 1000;
// Period of the playing timer, which is restarted on each playing report; it advances the fade-in
// and checks auto-stop and disabled items.
constexpr int kPlayingTick_ms = 50;
constexpr int kVideoTick_ms = 100;
// Wait used by a DELAY request whose playlist name is not a number.
constexpr int kDelayDefault_ms = 200;

// Gives the widget a black window colour and has Qt fill the background with it before each paint,
// so areas left undrawn show black.
void MakeBlack(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

// Delegates with an empty factory; the other constructor then falls back to
// MakeFFmpegScreenPlayer.
TVLCForm::TVLCForm(Clock& clock) : TVLCForm(clock, ScreenPlayerFactory{}) {}

// A tool window that is frameless, takes no focus and casts no shadow, so showing it never takes
// activation from other windows.
TVLCForm::TVLCForm(Clock& clock, ScreenPlayerFactory factory)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      clock_(clock),
      playerFactory_(std::move(factory)) {
    if (!playerFactory_) playerFactory_ = MakeFFmpegScreenPlayer;
    SeedScreenRandomOnce(clock_);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close(), whether from requestClose or a close request message, therefore deletes the form
    // and runs the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    MakeBlack(this);
    setCursor(Qt::BlankCursor);

    // panel_ marks the video area: its geometry is stored in SetupPositionVLC, software frames and
    // custom images are drawn into that rectangle, and the GPU panel is its child.
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("VLCPanel"));
    panel_->setFocusPolicy(Qt::NoFocus);
    panel_->setCursor(Qt::BlankCursor);
    // The video area paints nothing itself: the window draws the software frame and the
    // custom image into its rectangle, and a GPU panel sits inside it.
    panel_->setAttribute(Qt::WA_NoSystemBackground);

    EXEPath = ExePath();
    setCaptionForNumber();
    // Places the window at SetupPosition before any settings are read; loadINISettings places it
    // again from the file.
    setWindowRectPx(SetupPosition.toQRect());
    storeVideoArea();

    // A change of the desktop's screens makes the GPU panel rebuild its buffers.
    auto displayChanged = [this] {
        if (OpenGLPanel_) OpenGLPanel_->ResetBuffers();
    };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, displayChanged);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, displayChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, displayChanged);

    // The timers come from the injected Clock, and each callback works on this form; the
    // destructor releases them first.
    firstRunTimer_ = clock_.createTimer([this] { firstRunTimerTimer(); });
    playingTimer_ = clock_.createTimer([this] { playingTimerTimer(); });
    videoTimer_ = clock_.createTimer([this] { videoTimerTimer(); });
    // Shows or hides the window after kFirstRunDelay_ms, unless the process is in config mode.
    startFirstRunTimer();
}

TVLCForm::~TVLCForm() {
    // Set first, so any paint, timer or player message reached during teardown returns early.
    closing_ = true;
    // The timers go before the panel and the player, which their callbacks use.
    firstRunTimer_.reset();
    playingTimer_.reset();
    videoTimer_.reset();
    // Deleting the GPU panel here takes it out of panel_, and nulling the pointer keeps
    // storeVideoArea and renderPanel from reaching it.
    delete OpenGLPanel_;
    OpenGLPanel_ = nullptr;
    // Remembered before the player is released, so the log can note a form that still had a player
    // when it was destroyed.
    const bool playerLeft = player_ != nullptr;
    if (player_) {
        player_->Stop(false);
        player_.reset();
    }
    // curMedia points into MediaList or imageItem_, so it is cleared together with them.
    MediaList.clear();
    curMedia = nullptr;
    imageItem_.reset();
    try {
        LogLine(QStringLiteral("ZND Form Destroy ") + QString::number(FScreenNumber));
        if (playerLeft) LogLine(QStringLiteral("PLAYER STILL NON NIL??"));
        LogLine(QStringLiteral("Form Destroy Done ") + QString::number(FScreenNumber));
    } catch (...) {
        // A log that cannot be written must not stop the window from going away.
    }
    ScreenForms().clearIf(FScreenNumber, this);
}

// The title carries the number, so the window is retitled whenever the number changes.
void TVLCForm::setScreenNumber(int n) {
    FScreenNumber = n;
    setCaptionForNumber();
}

void TVLCForm::setCaptionForNumber() {
    // The title is the prefix plus the number, so screen 3 gets ZNDSCREEN3; createPlayer hands
    // this title to the player factory.
    const QString prefix = ScreenProcess().VantorMode ? QStringLiteral("VNTSCREEN") : QStringLiteral("ZNDSCREEN");
    setWindowTitle(prefix + QString::number(FScreenNumber));
}

// ---------------------------------------------------------------- settings

void TVLCForm::InitRoot(const QString& rootDir) {
    LogLine(QStringLiteral("Screen InitRoot ") + rootDir);
    // MediaDir becomes <exe path>ZNDVideos/<rootDir>/; for example, root "Game1" gives
    // ...ZNDVideos/Game1/. addPlayList scans nothing until this is set.
    MediaDir = ExePath() + QStringLiteral("ZNDVideos/") + rootDir + u'/';
    ScreenProcessState& process = ScreenProcess();
    process.CurrentGameName = rootDir;
    // The sound system starts once per process, on the first InitRoot of any screen, and only when
    // a hook is installed.
    if (!process.SoundSystemInitialised) {
        process.SoundSystemInitialised = true;
        if (process.InitSoundSystem) process.InitSoundSystem();
    }
}

void TVLCForm::loadINISettings() {
    LogLine(QStringLiteral("Display Load Settings ") + QString::number(FScreenNumber));
    EXEPath = ExePath();
    // Creates the ZNDVideos folder beside the executable when it is missing.
    if (!DirExistsCI(EXEPath + QStringLiteral("ZNDVideos"))) QDir().mkpath(EXEPath + QStringLiteral("ZNDVideos"));

    ScreenProcessState& process = ScreenProcess();
    const QString mainCopy = MainSettingsPath(EXEPath);
    // With no main settings file, a first run is flagged and no player is made, so this screen
    // ignores play requests.
    if (!QFileInfo(mainCopy).isFile()) {
        process.FirstRun = 1;
        return;
    }
    // Start value for FadeStep in VantorMode, set before the settings file is read into the form.
    if (process.VantorMode) FadeStep = 50;

    SettingsProcessKeys keys;
    const IniFile ini(ChooseSettingsPath(EXEPath, MediaDir));
    ReadScreenSettings(ini, FScreenNumber, *this, keys);
    process.FirstRun = keys.FirstRun;
    process.MouseDisabled = keys.DisableMouse;

    // The settings may have moved SetupPosition, so the window and the video area are placed
    // again.
    setWindowRectPx(SetupPosition.toQRect());
    // In config mode the volume read from the file is not copied into volume and DefaultVol.
    if (!process.ConfigMode) SetVolume(volume);
    storeVideoArea();
    // Screen 6 in VantorMode keeps its VNTSCREEN title; every other screen gets ZNDSCREEN again.
    if (!(process.VantorMode && FScreenNumber == 6))
        setWindowTitle(QStringLiteral("ZNDSCREEN") + QString::number(FScreenNumber));
    // Driver value 2 is stored as driver 1 with useDX11 set; OpenGLPanelInit then only logs that
    // request and builds the OpenGL panel.
    if (vDriver == 2) {
        vDriver = 1;
        useDX11 = true;
    }
    // createPlayer returns at once when a player exists, so a second load keeps the current
    // player.
    PlayerAllowed = true;
    createPlayer();
    if (!process.ConfigMode) startFirstRunTimer();
}

bool TVLCForm::saveINISettings() {
    EXEPath = ExePath();
    IniFile ini(ChooseSettingsPath(EXEPath, MediaDir));
    ScreenProcess().FirstRun = 0;
    // Clears the process first-run flag, then writes the current window rectangle and DefaultVol
    // for this screen.
    return WriteScreenSettings(ini, FScreenNumber, windowRectPx(), DefaultVol, *this);
}

ScreenRect TVLCForm::GetScreenPositions(int scrNum) const {
    // Falls back to the executable's path when no settings load has filled EXEPath yet.
    return zindo::GetScreenPositions(EXEPath.isEmpty() ? ExePath() : EXEPath, MediaDir, scrNum);
}

void TVLCForm::startFirstRunTimer() {
    // Also does nothing once the destructor has released the timers.
    if (ScreenProcess().ConfigMode || !firstRunTimer_) return;
    firstRunTimer_->start(kFirstRunDelay_ms);
}

void TVLCForm::firstRunTimerTimer() {
    // One shot: the timer is stopped at once. ScreenState 0 shows the window and any other value
    // hides it; game sounds then load from MediaDir/ZNDSOUNDS/ when a loader hook is set.
    firstRunTimer_->stop();
    if (closing_ || ScreenProcess().ShuttingDown) return;
    if (ScreenState == 0)
        showWindow();
    else
        hide();
    const ScreenProcessState& process = ScreenProcess();
    if (process.LoadGameSounds && !MediaDir.isEmpty()) process.LoadGameSounds(MediaDir + QStringLiteral("ZNDSOUNDS/"));
}

// ---------------------------------------------------------------- geometry

void TVLCForm::setWindowRectPx(const QRect& r) {
    // The rectangle passes through ScreenRect before it is applied, and the video area then
    // follows the new size.
    const ScreenRect bounded = ScreenRect::FromQRect(r);
    setGeometry(bounded.toQRect());
    fitVideoArea();
}

void TVLCForm::fitVideoArea() {
    // With videoFills_ set, the video area covers the whole window. An area set by
    // CustomScreenSize (videoFills_ false) keeps its own rectangle. Either way the area is stored
    // again.
    if (videoFills_) panel_->setGeometry(0, 0, width(), height());
    storeVideoArea();
}

void TVLCForm::storeVideoArea() {
    // SetupPositionVLC is the rectangle paintContent draws frames and custom images into; the GPU
    // panel is sized to cover panel_.
    SetupPositionVLC = panel_->geometry();
    if (OpenGLPanel_) OpenGLPanel_->setGeometry(0, 0, panel_->width(), panel_->height());
}

void TVLCForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitVideoArea();
}

void TVLCForm::SetScreenEx(int x, int y, int width_px, int height_px, int popup) {
    // Only positive coordinates and sizes above 1 replace the current ones, so 0 keeps a value.
    // For example, SetScreenEx(0, 100, 0, 0, 2) moves only the top edge to 100 and then sets
    // ScreenState to 2.
    QRect r = windowRectPx();
    if (x > 0) r.moveLeft(x);
    if (y > 0) r.moveTop(y);
    if (width_px > 1) r.setWidth(width_px);
    if (height_px > 1) r.setHeight(height_px);
    setWindowRectPx(r);
    ScreenState = popup;
}

void TVLCForm::CustomScreenSize(const QString& ScrST) {
    if (ScrST.isEmpty()) return;
    // The string is remembered so PositionReset can apply it again. PlanCustomGeometry reads it
    // against the current size and the other screens' positions; the geometry change is applied,
    // then the extra setting, then an optional workspace ratio.
    CustomScreenSizeString = ScrST;
    try {
        const GeometryPlan plan =
            PlanCustomGeometry(ScrST, size(), [this](int n) { return GetScreenPositions(n); });
        switch (plan.change) {
            case GeometryChange::Hole:
                PunchaHole(plan.rect.x(), plan.rect.y(), plan.rect.width(), plan.rect.height());
                break;
            case GeometryChange::Window:
                setWindowRectPx(plan.rect);
                break;
            case GeometryChange::VideoArea:
                // From now on the video area no longer follows window resizes.
                videoFills_ = false;
                panel_->setGeometry(plan.rect);
                break;
            case GeometryChange::None:
                break;
        }
        switch (plan.extra) {
            case GeometryExtra::Rotate: curRotation = plan.rotation_deg; break;
            case GeometryExtra::PerPixelAlpha: setFormZnDAlpha(); break;
            case GeometryExtra::ChildScreen:
                // A child screen draws in software; PlayMedia later looks up screen ParentZnD and
                // sends its frames there.
                ParentZnD = plan.parentScreen;
                SoftwareDrawing = true;
                break;
            case GeometryExtra::SoftwareDrawing: SoftwareDrawing = true; break;
            case GeometryExtra::None: break;
        }
        if (plan.workspace) SetWorkspace(plan.workspaceWidth, plan.workspaceHeight);
    } catch (...) {
        // A geometry that cannot be applied leaves the rest undone; the window stays usable.
    }
    // Stored even after a failure, so SetupPositionVLC matches whatever geometry was applied.
    storeVideoArea();
}

void TVLCForm::PositionReset() {
    if (!CustomScreenSizeString.isEmpty()) {
        CustomScreenSize(CustomScreenSizeString);
    } else {
        clearMask();  // putting the window back also gives up a hole cut earlier
        // The video area fills the window again before it is placed at SetupPosition.
        videoFills_ = true;
        setWindowRectPx(SetupPosition.toQRect());
    }
    LogLine(QStringLiteral("Position Reset "));
}

void TVLCForm::PunchaHole(int px, int py, int pwidth, int pheight) {
    // The window keeps everything except the given rectangle. With a zero or negative size the
    // mask covers the whole window, which removes an earlier hole but keeps a mask set.
    QRegion region(0, 0, width(), height());
    if (pwidth > 0 && pheight > 0) region -= QRegion(px, py, pwidth, pheight);
    setMask(region);
}

void TVLCForm::SetWorkspace(int wWidth, int wHeight) {
    // Only the height changes, so the window takes the workspace's aspect ratio; ratios within
    // 0.01 of each other leave it alone. For example, a 1920x1200 window and a 1920x1080 workspace
    // give a new height of 1920*1080/1920 = 1080.
    if (wWidth <= 0 || wHeight <= 0 || height() <= 0) return;
    const double windowRatio = static_cast<double>(width()) / height();
    const double workspaceRatio = static_cast<double>(wWidth) / wHeight;
    if (std::fabs(windowRatio - workspaceRatio) <= 0.01) return;
    // width / (wWidth / wHeight), computed so that exact halves stay exact.
    const int64_t newHeight = RoundHalfEven(static_cast<double>(width()) * wHeight / wWidth);
    QRect r = windowRectPx();
    r.setHeight(ClampSizePx(newHeight));
    setWindowRectPx(r);
    // The video area is made to fill the reshaped window again.
    videoFills_ = true;
    fitVideoArea();
    update();
}

void TVLCForm::setStayOnTop(bool on) {
    // Changing window flags hides a shown window, so it is shown again afterwards; an unchanged
    // flag returns early and avoids that hide-and-show.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) show();
}

void TVLCForm::bringToFront() { raise(); }

void TVLCForm::setTransparent(bool on) {
    // Turning keying off drops the shape that paintEvent cut and clears the mask. Turning it on
    // forces software drawing here and in the player, since the key colour is cut from a picture
    // composed in software.
    if (TransparentColor && !on && !keyedShape_.isEmpty()) {
        keyedShape_ = QRegion();
        clearMask();
    }
    TransparentColor = on;
    if (on) SoftwareDrawing = true;  // a keyed window is always drawn in software
    if (player_) {
        player_->setTransparent(on);
        if (on) player_->SetZnDDriver(TZnDDriver::pdSoftware);
    }
}

// ---------------------------------------------------------------- visibility

void TVLCForm::HideWindow() { hide(); }
void TVLCForm::showWindow() { show(); }
void TVLCForm::hideWindow() { hide(); }

void TVLCForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    DebugTrace(QStringLiteral("ZND: ") + QString::number(FScreenNumber) + QStringLiteral("   ") + windowTitle() +
               QStringLiteral(" Form Shown / Restored **"));
    // In VantorMode a shown window is always fully opaque. The current item's play count is set to
    // 1, so PlayMedia's next increment gives 2 and the first-play fade-in does not run again.
    if (ScreenProcess().VantorMode) {
        if (OpenGLPanel_) OpenGLPanel_->SetAlpha(255);
        FadeAlpha = 255;
        if (curMedia) curMedia->playcount = 1;
    }
}

void TVLCForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    DebugTrace(QStringLiteral("ZND: ") + QString::number(FScreenNumber) + QStringLiteral("   ") + windowTitle() +
               QStringLiteral(" Form Hidden **"));
}

void TVLCForm::mousePressEvent(QMouseEvent* event) {
    // The left or middle button starts a drag unless the mouse is disabled; config mode always
    // allows it. The cursor's offset from the window's top-left corner is kept, so the window does
    // not jump.
    const bool dragButton = event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton;
    const ScreenProcessState& process = ScreenProcess();
    if (dragButton && (!process.MouseDisabled || process.ConfigMode)) {
        dragging_ = true;
        dragOffset_px_ = event->globalPosition().toPoint() - windowRectPx().topLeft();
    }
    event->accept();
}

void TVLCForm::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    QRect r = windowRectPx();
    // Keeps the grab point under the cursor. For example, a window at (100, 50) pressed at (130,
    // 60) has offset (30, 10), so a move to (200, 200) puts the window at (170, 190).
    r.moveTopLeft(event->globalPosition().toPoint() - dragOffset_px_);
    setWindowRectPx(r);
}

void TVLCForm::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// ---------------------------------------------------------------- playlists

void TVLCForm::addPlayList(const QString& mediaFolder, int Shuffle, int RestInterval, int plDefaultVol) {
    if (MediaDir.isEmpty()) return;  // no game yet: nothing to scan (never the working folder)
    // The scan is given the clock's local time; a scan that yields no list adds nothing.
    auto list = ScanPlayListFolder(MediaDir, mediaFolder, Shuffle, RestInterval, plDefaultVol, clock_.localNow());
    if (list) PlayLists.append(std::move(list));
}

bool TVLCForm::VideoPlaying() const {
    // True only while a non-background item is current and the queue is not empty. A looping
    // background counts as idle, so PlayListEx resets the priority to 0 and any request may
    // replace it.
    return !MediaList.empty() && curMedia != nullptr && !curMedia->isBackground;
}

// ---------------------------------------------------------------- player

bool TVLCForm::shuttingDown() const { return closing_ || ScreenProcess().ShuttingDown; }

bool TVLCForm::playerPlaying() const { return player_ && player_->GetState() == TVideoState::vsPlaying; }

void TVLCForm::createPlayer() {
    // Runs once per form. The player draws in software when vDriver is 0, when software drawing or
    // keying is on, or when the platform is offscreen or minimal; otherwise it uses OpenGL, whose
    // panel OpenGLPanelInit builds on the first frame.
    if (player_) return;
    player_ = playerFactory_(this, windowTitle());
    if (!player_) return;
    player_->setTransparent(TransparentColor);
    TZnDDriver driver = vDriver == 0 ? TZnDDriver::pdSoftware : TZnDDriver::pdOpenGL;
    if (SoftwareDrawing || TransparentColor) driver = TZnDDriver::pdSoftware;
    // Platforms without OpenGL windows (the headless one) get the software path.
    const QString platform = QGuiApplication::platformName();
    if (driver == TZnDDriver::pdOpenGL && (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))) {
        DebugTrace(QStringLiteral("ZND: ") + QString::number(FScreenNumber) + QStringLiteral(" no OpenGL on ") +
                   platform + QStringLiteral(": software drawing"));
        driver = TZnDDriver::pdSoftware;
    }
    player_->SetZnDDriver(driver);
    drawVideoFrame = true;
    // Small 32-bit bitmaps for the software frame and the child overlay, so paintContent always
    // has both to test before real frames are copied in.
    frames_.curFrame = std::make_unique<TFastBitmap>(10, 10, 32);
    aniFrame_ = std::make_unique<TFastBitmap>(10, 10, 32);
}

void TVLCForm::destroyPlayer() {
    // The timers stop first, so no tick reaches the player after it is gone.
    if (playingTimer_) playingTimer_->stop();
    if (videoTimer_) videoTimer_->stop();
    if (player_) {
        player_->Stop(false);
        player_.reset();
    }
}

void TVLCForm::stopOrPausePlayer() {
    if (!player_) return;
    // PlayStopMode 1 stops the player; any other value only pauses it.
    if (PlayStopMode == 1)
        player_->Stop(false);
    else
        player_->Pause();
}

void TVLCForm::applyItemVolume() {
    // Applies the current item's volume, mapped through GetVolumeLevel.
    if (player_ && curMedia) player_->SetAudioVolume(GetVolumeLevel(curMedia->Volume));
}

// ---------------------------------------------------------------- play requests

void TVLCForm::PlayList(const QString& PlayListName, const QString& PlayFileName) {
    // Ignored while a non-background item is current; otherwise it plays the list's next file at
    // DefaultVol, priority 0, normal play type.
    if (VideoPlaying()) return;
    (void)PlayFileName;  // not used: the playlist's next file plays
    PlayListEx(PlayListName, QString(), DefaultVol, 0, paNormal, 0, QString());
}

// Turns a named request into a queued item. Custom-function requests return at once; the rest need
// a player, a known playlist and a resolvable file. Stop requests, file stops and the special ZND
// lists are handled before the priority checks, and only requests that pass every check are
// queued.
bool TVLCForm::PlayListEx(const QString& PlayListname, const QString& PlayFileName, int lclVolume, int Priority,
                          int PlayType, int Seconds, const QString& /*special*/) {
    if (PlayType == paCustomFunc) {
        CustomJSONMsg(PlayListname);
        if (!PlayFileName.isEmpty() && PlaybackHooks().PostToDriver) PlaybackHooks().PostToDriver(PlayFileName);
        return true;
    }
    if (!player_) return false;  // a screen without media player ignores play requests
    TPlayList* list = getPlayList(PlayListname);
    if (!list) return false;
    const QString file = ResolvePlayFile(MediaDir, *list, PlayListname, PlayFileName);
    if (file.isEmpty()) return false;

    const QDateTime now = clock_.localNow();
    // Seconds since the list last played. A list that has never played counts as INT32_MAX
    // seconds, so its rest interval never holds it back.
    const int64_t elapsed_s = list->LastPlayedTime.isValid() ? list->LastPlayedTime.secsTo(now) : INT32_MAX;
    // When only a background plays or the queue is empty, the current priority is 0, so any
    // positive request outranks it.
    if (!VideoPlaying()) curPriority = 0;
    // higher means a positive priority above the current one; it bypasses the rest-interval check
    // below.
    const bool higher = Priority > 0 && Priority > curPriority;

    // paStopPlayer or priority 999 stops playback when the request's priority is 0 or above the
    // current one. With priority 5 playing, a stop at 3 falls through to the checks below.
    if ((PlayType == paStopPlayer || Priority == 999) && (Priority == 0 || Priority > curPriority)) {
        forceStop();
        return true;
    }
    if (PlayType == paStopFile) {
        // Marks the file's queued items as disabled; PlayMediaNext and the playing timer then drop
        // them.
        StopMediaFile(file);
        return true;
    }
    const QString special = PlayListname.toUpper();
    if (special == QLatin1String("ZNDFRAMES")) {
        // The file becomes the window's frame picture instead of being queued.
        assignFramePNG(file);
        return false;
    }
    if (special == QLatin1String("ZNDALPHAS") || special == QLatin1String("ZNDOVERLAYS")) {
        initTextoverlay();  // the overlay's frame pictures arrive with the label overlay
        return false;
    }
    if (special == QLatin1String("ZNDSHAPES")) return false;  // shape masks arrive with the frames part

    const bool playing = VideoPlaying();
    // paQueueAlways raises a lower priority to the current one, so it passes the next check and is
    // queued behind the playing item.
    if (PlayType == paQueueAlways && playing && Priority < curPriority) Priority = curPriority;
    // A lower priority never interrupts a playing item.
    if (Priority < curPriority && playing) return false;
    // paSkipSamePrty drops a request whose positive priority equals the playing one.
    if (Priority > 0 && Priority == curPriority && playing && PlayType == paSkipSamePrty) return false;
    // A normal request inside the list's rest interval is dropped unless it outranks the current
    // item. For example, with RestInterval 30 and the list played 10 s ago, an equal-priority
    // normal request is refused.
    if (!(elapsed_s >= list->RestInterval || PlayType != paNormal || higher)) return false;

    // -1 takes the list's default volume, and every volume is then kept within 1..200.
    if (lclVolume == -1) lclVolume = list->DefVolume;
    lclVolume = std::clamp(lclVolume, 1, 200);

    auto item = std::make_unique<TCurMedia>(DefaultVol);
    item->playlist = PlayListname;
    item->playfile = file;
    item->Volume = lclVolume;
    item->Priority = Priority;
    item->Length = Seconds;
    // With Seconds > 0, the playing timer ends the item after that time.
    if (Seconds > 0) item->AutoStopTime = now.addSecs(Seconds);
    item->PlayType = PlayType;
    item->PlayListObj = list;
    // The rest interval counts from the time of queueing, not from the time the item starts.
    list->LastPlayedTime = now;
    if (PlayType == paLoop) item->LoopVideo = true;
    // A background item is also copied into backMedia, which PlayMediaNext restarts whenever the
    // queue runs dry.
    if (PlayType == paSetBG) {
        item->LoopVideo = true;
        item->isBackground = true;
        backMedia.playlist = item->playlist;
        backMedia.playfile = item->playfile;
        backMedia.Volume = item->Volume;
        backMedia.LoopVideo = true;
        backMedia.isBackground = true;
    }
    AddPlayMedia(std::move(item));
    return true;
}

void TVLCForm::PlayVideoFile(const QString& PlayListName, const QString& VideoName) {
    // A "DELAY" video name blocks the call for PlayListName milliseconds while the event loop
    // keeps running. Any other name plays that path directly at priority 5, looping unless the
    // name is "NOLOOP".
    if (VideoName == QLatin1String("DELAY")) {
        bool ok = false;
        // For example, "500" waits 500 ms, "abc" waits 200 ms, and a negative number does not wait
        // at all.
        int wait_ms = PlayListName.toInt(&ok);
        if (!ok) wait_ms = kDelayDefault_ms;
        const int64_t until_ms = clock_.monotonicMs() + std::max(0, wait_ms);
        // Wait with the event loop running; leave early when the driver terminates.
        QEventLoop loop;
        // done ends the wait after the full time, and check polls every 20 ms so a shutdown or
        // close ends it sooner. Both timers are local and go away when the call returns.
        auto done = clock_.createTimer([&loop] { loop.quit(); });
        auto check = clock_.createTimer([&] {
            if (ScreenProcess().ShuttingDown || closing_ || clock_.monotonicMs() >= until_ms) loop.quit();
        });
        // Given at least 1 ms, so a zero-length wait still gets a valid timer.
        done->start(std::max(1, wait_ms));
        check->start(20);
        // The loop runs only while time remains, so a zero wait returns without entering it.
        if (clock_.monotonicMs() < until_ms && !ScreenProcess().ShuttingDown) loop.exec();
        return;
    }
    if (PlayListName.isEmpty() || !player_) return;
    // DefaultVol is raised to at least 1 before it becomes the item's volume.
    DefaultVol = std::max(DefaultVol, 1);
    auto item = std::make_unique<TCurMedia>(DefaultVol);
    item->playlist = QStringLiteral("Direct");
    item->playfile = ResolvePath(PlayListName);
    item->PlayType = paNormal;
    item->Priority = 5;
    item->LoopVideo = VideoName != QLatin1String("NOLOOP");
    item->Volume = DefaultVol;
    // Direct plays use the custom-image path, so a jpg, jpeg or png file is shown as a still
    // picture rather than played.
    UseCustomImg = true;
    LogLine(QStringLiteral("PlayVideo ") + QString::number(FScreenNumber) + u' ' + PlayListName);
    while (MediaList.size() > 1) removeQueued(MediaList.size() - 1);
    AddPlayMedia(std::move(item));
}

// ---------------------------------------------------------------- the queue

void TVLCForm::removeQueued(size_t index) {
    // Out-of-range indexes do nothing. Removing the current item clears curMedia first, so it
    // never points at a freed item.
    if (index >= MediaList.size()) return;
    if (MediaList[index].get() == curMedia) curMedia = nullptr;
    MediaList.erase(MediaList.begin() + static_cast<std::ptrdiff_t>(index));
}

void TVLCForm::AddPlayMedia(std::unique_ptr<TCurMedia> newMedia) {
    // New items go to the front of MediaList and start at once, except queued types while
    // something plays, which wait just behind the current item. Items without a file, and every
    // item while ScreenState is 3, are dropped.
    if (!newMedia || newMedia->playfile.isEmpty() || ScreenState == 3) return;
    if (!MediaList.empty() && curMedia) {
        // A request for the file already playing (compared in any letter case) keeps it playing
        // without a restart.
        if (VideoPlaying() && newMedia->playfile.toLower() == curMedia->playfile.toLower()) return;
        // curQueued means the current item is still MediaList's front; a still image has already
        // left the queue.
        const bool curQueued = MediaList.front().get() == curMedia;
        switch (newMedia->PlayType) {
            // Splash types keep the current item queued behind the splash. resume decides whether
            // it later continues from its saved position.
            case paSplashResume: curMedia->resume = true; break;
            case paSplashReset: curMedia->resume = false; break;
            case paQueueSameP:
            case paQueueAlways:
                if (VideoPlaying()) {
                    curMedia->resume = false;
                    // The item goes in at index 1 when the current item is at the front, so it
                    // waits directly behind it; otherwise it goes to the front as the next to
                    // start.
                    const size_t at = curQueued ? 1 : 0;
                    MediaList.insert(MediaList.begin() + static_cast<std::ptrdiff_t>(at), std::move(newMedia));
                    return;
                }
                // When only a background or nothing plays, the current item is dropped and the new
                // one starts now.
                if (curQueued) removeQueued(0);
                break;
            default:
                // Any other play type replaces the current item.
                if (curQueued) removeQueued(0);
                break;
        }
    }
    MediaList.insert(MediaList.begin(), std::move(newMedia));
    PlayMedia();
}

void TVLCForm::PlayMedia() {
    // Starts MediaList.front() as curMedia. Under UseCustomImg, stills are shown as the custom
    // image and leave the queue; every other file goes to the player. Volume, priority, ducking
    // and the window's visibility by ScreenState are then set for both.
    if (MediaList.empty() || ScreenState == 3 || shuttingDown() || !player_) return;
    const QString num = QString::number(FScreenNumber);

    // A child screen finds its parent on its first play and draws into it from then on.
    if (isChildScreen() && !ParentZnDHandle) {
        // Only a form other than this one, at screen ParentZnD, is taken as the parent; until one
        // exists, the lookup is repeated on each play.
        if (auto* parent = dynamic_cast<TVLCForm*>(ScreenForms().at(ParentZnD)); parent && parent != this) {
            ParentZnDHandle = parent;
            player_->SetZnDDriver(TZnDDriver::pdSoftware);
            hide();
        }
    }

    curMedia = MediaList.front().get();
    TCurMedia* item = curMedia;
    // The log shows the path in lower case; the file itself is opened as found on disk.
    const QString fileLower = item->playfile.toLower();
    LogLine(QStringLiteral("PlayMedia ") + num + u' ' + fileLower);
    const QString suffix = QFileInfo(fileLower).suffix();
    // A still image is recognised by its .jpg, .jpeg or .png suffix; "photo.PNG" matches because
    // the path is lowered first.
    const bool isImage = !suffix.isEmpty() && QStringLiteral(".jpg,.jpeg,.png").contains(u'.' + suffix);
    item->isImage = isImage;

    bool shownAsImage = false;
    if (UseCustomImg) {
        if (isImage) {
            LogLine(QStringLiteral("PlayCustomImage ") + num + u' ' + fileLower);
            assignCustomImg(item->playfile);
            if (playerPlaying()) player_->Stop(true);  // its stop report ends the image item
            panel_->hide();
            ClearBackgroundFlag = true;
            // The image leaves the queue but stays the current item until the next one starts.
            std::unique_ptr<TCurMedia> taken = std::move(MediaList.front());
            MediaList.erase(MediaList.begin());
            imageItem_ = std::move(taken);
            curMedia = imageItem_.get();
            update();
            shownAsImage = true;
        } else if (DrawCustomImg && ScreenState != 2 && panel_->isHidden()) {
            LogLine(QStringLiteral("Restore CustomImage ") + num + u' ' + fileLower);
            panel_->show();
            DrawCustomImg = false;
            CustomImgCurFile.clear();
            FrameImgFileCur.clear();
            update();
        }
        // The item's volume is applied again on the next playing report and once playback passes
        // 100 ms.
        wasStoppedVol = true;
    }

    if (!shownAsImage) {
        imageItem_.reset();  // a still image shown before is over now
        // Old frames are not drawn until the new file delivers one.
        hasFrame = false;
        hasAniFrame = false;
        player_->PlayFile(item->playfile);
        // A player still in vsOpening straight after PlayFile is taken as a file that would not
        // open.
        if (player_->GetState() == TVideoState::vsOpening) {
            // The file could not be opened: free the player for the next file. An item ends
            // (through the event queue, never by recursion); a background that cannot play
            // leaves the screen black and open for requests instead of retrying forever.
            LogLine(QStringLiteral("PlayMedia failed ") + num + u' ' + fileLower);
            player_->Stop(false);
            if (!item->isBackground) {
                item->LoopVideo = false;
                PostPlayerMessage(this, WM_PLAYER_STATE, 0, static_cast<intptr_t>(TVideoState::vsStopped));
            }
        }
        // Only the first play (playcount 1) of an unkeyed item fades in, from FadeStep. For
        // example, FadeStep 50 starts at 50, and the playing timer then gives 100 ... 250, 300 and
        // then 255; drawing caps it at 255.
        ++item->playcount;
        if (item->playcount == 1 && FadeStep < 255 && !TransparentColor) {
            FadeAlpha = FadeStep;
            if (OpenGLPanel_) {
                OpenGLPanel_->TransitionFade(255, static_cast<uint8_t>(std::clamp(FadeStep, 0, 255)));
                OpenGLPanel_->SetAlpha(FadeStep);
            }
        } else {
            FadeAlpha = 255;
        }
        LogLine(QStringLiteral("VLC Sent Media ") + num + u' ' + fileLower);
        // Resumes an interrupted item at the position the playing timer last recorded; the flag is
        // used once.
        if (item->resume && item->curPosition > 0) {
            player_->SeekPositionMS(item->curPosition);
            item->resume = false;
        }
    }

    // Volume and priority are applied to stills as well.
    player_->SetAudioVolume(GetVolumeLevel(item->Volume));
    curPriority = item->Priority;

    const int duck = DuckLevelFromPath(item->playfile, DuckDefault);
    // A negative duck level means no ducking; otherwise every screen is ducked to that level, with
    // this screen named.
    if (duck >= 0) DuckAllScreens(duck, FScreenNumber);

    // "@" in the path hides the label overlay for this item (the overlay attaches here).
    HideOverlayDuringPlay = item->playfile.contains(u'@');

    // ScreenState 2 and child screens stay hidden, since a child draws into its parent. Other
    // screens are shown, and a window that was hidden loses any partial fade and shows fully
    // opaque.
    if (ScreenState == 2 || isChildScreen()) {
        hide();
    } else {
        if (isHidden()) {
            show();
            FadeAlpha = 255;
            if (OpenGLPanel_) OpenGLPanel_->SetAlpha(255);
        }
        // The video area stays hidden while a custom image is drawn.
        if (!DrawCustomImg) panel_->show();
        if (ForceFocus) raise();
    }
    if (ForceZBack) lower();
}

void TVLCForm::VlcPlayerMediaPlayerEndReached() {
    // Common end of an item, reached from player reports, the playing timer and forceStop. A
    // running audio fade is cancelled, but the timer stops only when no window fade runs; ducking
    // this screen started is released, then the next item or playlist step follows and
    // FMediaStopped is told.
    if (AudioFadeStart >= 0) {
        AudioFadeStart = -1;
        if (fadeLevel_ < 0 && videoTimer_) videoTimer_->stop();
    }
    if (IsDuckMaster) DuckAllScreens(-1, FScreenNumber);
    IsDuckMaster = false;
    // 100 marks the screen as not ducked; SetVolumeDuck reads the player's volume again only then.
    DUckVol = 100;
    if (playingTimer_) playingTimer_->stop();
    // In playlist mode the list's next file is requested instead of the queue's next item.
    if (isPlayListMode)
        PlayListModeSkip(2);
    else
        PlayMediaNext();
    if (FMediaStopped) FMediaStopped();
}

void TVLCForm::PlayMediaNext() {
    // Picks what follows the current item: the front item again when the current one loops;
    // otherwise the first waiting entry that is neither disabled nor past its auto-stop time;
    // otherwise the background; otherwise stop and hide according to ScreenState.
    if (!curMedia) return;
    // A looping item restarts whatever is at the front of the queue, normally the item itself.
    if (curMedia->LoopVideo) {
        if (!MediaList.empty()) {
            PlayMedia();
            return;
        }
        if (curMedia == imageItem_.get()) return;  // a looping still image simply stays
    }
    try {
        if (MediaList.size() > 1 || (!MediaList.empty() && MediaList.front().get() != curMedia)) {
            // firstWaiting skips the current item when it is still at the front. For example, a
            // queue [current, A expired, B] loses A, then loses current, and B plays.
            const size_t firstWaiting = MediaList.front().get() == curMedia ? 1 : 0;
            const QDateTime now = clock_.localNow();
            // Walks backwards, so erasing an entry does not shift the entries still to be checked.
            for (size_t i = MediaList.size(); i-- > firstWaiting;) {
                const TCurMedia& m = *MediaList[i];
                if (m.Disabled || (m.AutoStopTime.isValid() && m.AutoStopTime < now)) removeQueued(i);
            }
            if (MediaList.size() > firstWaiting) {
                if (firstWaiting == 1) removeQueued(0);
                PlayMedia();
                return;
            }
        }
    } catch (...) {
        // The queue is then treated as holding at most the current item.
    }
    if (!MediaList.empty()) removeQueued(0);
    MediaList.clear();
    curMedia = nullptr;
    imageItem_.reset();

    // A stored background restarts as a new looping item at priority 0.
    if (!backMedia.playfile.isEmpty()) {
        auto bg = std::make_unique<TCurMedia>(DefaultVol);
        bg->playlist = backMedia.playlist;
        bg->playfile = backMedia.playfile;
        bg->Volume = backMedia.Volume;
        bg->Priority = 0;
        bg->LoopVideo = true;
        bg->isBackground = true;
        bg->PlayType = paSetBG;
        MediaList.insert(MediaList.begin(), std::move(bg));
        PlayMedia();
        return;
    }
    // ScreenState 1, 2 and child screens stop or pause and then hide. ScreenState 0 keeps the
    // window but hides the video area. Any other value leaves the player and the window as they
    // are.
    if (ScreenState == 1 || ScreenState == 2 || isChildScreen()) {
        stopOrPausePlayer();
        hide();
    } else if (ScreenState == 0) {
        panel_->hide();
        stopOrPausePlayer();
    }
    SendPlayerStatusMSG();
}

void TVLCForm::forceStop() {
    // Drops everything queued behind the front and stops the current item from looping, then runs
    // the end path. With PlayStopMode 1 and no item left after that, the player is stopped
    // outright.
    curPriority = 0;
    while (MediaList.size() > 1) removeQueued(MediaList.size() - 1);
    if (curMedia) curMedia->LoopVideo = false;
    VlcPlayerMediaPlayerEndReached();
    if (PlayStopMode == 1 && !curMedia && player_) player_->Stop(false);
}

void TVLCForm::stop() {
    if (curMedia) forceStop();
}

void TVLCForm::StopMediaFile(const QString& fname) {
    // Disables every queued item with that file name in any letter case, the current one included.
    // The playing timer ends a disabled current item on its next tick.
    for (auto& m : MediaList) {
        if (m->playfile.compare(fname, Qt::CaseInsensitive) == 0) {
            m->Disabled = true;
            m->LoopVideo = false;
        }
    }
}

void TVLCForm::pause() {
    if (player_) player_->Pause();
}

void TVLCForm::resume() {
    if (player_) player_->Resume();
}

void TVLCForm::vlcplayerstop() {
    // Stops only a playing player, and marks the volume to be applied again on the next play.
    if (!playerPlaying()) return;
    player_->Stop(true);
    wasStoppedVol = true;
}

void TVLCForm::SetLengthSeconds(int StopSec) {
    // Counts from now: 30 ends the current item 30 s later through the playing timer.
    if (curMedia) curMedia->AutoStopTime = clock_.localNow().addSecs(StopSec);
}

void TVLCForm::SetLoop(bool LoopMode) {
    if (curMedia) curMedia->LoopVideo = LoopMode;
}

void TVLCForm::SetBackgroundFile(bool ClearFile) {
    // Makes the current item the background, or clears the background when ClearFile is set.
    // ScreenState 1 and 2 never keep a background, whatever was asked.
    if (!curMedia) return;
    if (ClearFile) {
        backMedia.playlist.clear();
        backMedia.playfile.clear();
        backMedia.LoopVideo = false;
        backMedia.isBackground = false;
    } else {
        backMedia.playlist = curMedia->playlist;
        backMedia.playfile = curMedia->playfile;
        backMedia.Volume = curMedia->Volume;
        backMedia.LoopVideo = true;
        backMedia.isBackground = true;
    }
    if (ScreenState == 1 || ScreenState == 2) {
        backMedia.playlist.clear();
        backMedia.playfile.clear();
        backMedia.LoopVideo = false;
        backMedia.isBackground = false;
    }
}

void TVLCForm::PlayListModeSkip(int skip) {
    if (!curMedia) return;
    const QString name = curMedia->playlist;
    LogLine(name + QStringLiteral(" Skip  ") + QString::number(skip));
    TPlayList* list = getPlayList(name);
    if (!list) return;
    // skip 1 asks for the list's prior file and skip 2 for its next; other values request an empty
    // name. A rest interval of -1 makes the elapsed-time check always pass, and the request goes
    // through PlayListEx at priority 1 with paPlayListStep.
    list->RestInterval = -1;
    QString path;
    if (skip == 1)
        path = list->getPriorFile();
    else if (skip == 2)
        path = list->getNextFile();
    const QString fileName = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    LogLine(name + QStringLiteral(" Playlist play  ") + fileName);
    PlayListEx(name, fileName, DefaultVol, 1, paPlayListStep, 0, QString());
}

void TVLCForm::SendPlayerStatusMSG() {
    // Posts this screen's status only when status reports are enabled and a server hook is set.
    if (!SendPlayerStatus) return;
    const ScreenPlaybackHooks& hooks = PlaybackHooks();
    if (hooks.PostToServer) hooks.PostToServer(PlayerStatusText(FScreenNumber, VideoPlaying()));
}

void TVLCForm::JumpForward(int jPercent) {
    // Moves on by a percentage of the duration, but never past 2 s before the end; stills are not
    // sought. For example, 10 % of 60000 ms is 6000, so from 57000 the target is min(63000, 58000)
    // = 58000.
    if (!curMedia || curMedia->isImage || !player_) return;
    const int64_t duration = player_->DurationMS();
    const int64_t step = RoundHalfEven(jPercent / 100.0 * static_cast<double>(duration));
    player_->SeekPositionMS(std::min(player_->PositionMS() + step, duration - 2000));
}

void TVLCForm::JumpBackward(int jPercent) {
    // Moves back by a percentage but never before 2 s. For example, 10 % back from 3000 ms of a 60
    // s file gives max(-3000, 2000) = 2000.
    if (!curMedia || curMedia->isImage || !player_) return;
    const int64_t duration = player_->DurationMS();
    const int64_t step = RoundHalfEven(jPercent / 100.0 * static_cast<double>(duration));
    player_->SeekPositionMS(std::max<int64_t>(player_->PositionMS() - step, 2000));
}

void TVLCForm::playtest() {
    // Puts the process into config mode and, when ZindoPlayer.mp4 sits beside the executable,
    // queues it as a looping background at priority 0.
    ScreenProcess().ConfigMode = true;
    const QString file = ExePath() + QStringLiteral("ZindoPlayer.mp4");
    if (!FileExistsCI(file)) return;
    auto item = std::make_unique<TCurMedia>(DefaultVol);
    item->playfile = ResolvePath(file);
    item->Volume = DefaultVol;
    item->Priority = 0;
    item->LoopVideo = true;
    item->isBackground = true;
    AddPlayMedia(std::move(item));
}

// ---------------------------------------------------------------- player messages and timers

bool TVLCForm::event(QEvent* e) {
    // Player reports arrive as posted events of two custom types: state reports carry the state in
    // lParam, and frame reports carry the frame's id in wParam. Both are consumed here; every
    // other event goes to QWidget.
    const int type = static_cast<int>(e->type());
    if (type == WM_PLAYER_STATE || type == WM_VIDEO_FRAME) {
        auto* msg = static_cast<TPlayerMessageEvent*>(e);
        try {
            if (type == WM_PLAYER_STATE)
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

void TVLCForm::playerStateMessage(int state) {
    // A close request is handled even while closing. It marks the whole process as shutting down,
    // so every form's timers, paints and player messages stop working too.
    if (state == kScreenCloseRequest) {
        DebugTrace(QStringLiteral("ZND: ") + QString::number(FScreenNumber) + QStringLiteral("   ") + windowTitle() +
                   QStringLiteral(" *** Recived Kill Msg from shutdown **"));
        ScreenProcess().ShuttingDown = true;
        destroyPlayer();
        closing_ = true;
        ScreenForms().clearIf(FScreenNumber, this);
        close();
        return;
    }
    // Once closing, every other report is ignored.
    if (closing_) return;
    // The player is given the file it held back, and the held name is cleared either way.
    if (state == kPlayerPlayBuffered) {
        if (!player_) return;
        const QString file = player_->BufferedPlayFile();
        DebugTrace(QStringLiteral("BUFFERED PLAY!! ") + file);
        if (!file.isEmpty()) player_->PlayFile(file);
        player_->setBufferedPlayFile(QString());
        return;
    }
    switch (static_cast<TVideoState>(state)) {
        case TVideoState::vsStopped:
        case TVideoState::vsEnded:
            // A report that crossed a newer start (the player is on its next file already)
            // belongs to the file before: it must not end the item now playing.
            if (player_ && (player_->GetState() == TVideoState::vsPlaying || player_->GetState() == TVideoState::vsOpening))
                return;
            // A child screen tells its parent to drop the overlay frame it was given.
            if (ParentZnDHandle) ParentZnDHandle->ChildFrame(nullptr);
            VlcPlayerMediaPlayerEndReached();
            break;
        case TVideoState::vsPlaying:
            // Each playing report restarts the playing timer; the item's volume is applied again
            // when a stop had marked it.
            if (wasStoppedVol) applyItemVolume();
            SendPlayerStatusMSG();
            playingTimer_->start(kPlayingTick_ms);
            break;
        default: break;
    }
}

void TVLCForm::playingTimerTimer() {
    // Runs every 50 ms while playing. It advances the fade-in, records the position for resuming,
    // ends disabled items and items past AutoStopTime, and applies the item's volume again once
    // more than 100 ms have played.
    if (shuttingDown() || !curMedia || !player_) return;
    if (FadeAlpha < 256)
        FadeAlpha += FadeStep;
    else
        FadeAlpha = 255;
    curMedia->curPosition = player_->PositionMS();
    if (curMedia->Disabled) {
        VlcPlayerMediaPlayerEndReached();
        return;
    }
    if (wasStoppedVol && curMedia->curPosition > 100) {
        applyItemVolume();
        wasStoppedVol = false;
    }
    if (curMedia->AutoStopTime.isValid() && curMedia->AutoStopTime < clock_.localNow()) {
        // Cleared before ending, so a looping item that restarts is not stopped again at once.
        curMedia->AutoStopTime = QDateTime();
        VlcPlayerMediaPlayerEndReached();
    }
}

// ---------------------------------------------------------------- volume

int TVLCForm::GetVolumeLevel(int Vol) const {
    // Scales the volume by volumeMax percent and keeps the result within 1..200. For example,
    // volume 80 with volumeMax 50 gives 40; volume 1 with volumeMax 10 rounds 0.1 to 0, which is
    // raised to 1.
    const int64_t level = RoundHalfEven(static_cast<double>(Vol) * volumeMax / 100.0);
    return static_cast<int>(std::clamp<int64_t>(level, 1, 200));
}

void TVLCForm::SetVolume(int vol) {
    // Sets both the working volume and DefaultVol, which new items use, without touching the
    // player.
    volume = std::clamp(vol, 1, 200);
    DefaultVol = volume;
}

void TVLCForm::SetCurrentVolume(int vol) {
    // Applies at once to the player and to the current item, and leaves DefaultVol alone.
    volume = std::clamp(vol, 1, 200);
    if (player_) player_->SetAudioVolume(volume);
    if (curMedia) curMedia->Volume = volume;
}

void TVLCForm::SetVolumeDuck(int dVol) {
    // A dVol of 1..200 ducks to that percent of the unducked volume, and -1 fades back; other
    // values do nothing. For example, a player volume of 0.8 gives DUckVol 80, and dVol 50 fades
    // 80 to 40 in steps of 5. -1 then fades 40 back to 80 in steps of 6 and marks the screen
    // unducked.
    if (!playerPlaying()) return;
    if (dVol >= 1 && dVol <= 200) {
        // The player's volume in percent, truncated (a hair added against 0.29 * 100 = 28.99...).
        if (DUckVol == 100) DUckVol = static_cast<int>(player_->Volume() * 100.0 + 1e-4);
        const int start = DUckVol;
        const int end = static_cast<int>(std::clamp<int64_t>(RoundHalfEven(dVol / 100.0 * start), 1, 200));
        AudioDuckFade(start, end, 5);
        DuckVolOrig = end;
    } else if (dVol == -1) {
        DUckVol = std::clamp(DUckVol, 1, 200);
        AudioDuckFade(DuckVolOrig, DUckVol, 6);
        DUckVol = 100;
    }
}

void TVLCForm::AudioDuckFade(int startVol, int EndVol, int VolStep) {
    // Shares the video timer with window fade-outs: while AudioFadeStart is at least 0, each tick
    // steps the volume instead of the window fade.
    AudioFadeStart = startVol;
    AudioFadeEnd = EndVol;
    AudioFadeStep = VolStep;
    videoTimer_->start(videoInterval_ms_);
}

bool TVLCForm::videoTimerActive() const { return videoTimer_ && videoTimer_->isActive(); }
int TVLCForm::videoTimerInterval_ms() const { return videoInterval_ms_; }

void TVLCForm::StartFadeOut(int FT, int FI) {
    // Ignored while the video timer runs a duck or another fade. Opacity falls from 255 by 10 per
    // tick, so the fade ends on the 26th tick. An FI above 30 ms replaces the tick and stays for
    // later fades and ducks.
    if (videoTimer_->isActive()) return;
    setWindowOpacity(1.0);
    fadeLevel_ = 255;
    fadeTimeIN = 10;
    fadeType = FT;
    if (FI > 30) videoInterval_ms_ = FI;
    videoTimer_->start(videoInterval_ms_);
}

void TVLCForm::videoTimerTimer() {
    if (ScreenProcess().ShuttingDown || closing_) return;
    if (AudioFadeStart >= 0) {
        // A running duck fade takes the whole tick; StepDuckFade gives the next volume and whether
        // the target is reached.
        const DuckFadeStep step = StepDuckFade(AudioFadeStart, AudioFadeEnd, AudioFadeStep);
        if (player_) player_->SetAudioVolume(step.value);
        if (step.done) {
            AudioFadeStart = -1;
            videoTimer_->stop();
        } else {
            AudioFadeStart = step.value;
        }
        return;
    }
    // -1 means no window fade is running.
    if (fadeLevel_ < 0) return;
    fadeLevel_ -= fadeTimeIN;
    if (fadeLevel_ <= 0) {
        fadeLevel_ = -1;
        videoTimer_->stop();
        // The fade type picks the follow-up: 0 stops; 1 stops or pauses by PlayStopMode; 2 stops
        // and hides; 3 stops or pauses and hides; other values do nothing more.
        switch (fadeType) {
            case 0: stop(); break;
            case 1:
                if (PlayStopMode == 1)
                    stop();
                else
                    pause();
                break;
            case 2:
                stop();
                hide();
                break;
            case 3:
                if (PlayStopMode == 1)
                    stop();
                else
                    pause();
                hide();
                break;
            default: break;
        }
        // Opacity and volume return to full for whatever plays next.
        setWindowOpacity(1.0);
        SetVolume(volume);
        return;
    }
    setWindowOpacity(fadeLevel_ / 255.0);
    // Audio follows the opacity, never below 1. For example, volume 100 at fade level 128 plays at
    // 50 (100*128/255 = 50.2).
    if (volume > 0 && player_)
        player_->SetAudioVolume(std::max<int>(1, static_cast<int>(RoundHalfEven(volume * fadeLevel_ / 255.0))));
}

// ---------------------------------------------------------------- frame path

void TVLCForm::OpenGLPanelInit() {
    // Builds the GPU panel lazily, on the first OpenGL frame. A keyed window is first moved to
    // software drawing; a software driver or an existing panel ends the call here.
    if (!player_) return;
    if (TransparentColor) player_->SetZnDDriver(TZnDDriver::pdSoftware);
    if (player_->ZnDDriver() != TZnDDriver::pdOpenGL || OpenGLPanel_) return;
    const QString prefix = QStringLiteral("ZND: ") + QString::number(FScreenNumber) + QStringLiteral("   ") + windowTitle();
    if (useDX11) {
        // No Direct3D here: the second GPU panel is the OpenGL one.
        DebugTrace(prefix + QStringLiteral(" == DIRECTX CONTROL CREATED  =="));
        LogLine(QStringLiteral("Screen ") + QString::number(FScreenNumber) +
                QStringLiteral(" Direct3D 11 panel asked for: using the OpenGL panel"));
    } else {
        DebugTrace(prefix + QStringLiteral(" == OPENGL CONTROL STARTUP  =="));
    }
    // The panel is a child of panel_ and covers it, and storeVideoArea keeps it sized later.
    // Rotation, quality (kept within 0..3) and the SDL driver list are handed over before it is
    // shown.
    auto* panel = new TOpenGLVideoControl(panel_, &clock_);
    panel->sdl_drivers = sdlDriver.toUtf8();
    panel->SetZnDName(QStringLiteral("ZND") + QString::number(FScreenNumber));
    panel->setGeometry(0, 0, panel_->width(), panel_->height());
    panel->SetRotation(static_cast<float>(curRotation));
    panel->SetQuality(static_cast<TVideoQuality>(std::clamp(ZndQuality, 0, 3)));
    panel->show();
    OpenGLPanel_ = panel;
}

void TVLCForm::videoFrameMessage(uintptr_t frameId) {
    // Takes the frame the player announced and routes it to the GPU panel, to the parent screen,
    // or into the software frame bitmap. The frame is popped only after it has been handed on or
    // copied.
    if (!player_ || player_->IsStopping() || closing_) return;
    TVideoFrameQueue* queue = player_->VideoQueue();
    if (!queue) return;
    const PVideoFrame frame = queue->Peek();
    // Only the frame this message announced: a later head may still be judged (and dropped)
    // by the render thread.
    if (!frame || reinterpret_cast<uintptr_t>(frame) != frameId) return;
    if (player_->ZnDDriver() == TZnDDriver::pdOpenGL) {
        OpenGLPanelInit();
        if (OpenGLPanel_) OpenGLPanel_->UpdateFrame(frame->Frame);
        hasFrame = true;
    } else if (ParentZnDHandle) {
        // A child only passes its frame on and does not mark a frame of its own.
        ParentZnDHandle->ChildFrame(frame);
    } else if (frames_.CopyFrame(*frame, curRotation)) {
        hasFrame = true;
    }
    queue->Pop();
    // GPU frames render at once; software frames wait for the next paintEvent.
    if (OpenGLPanel_ && player_->ZnDDriver() == TZnDDriver::pdOpenGL)
        renderPanel();  // the panel shows on its own native surface
    else
        update();
}

void TVLCForm::ChildFrame(const TVideoFrame* frame) {
    // Receives a child screen's frame as an overlay. On the GPU panel only BGRA data is used; in
    // software the frame is copied into aniFrame_ and blended over this screen's frame at paint. A
    // null frame ends the overlay.
    if (frame) {
        if (OpenGLPanel_) {
            if (frame->Data && frame->Format == kPixelFormatBgra)
                OpenGLPanel_->SetAniOverlayImage(frame->Width, frame->Height, frame->Data);
            hasFrame = true;
        } else if (player_ && player_->ZnDDriver() != TZnDDriver::pdOpenGL) {
            CopyChildFrame(*frame, curRotation, aniFrame_);
            hasAniFrame = true;
        }
        update();
        return;
    }
    if (OpenGLPanel_) OpenGLPanel_->SetHasAniOverlay(false);
    hasFrame = true;
    update();
    hasAniFrame = false;
}

void TVLCForm::ClearPlayerPanel() {
    // The next paint starts from black; repaint() paints now instead of queueing the paint.
    ClearBackgroundFlag = true;
    repaint();
}

void TVLCForm::renderPanel() {
    // Draws nothing before a frame has arrived. FadeAlpha can run above 255 during a fade-in, so
    // it is capped.
    if (!OpenGLPanel_ || !drawVideoFrame || !hasFrame) return;
    OpenGLPanel_->SetAlpha(std::min(FadeAlpha, 255));
    OpenGLPanel_->Render();
    ++framesPainted_;
}

void TVLCForm::paintEvent(QPaintEvent* event) {
    if (ScreenProcess().ShuttingDown || closing_) return;
    if (TransparentColor && !OpenGLPanel_) {
        // Keyed window: compose the picture off screen, show it, and cut the key colour away
        // from the window's shape (set after this paint, so the paint is not re-entered).
        QImage composed(size(), QImage::Format_RGB32);
        composed.fill(Qt::black);
        {
            QPainter offscreen(&composed);
            paintContent(offscreen);
        }
        QPainter(this).drawImage(0, 0, composed);
        // TransparentColorValue holds red in its low byte, then green, then blue; for example,
        // 0xFF0000 gives blue 255.
        const QColor key(TransparentColorValue & 0xFF, (TransparentColorValue >> 8) & 0xFF,
                         (TransparentColorValue >> 16) & 0xFF);
        // shown covers every pixel that is not of the key colour.
        const QRegion shown(QBitmap::fromImage(composed.createMaskFromColor(key.rgb(), Qt::MaskInColor)));
        const QString platform = QGuiApplication::platformName();
        const bool masks = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
        // The mask is reset only when it changed, and it is queued, since setting it during a
        // paint would start another paint. An empty region would remove the mask and show the
        // whole window, so a 1x1 region stands in; the queued call is skipped when keying was
        // turned off meanwhile.
        if (masks && shown != keyedShape_) {
            keyedShape_ = shown;
            QMetaObject::invokeMethod(
                this, [this] { if (TransparentColor) setMask(keyedShape_.isEmpty() ? QRegion(0, 0, 1, 1) : keyedShape_); },
                Qt::QueuedConnection);
        }
        (void)event;
        return;
    }
    QPainter painter(this);
    paintContent(painter);
}

void TVLCForm::paintContent(QPainter& painter) {
    // Clearing happens once: the flag is reset after one paint.
    if (ClearBackgroundFlag) {
        painter.fillRect(rect(), Qt::black);
        ClearBackgroundFlag = false;
    }
    // Draws in layers: the per-pixel alpha picture, the frame picture, the custom image in the
    // video area, and then the video frame, either by rendering the GPU panel or by drawing the
    // software bitmap at FadeAlpha.
    if (isAlphaPNGOnly && !CustomImg.isNull() && !DrawCustomImg) {
        // Per-pixel alpha mode: the picture is the window's whole content, transparency and all.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, CustomImg);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (DrawFramePNG && !FramePNG.isNull()) painter.drawImage(0, 0, FramePNG);
    if (DrawCustomImg && !CustomImg.isNull()) painter.drawImage(SetupPositionVLC, CustomImg);
    if (!hasFrame || !drawVideoFrame) return;
    if (frames_.TakeNewFrame()) DebugTrace(QStringLiteral(" **NewFrame Size INIT**"));
    if (OpenGLPanel_) {
        renderPanel();
        return;
    }
    // A hidden video area, as while a custom image is shown, draws no frame.
    if (panel_->isHidden() || !frames_.curFrame || !frames_.curFrame->HasPixels()) return;
    TFastBitmap& cur = *frames_.curFrame;
    // The child overlay is blended into this screen's frame bitmap itself, over the bitmap's full
    // size.
    if (hasAniFrame && aniFrame_ && aniFrame_->HasPixels())
        BlendImage32(aniFrame_->bits(), aniFrame_->Width(), aniFrame_->Height(), cur.bits(), cur.Width(), cur.Height(), 0,
                     0, cur.Width(), cur.Height());
    cur.DrawTOFrame(painter, SetupPositionVLC, 0, 0, FadeAlpha);
    ++framesPainted_;
}

// ---------------------------------------------------------------- custom and frame images

void TVLCForm::setFormZnDAlpha() {
    // In per-pixel alpha mode stills fill the window with their transparency.
    // WA_TranslucentBackground is set once, and background filling is turned off so MakeBlack's
    // fill does not cover the picture.
    ZnDAlphaMode = true;
    UseCustomImg = true;
    isAlphaPNGOnly = true;
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
}

void TVLCForm::assignCustomImg(const QString& fname) {
    // A repeat of the current file does nothing. The name is remembered even when loading fails,
    // so that file is not tried again until another name is set.
    if (fname == CustomImgCurFile) return;
    DrawCustomImg = false;
    // ScreenState 3 hides the picture without loading a new one.
    if (ScreenState == 3) return;
    CustomImgCurFile = fname;
    const QString suffix = QFileInfo(fname).suffix();
    if (suffix.isEmpty() || !QStringLiteral(".jpg,.jpeg,.png").contains(u'.' + suffix.toLower())) return;
    QImage image;
    if (!FileExistsCI(fname) || !LoadImageWIC(ResolvePath(fname), image)) return;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The picture is turned to the window's rotation before it is scaled or drawn.
    if (curRotation != 0) RotateBitmap(image, curRotation, true, 0);
    if (isAlphaPNGOnly) {
        // Per-pixel alpha mode: the picture becomes the whole window with its transparency.
        if (image.size() != size()) ScaleBitmapWIC(image, width(), height(), WICBitmapInterpolationModeFant);
        CustomImg = image;
        update();
        return;
    }
    CustomImg = image;
    DrawCustomImg = true;
    update();
}

void TVLCForm::assignFramePNG(const QString& fname) {
    // Loads the frame overlay picture. Only a lower-case ".png" loads, and it is scaled to the
    // window size; a failing resize is logged and leaves the frame hidden.
    if (fname == FrameImgFileCur) return;
    DrawFramePNG = false;
    if (ScreenState == 3) return;
    FrameImgFileCur = fname;
    if (QFileInfo(fname).suffix() != QLatin1String("png") || !FileExistsCI(fname)) return;
    TPngImage png;
    if (!TPngImage::LoadFromFile(ResolvePath(fname), png)) return;
    try {
        if (png.Image.size() != size()) ResizePng(png, width(), height());
    } catch (const EPictureError& e) {
        LogLine(QString::fromUtf8(e.what()));
        return;
    }
    FramePNG = png.Image;
    DrawFramePNG = true;
    // A hidden window in ScreenState 0 is shown with its video area hidden, so the frame picture
    // alone appears.
    if (ScreenState == 0 && isHidden()) {
        panel_->hide();
        show();
    }
    update();
}

// ---------------------------------------------------------------- label overlay and commands
// The label overlay and the custom command language attach here when they exist.

void TVLCForm::initTextoverlay() {}
void TVLCForm::AddLabel(const QString&, const QString&, int, int, int, int, int, int, int, int, int) {}
void TVLCForm::SetLabel(const QString&, const QString&, int, const QString&) {}
void TVLCForm::SetPageNum(int, int, const QString&) {}
void TVLCForm::CustomJSONMsg(const QString&) {}

void TVLCForm::requestClose() {
    // The close is queued, so it runs from the event loop after the current call returns. closing_
    // and the table entry change first so no new command reaches the form, and WA_DeleteOnClose
    // then deletes it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            closing_ = true;
            ScreenForms().clearIf(FScreenNumber, this);  // a closing window takes no more commands
            if (firstRunTimer_) firstRunTimer_->stop();
            if (playingTimer_) playingTimer_->stop();
            if (videoTimer_) videoTimer_->stop();
            close();
        },
        Qt::QueuedConnection);
}

void TVLCForm::retire() {
    // Quiets the form without closing it: the timers stop, the player stops and the window hides.
    // The form stays in the screen table and is not deleted.
    closing_ = true;
    if (firstRunTimer_) firstRunTimer_->stop();
    if (playingTimer_) playingTimer_->stop();
    if (videoTimer_) videoTimer_->stop();
    if (player_) player_->Stop(false);
    hide();
}

}  // namespace zindo
