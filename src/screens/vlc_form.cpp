#include "screens/vlc_form.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPalette>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "common/clock.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "definitions/line_log.h"
#include "screens/custom_geometry.h"
#include "screens/screen_process.h"
#include "screens/screen_table.h"

namespace zindo {

namespace {

constexpr int kFirstRunDelay_ms = 1000;

void MakeBlack(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

TVLCForm::TVLCForm(Clock& clock)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      clock_(clock) {
    SeedScreenRandomOnce(clock_);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    MakeBlack(this);
    setCursor(Qt::BlankCursor);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("VLCPanel"));
    panel_->setFocusPolicy(Qt::NoFocus);
    panel_->setCursor(Qt::BlankCursor);
    MakeBlack(panel_);

    EXEPath = ExePath();
    setCaptionForNumber();
    setWindowRectPx(SetupPosition.toQRect());
    storeVideoArea();

    firstRunTimer_ = clock_.createTimer([this] { firstRunTimerTimer(); });
    startFirstRunTimer();
}

TVLCForm::~TVLCForm() {
    closing_ = true;
    firstRunTimer_.reset();
    try {
        LogLine(QStringLiteral("ZND Form Destroy ") + QString::number(FScreenNumber));
        LogLine(QStringLiteral("Form Destroy Done ") + QString::number(FScreenNumber));
    } catch (...) {
        // A log that cannot be written must not stop the window from going away.
    }
    ScreenForms().clearIf(FScreenNumber, this);
}

void TVLCForm::setScreenNumber(int n) {
    FScreenNumber = n;
    setCaptionForNumber();
}

void TVLCForm::setCaptionForNumber() {
    const QString prefix = ScreenProcess().VantorMode ? QStringLiteral("VNTSCREEN") : QStringLiteral("ZNDSCREEN");
    setWindowTitle(prefix + QString::number(FScreenNumber));
}

// ---------------------------------------------------------------- settings

void TVLCForm::InitRoot(const QString& rootDir) {
    LogLine(QStringLiteral("Screen InitRoot ") + rootDir);
    MediaDir = ExePath() + QStringLiteral("ZNDVideos/") + rootDir + u'/';
    ScreenProcessState& process = ScreenProcess();
    process.CurrentGameName = rootDir;
    if (!process.SoundSystemInitialised) {
        process.SoundSystemInitialised = true;
        if (process.InitSoundSystem) process.InitSoundSystem();
    }
    if (FileExistsCI(ExePath() + QStringLiteral("SendDebugMsgs.txt"))) process.DebugTraceEnabled = true;
}

void TVLCForm::loadINISettings() {
    LogLine(QStringLiteral("Display Load Settings ") + QString::number(FScreenNumber));
    EXEPath = ExePath();
    if (!DirExistsCI(EXEPath + QStringLiteral("ZNDVideos"))) QDir().mkpath(EXEPath + QStringLiteral("ZNDVideos"));

    ScreenProcessState& process = ScreenProcess();
    const QString mainCopy = MainSettingsPath(EXEPath);
    if (!QFileInfo(mainCopy).isFile()) {
        process.FirstRun = 1;
        return;
    }
    if (process.VantorMode) FadeStep = 50;

    SettingsProcessKeys keys;
    const IniFile ini(ChooseSettingsPath(EXEPath, MediaDir));
    ReadScreenSettings(ini, FScreenNumber, *this, keys);
    process.FirstRun = keys.FirstRun;
    process.MouseDisabled = keys.DisableMouse;

    setWindowRectPx(SetupPosition.toQRect());
    if (!process.ConfigMode) SetVolume(volume);
    storeVideoArea();
    if (!(process.VantorMode && FScreenNumber == 6))
        setWindowTitle(QStringLiteral("ZNDSCREEN") + QString::number(FScreenNumber));
    if (vDriver == 2) {
        vDriver = 1;
        useDX11 = true;
    }
    // The media player itself comes with the playback part; a screen whose settings file
    // was found is the one that gets it.
    PlayerAllowed = true;
    if (!process.ConfigMode) startFirstRunTimer();
}

bool TVLCForm::saveINISettings() {
    EXEPath = ExePath();
    IniFile ini(ChooseSettingsPath(EXEPath, MediaDir));
    ScreenProcess().FirstRun = 0;
    return WriteScreenSettings(ini, FScreenNumber, windowRectPx(), DefaultVol, *this);
}

ScreenRect TVLCForm::GetScreenPositions(int scrNum) const {
    return zindo::GetScreenPositions(EXEPath.isEmpty() ? ExePath() : EXEPath, MediaDir, scrNum);
}

void TVLCForm::startFirstRunTimer() {
    if (ScreenProcess().ConfigMode || !firstRunTimer_) return;
    firstRunTimer_->start(kFirstRunDelay_ms);
}

void TVLCForm::firstRunTimerTimer() {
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
    const ScreenRect bounded = ScreenRect::FromQRect(r);
    setGeometry(bounded.toQRect());
    fitVideoArea();
}

void TVLCForm::fitVideoArea() {
    if (videoFills_) panel_->setGeometry(0, 0, width(), height());
    storeVideoArea();
}

void TVLCForm::storeVideoArea() { SetupPositionVLC = panel_->geometry(); }

void TVLCForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitVideoArea();
}

void TVLCForm::SetScreenEx(int x, int y, int width_px, int height_px, int popup) {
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
                videoFills_ = false;
                panel_->setGeometry(plan.rect);
                break;
            case GeometryChange::None:
                break;
        }
        switch (plan.extra) {
            case GeometryExtra::Rotate: curRotation = plan.rotation_deg; break;
            case GeometryExtra::PerPixelAlpha: ZnDAlphaMode = true; break;
            case GeometryExtra::ChildScreen:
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
    storeVideoArea();
}

void TVLCForm::PositionReset() {
    if (!CustomScreenSizeString.isEmpty()) {
        CustomScreenSize(CustomScreenSizeString);
    } else {
        clearMask();  // putting the window back also gives up a hole cut earlier
        videoFills_ = true;
        setWindowRectPx(SetupPosition.toQRect());
    }
    LogLine(QStringLiteral("Position Reset "));
}

void TVLCForm::PunchaHole(int px, int py, int pwidth, int pheight) {
    QRegion region(0, 0, width(), height());
    if (pwidth > 0 && pheight > 0) region -= QRegion(px, py, pwidth, pheight);
    setMask(region);
}

void TVLCForm::SetWorkspace(int wWidth, int wHeight) {
    if (wWidth <= 0 || wHeight <= 0 || height() <= 0) return;
    const double windowRatio = static_cast<double>(width()) / height();
    const double workspaceRatio = static_cast<double>(wWidth) / wHeight;
    if (std::fabs(windowRatio - workspaceRatio) <= 0.01) return;
    // width / (wWidth / wHeight), computed so that exact halves stay exact.
    const int64_t newHeight = RoundHalfEven(static_cast<double>(width()) * wHeight / wWidth);
    QRect r = windowRectPx();
    r.setHeight(ClampSizePx(newHeight));
    setWindowRectPx(r);
    videoFills_ = true;
    fitVideoArea();
    update();
}

void TVLCForm::setStayOnTop(bool on) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) show();
}

void TVLCForm::bringToFront() { raise(); }

void TVLCForm::setTransparent(bool on) {
    TransparentColor = on;
    if (on) SoftwareDrawing = true;  // a keyed window is always drawn in software
}

// ---------------------------------------------------------------- visibility

void TVLCForm::HideWindow() { hide(); }
void TVLCForm::showWindow() { show(); }
void TVLCForm::hideWindow() { hide(); }

void TVLCForm::mousePressEvent(QMouseEvent* event) {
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
    r.moveTopLeft(event->globalPosition().toPoint() - dragOffset_px_);
    setWindowRectPx(r);
}

void TVLCForm::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// ---------------------------------------------------------------- playlists

void TVLCForm::addPlayList(const QString& mediaFolder, int Shuffle, int RestInterval, int plDefaultVol) {
    if (MediaDir.isEmpty()) return;  // no game yet: nothing to scan (never the working folder)
    auto list = ScanPlayListFolder(MediaDir, mediaFolder, Shuffle, RestInterval, plDefaultVol, clock_.localNow());
    if (list) PlayLists.append(std::move(list));
}

bool TVLCForm::VideoPlaying() const {
    return !MediaList.empty() && curMedia != nullptr && !curMedia->isBackground;
}

// ---------------------------------------------------------------- volume

int TVLCForm::GetVolumeLevel(int Vol) const {
    const int64_t level = RoundHalfEven(static_cast<double>(Vol) * volumeMax / 100.0);
    return static_cast<int>(std::clamp<int64_t>(level, 1, 200));
}

void TVLCForm::SetVolume(int vol) {
    volume = std::clamp(vol, 1, 200);
    DefaultVol = volume;
}

void TVLCForm::SetCurrentVolume(int vol) {
    volume = std::clamp(vol, 1, 200);
    if (curMedia) curMedia->Volume = volume;
}

// ---------------------------------------------------------------- playback
// The media queue and the player arrive with the playback part. Until then a screen has no
// player, and a screen without a player ignores play requests; the operations below keep
// the state they own and start nothing.

void TVLCForm::PlayList(const QString& PlayListName, const QString& PlayFileName) {
    if (VideoPlaying()) return;
    (void)PlayFileName;  // not used: the playlist's next file plays
    PlayListEx(PlayListName, QString(), DefaultVol, 0, paNormal, 0, QString());
}

bool TVLCForm::PlayListEx(const QString&, const QString&, int, int, int, int, const QString&) { return false; }

void TVLCForm::PlayVideoFile(const QString&, const QString&) {}

void TVLCForm::pause() {}
void TVLCForm::resume() {}

void TVLCForm::stop() {
    // forceStop: nothing to end while no item is current.
    if (!curMedia) return;
    curPriority = 0;
}

void TVLCForm::SetLengthSeconds(int StopSec) {
    if (curMedia) curMedia->AutoStopTime = clock_.localNow().addSecs(StopSec);
}

void TVLCForm::SetLoop(bool LoopMode) {
    if (curMedia) curMedia->LoopVideo = LoopMode;
}

void TVLCForm::SetBackgroundFile(bool ClearFile) {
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

void TVLCForm::initTextoverlay() {}
void TVLCForm::AddLabel(const QString&, const QString&, int, int, int, int, int, int, int, int, int) {}
void TVLCForm::SetLabel(const QString&, const QString&, int, const QString&) {}
void TVLCForm::SetPageNum(int, int, const QString&) {}
void TVLCForm::CustomJSONMsg(const QString&) {}

void TVLCForm::destroyPlayer() {}

void TVLCForm::requestClose() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            closing_ = true;
            ScreenForms().clearIf(FScreenNumber, this);  // a closing window takes no more commands
            if (firstRunTimer_) firstRunTimer_->stop();
            close();
        },
        Qt::QueuedConnection);
}

void TVLCForm::retire() {
    closing_ = true;
    if (firstRunTimer_) firstRunTimer_->stop();
    hide();
}

}  // namespace zindo
