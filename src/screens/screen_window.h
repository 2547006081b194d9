// TVLCForm: the borderless top-level window of one cabinet screen and the face the command
// dispatcher and the label overlay call. It owns its video area, its GPU panel or frame
// bitmaps and its playlists, and hands its jobs to parts: ScreenLayout (settings and
// geometry), PlayQueue (the media queue and its rules), ScreenPlayMode (playlist mode, stop or
// pause, status messages), ScreenStacking (front or back when an item starts), ScreenVolume
// (current and default volume), ScreenFader (duck and fade-out), ScreenPicture (custom and
// frame pictures, key colour), ScreenFrameState (the frame path's flags, child screens),
// ScreenOverlay (the label overlay) and ScreenPlayback (the player, its reports and the
// timers). The window carries out what the parts decide, and paints.
// Window (GUI) thread only; the player's threads reach it through posted events.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "context/driver_context.h"
#include "context/screen_api.h"
#include "screens/frame_path.h"
#include "screens/frame_state.h"
#include "screens/play_queue.h"
#include "screens/playlist.h"
#include "screens/screen_fader.h"
#include "screens/screen_launch.h"
#include "screens/screen_layout.h"
#include "screens/screen_overlay.h"
#include "screens/screen_picture.h"
#include "screens/screen_play_mode.h"
#include "screens/screen_playback.h"
#include "screens/screen_player.h"
#include "screens/screen_stacking.h"
#include "screens/screen_volume.h"

class QPainter;

namespace zindo::common {
class Clock;
}
namespace zindo::platform {
class OtherWindows;
}
namespace zindo::video {
class TCustomVideoPanel;
}

namespace zindo::screens {


class TVLCForm : public QWidget, public context::ScreenWindowApi {
    Q_OBJECT
public:
    // ctx is the driver's context (it must outlive the window): the screen table, modes,
    // posting, the log, sound, the game and the clock.
    explicit TVLCForm(context::DriverContext& ctx);
    // factory makes the media player when the settings file allows one (tests pass a
    // scripted player); an empty factory means the FFmpeg player on the context's sound.
    TVLCForm(context::DriverContext& ctx, ScreenPlayerFactory factory);
    ~TVLCForm() override;

    // --- ScreenWindowApi ---
    int ScreenNumber() const override { return layout_.screenNumber(); }
    void setScreenNumber(int n) override;

    void InitRoot(const QString& rootDir) override;
    void loadINISettings() override;
    QString MediaFolder() const override { return layout_.MediaDir; }

    void SetScreenEx(int x, int y, int width, int height, int popup) override;
    void HideWindow() override;
    void showWindow() override;
    void hideWindow() override;

    void addPlayList(const QString& mediaFolder, int Shuffle, int RestInterval, int plDefaultVol) override;
    void PlayList(const QString& PlayListName, const QString& PlayFileName) override;
    bool PlayListEx(const QString& PlayListname, const QString& PlayFileName, int lclVolume, int Priority,
                    int PlayType, int Seconds, const QString& special) override;
    void PlayVideoFile(const QString& PlayListName, const QString& PlayFileName) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void SetVolume(int vol) override;
    void SetCurrentVolume(int vol) override;
    void SetLengthSeconds(int StopSec) override;
    void SetLoop(bool LoopMode) override;
    void SetBackgroundFile(bool ClearFile) override;

    void initTextoverlay() override;
    bool HasTextOverlay() const override { return overlay_.exists(); }
    void AddLabel(const QString& Labelname, const QString& Fontname, int Size, int Lcolor, int angle, int xAlign,
                  int YAlign, int xMargin, int yMargin, int PageNum, int lVis) override;
    void SetLabel(const QString& Labelname, const QString& lCaption, int lVisible, const QString& Special) override;
    void SetPageNum(int PageNum, int Seconds, const QString& special) override;
    void CustomJSONMsg(const protocol::CustomCommand& command) override;
    // A custom command text (a play request with action 9, tests): read once, then run.
    void CustomJSONMsg(const QString& text);

    void destroyPlayer() override;
    void requestClose() override;

    void CustomScreenSize(const QString& ScrST) override;
    int screenState() const override { return layout_.ScreenState; }
    void setScreenState(int state) override { layout_.ScreenState = state; }
    void setForceFocus(bool on) override { stacking_.ForceFocus = on; }
    void setVolumeMax(int percent) override { layout_.volumeMax = percent; }
    void setStayOnTop(bool on) override;
    void bringToFront() override;
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    // The transparent key colour on or off; on also sends the player to software drawing.
    void setTransparent(bool on) override;

    // --- The parts ---
    ScreenLayout& Layout() { return layout_; }
    const ScreenLayout& Layout() const { return layout_; }
    PlayQueue& Queue() { return queue_; }
    const PlayQueue& Queue() const { return queue_; }
    // The screen's playlists in the order they were added.
    PlayListCollection& PlayLists() { return playLists_; }
    const PlayListCollection& PlayLists() const { return playLists_; }
    ScreenPlayMode& PlayMode() { return playMode_; }
    const ScreenPlayMode& PlayMode() const { return playMode_; }
    ScreenStacking& Stacking() { return stacking_; }
    const ScreenStacking& Stacking() const { return stacking_; }
    ScreenVolume& Volume() { return volume_; }
    const ScreenVolume& Volume() const { return volume_; }
    ScreenFader& Fader() { return fader_; }
    const ScreenFader& Fader() const { return fader_; }
    ScreenPicture& Picture() { return picture_; }
    const ScreenPicture& Picture() const { return picture_; }
    // The label overlay (its model exists once initTextoverlay ran).
    ScreenOverlay& Overlay() { return overlay_; }
    const ScreenOverlay& Overlay() const { return overlay_; }
    ScreenFrameState& FrameState() { return frameState_; }
    const ScreenFrameState& FrameState() const { return frameState_; }
    overlay::TtextForm* curTextForm() const { return overlay_.form(); }

    // --- Settings ---
    // Writes this screen's section (current window rectangle, DefaultVol under "volume").
    // False when the settings file cannot be written.
    bool saveINISettings();
    ScreenRect GetScreenPositions(int scrNum) const { return layout_.GetScreenPositions(scrNum); }

    // --- Geometry ---
    void PositionReset();
    void PunchaHole(int px, int py, int pwidth, int pheight) { layout_.PunchaHole(px, py, pwidth, pheight); }
    // Re-fits the window to a workspace ratio; when it changed, the player stops, and 100 ms
    // later the head of the queue starts again from its start.
    void SetWorkspace(int wWidth, int wHeight);
    void SetAspect(int /*Wide*/, int /*High*/) {}
    void rotateScreen() {}
    void RecreatePlayer() {}
    void setWindowRectPx(const QRect& r) { layout_.setWindowRectPx(r); }
    QRect windowRectPx() const { return geometry(); }
    QWidget* VLCPanel() const { return panel_; }
    bool videoAreaFillsWindow() const { return layout_.videoAreaFillsWindow(); }

    // --- Playlists and volume ---
    TPlayList* getPlayList(const QString& PlayListName) const { return playLists_.getPlayList(PlayListName); }
    int GetVolumeLevel(int Vol) const;
    bool VideoPlaying() const { return queue_.VideoPlaying(); }

    // --- Playback ---
    void AddPlayMedia(std::unique_ptr<TCurMedia> newMedia);
    virtual void PlayMedia();
    void PlayMediaNext();
    void VlcPlayerMediaPlayerEndReached();
    void forceStop();
    void StopMediaFile(const QString& fname) { queue_.StopFile(fname); }
    void vlcplayerstop();
    void PlayListModeSkip(int skip);
    void SendPlayerStatusMSG();
    void JumpForward(int jPercent);
    void JumpBackward(int jPercent);
    void playtest();
    ScreenPlayer* Player() const { return playback_.player(); }
    bool isChildScreen() const { return frameState_.isChildScreen(); }
    TCurMedia* curMedia() const { return queue_.current(); }
    int curPriority() const { return queue_.curPriority; }
    int queueSize() const { return queue_.size(); }
    // Called when the media on this screen stopped (the label overlay hooks in here).
    std::function<void()> FMediaStopped;

    // --- Volume, ducking, fade-out ---
    void SetVolumeDuck(int dVol) override;
    void AudioDuckFade(int startVol, int EndVol, int VolStep);
    // Starts the timed fade-out (custom command FN 29): FT what happens at its end, FI the
    // tick interval in ms when above 30.
    void StartFadeOut(int FT, int FI);
    int fadeOutLevel() const { return fader_.fadeOutLevel(); }
    bool videoTimerActive() const { return playback_.videoTimerActive(); }
    int videoTimerInterval_ms() const { return fader_.interval_ms(); }

    // --- Frame path and painting ---
    void OpenGLPanelInit();
    // The panel's full-screen effects (custom command FN 60 and 61): with a GPU panel,
    // EF >= 0 and IN > 0 start effect EF at intensity IN for ED seconds (0: until stopped);
    // EF = 0 stops every effect.
    void StartPanelEffect(int EF, double IN, double ED);
    void StopPanelEffects(int EF);
    video::TCustomVideoPanel* OpenGLPanel() const { return OpenGLPanel_; }
    // --- Peers: ducking, a child's frames and its "@" items ---
    bool IsDuckMaster() const override { return fader_.IsDuckMaster; }
    void SetDuckMaster(bool on) override { fader_.IsDuckMaster = on; }
    // A child's frame for this (parent) screen; nullptr when the child stopped.
    void ChildFrame(const video::TVideoFrame* frame) override;
    void HideOverlayForChild(bool hide) override;
    // The parent a child screen draws into, linked on its first play; null before, and once the
    // parent's slot no longer holds that window.
    context::ScreenPeer* parentScreen() const;
    void ClearPlayerPanel();
    // Still pictures are decoded off the window thread; they show once decoded. Pictures above
    // the size limit (kMaxPictureSide_px, kMaxPicturePixels) are refused with a log line.
    void assignCustomImg(const QString& fname);
    void assignFramePNG(const QString& fname);
    // A custom image is still being decoded.
    bool pictureLoading() const;
    // Per-pixel alpha mode: still images become the whole window with their transparency.
    void setFormZnDAlpha();
    // Cuts the window to a shape mask (".bmp"/".msk": every pixel of the top-left pixel's
    // colour is cut away), stretched to the window and again whenever its size changes; an
    // empty name gives the whole window back; a mask that cannot be read removes the shape.
    // Read off the window thread: the shape applies once built.
    void assignZNDShapeMask(const QString& fname);
    // A child screen that hid this screen's label overlay with its "@" file stopped.
    void OnZndChildStop();
    // From now on the player draws in software (a child screen, the sixth geometry item 7);
    // a GPU panel made earlier is given up.
    void switchToSoftwareDrawing();
    const video::TFastBitmap* currentFrame() const { return frames_.curFrame.get(); }
    const video::TFastBitmap* childFrame() const { return aniFrame_.get(); }
    bool newFrameWaiting() const { return frames_.NewFrameBuffer; }
    // Decoder pictures a paint had to make into the frame bitmap first (faded, blended or
    // turned) instead of converting them straight into the window.
    int settledPictures() const { return frames_.settled; }
    // Video pictures put on the screen so far (software draws and panel renders); for
    // measurements.
    uint64_t framesPainted() const { return framesPainted_; }
    // Stops the window's timers and marks it closing: called before it is handed to
    // deleteLater, so a replaced window does nothing more.
    void retire() override;

    // --- What custom commands ask of the window (screen_window_custom.cpp) ---
    context::DriverContext& Context() const { return ctx_; }
    bool PlayerPlaying() const;
    void sendToBack();
    // Shows or hides the window and its label overlay.
    void showWithOverlay();
    void hideWithOverlay();
    // The key colour on or off; with a colour (COLORREF) it becomes the key and the window's
    // background colour.
    void setKeyColour(bool on, std::optional<int> colour);
    // Opacity blending on or off; with a value (0..255) the opacity becomes that.
    void setOpacityBlend(bool on, std::optional<int> value);
    // The opacity the window has when no fade-out runs.
    double restingOpacity() const { return opacityOn_ ? opacityValue_ / 255.0 : 1.0; }
    // The label overlay is hidden for the current item, as an "@" file hides it.
    void hideOverlayForCurrentItem();
    void repaintWithOverlay();
    // Hooking on: the window draws the overlay; off: its own window where a compositor runs.
    void setOverlayHooking(bool on);
    // The windows of other programs on the desktop (the context's desktop section).
    platform::OtherWindows& DesktopWindows();
    // Where the X server has this window (what another program's window is laid over): Qt's
    // own idea of a shown window's place can lag behind a window manager's frame; Qt's place
    // where the X server cannot tell.
    QRect desktopRectPx();

    // --- Other programs over the screen (screen_window_launch.cpp) ---
    // Starts a program of the game and, once its window shows, lays it over the screen.
    void CustomMsgLaunchEXE(const LaunchRequest& request);
    // Opens the game's web page for this screen in a browser window laid over the screen.
    void LaunchBrowserZnD() override;
    // The recording scripts of the program folder's "Recordings" folder.
    void RecordingStart(const QString& outfile, int recAudio);
    void RecordingStop();
    void RecordingCancel();
    // The browser window laid over this screen (0 until one was found).
    uint32_t browserWindow() const { return chrome_hwd_; }
    // Waits for other programs' windows still looking (a launch's lasts its time-out): at most
    // one for a launched program, one for the browser and one settling the browser's window;
    // a newer one of a kind replaces the older.
    int desktopWaitsRunning() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The pop-up menu: "Setup" asks the driver for the setup dialog.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A window whose stored rectangle lies off every monitor (one unplugged since) opens at the
    // primary monitor's top-left corner, with a log line.
    void keepOnAMonitor();
    void firstRunTimerTimer();
    void startFirstRunTimer();
    void setCaptionForNumber();
    QString tracePrefix() const;
    void tellSoftwareFrameSize();
    void createPlayer();
    void playerStateMessage(int state);
    void closeOnRequest();
    void playerOpenFailed();
    void videoFrameMessage(uintptr_t frameId);
    void playingTimerTimer();
    void videoTimerTimer();
    void endFadeOut(int fadeType);
    void restartAfterRefit();
    void applyItemVolume();
    bool showItemAsImage(TCurMedia& item, const QString& num, const QString& fileLower);
    void startItemOnPlayer(TCurMedia& item, const QString& num, const QString& fileLower);
    void linkToParentScreen();
    void showForItem();
    void goIdle();
    void renderPanel();
    void paintContent(QPainter& painter);
    void paintPicture(QPainter& painter);
    // Hides (or shows again) the label overlay for the current item: the parent screen's on a
    // child screen when the parent has one.
    void hideOverlayForItem(bool hide);
    void hideOwnOverlay(bool hide);
    void paintKeyed();
    // The window paints its own background (it is marked opaque): black, unless this paint
    // puts an opaque software video frame over the whole window anyway.
    void paintBackground(QPainter& painter);
    bool softwareFrameCoversWindow() const;
    bool shuttingDown() const;
    // The label overlay changed (hooking mode): while video frames arrive, the next frame's
    // paint draws it; otherwise the window paints now.
    void overlayChanged();
    static constexpr int kOverlayRidesVideo_ms = 100;
    void loadShapeMask(const QString& fname);
    void removeShapeMask();
    void refitShapeMask();
    // Gives the window the shape in force (shape mask, per-pixel alpha picture, key colour).
    void applyWindowShape();
    // A "ZNDALPHAS" or "ZNDOVERLAYS" file: the label overlay's frame picture.
    void assignOverlayPicture(const QString& playlist, const QString& fname);
    // Ends the waits for other programs' windows without their calls.
    void dropDesktopWaits();
    void launchedWindowShown(const LaunchRequest& request, uint32_t window);
    void placeBrowserWindow(uint32_t window);
    void runRecordingScript(const QString& name, const QStringList& arguments, const QString& logName);

    context::DriverContext& ctx_;
    common::Clock& clock_;
    QWidget* panel_;  // the video area (a child widget, freed with the window)
    PlayListCollection playLists_;  // before the queue: its items point into the playlists
    ScreenLayout layout_;
    PlayQueue queue_;
    ScreenPlayMode playMode_;
    ScreenStacking stacking_;
    ScreenVolume volume_;
    ScreenFader fader_;
    ScreenPicture picture_;
    PictureLoader pictureLoader_;  // decodes custom and frame pictures off the window thread
    ScreenPlayback playback_;
    ScreenOverlay overlay_;
    video::TCustomVideoPanel* OpenGLPanel_ = nullptr;
    ScreenFrameState frameState_;
    SoftwareFrames frames_;
    std::unique_ptr<video::TFastBitmap> aniFrame_;
    uint64_t framesPainted_ = 0;
    int64_t lastVideoFrame_ms_ = -1000000;  // when the last video frame arrived
    bool closing_ = false;
    context::ScreenWindowApi* parentScreen_ = nullptr;  // see parentScreen()
    bool overlayHiddenByChild_ = false;  // a child screen's "@" file hid this screen's overlay
    bool dragging_ = false;
    QPoint dragOffset_px_;
    bool opacityOn_ = false;
    int opacityValue_ = 255;
    // The waits for other programs' windows (see desktopWaitsRunning).
    std::unique_ptr<context::WindowSearch::Handle> launchWait_;
    std::unique_ptr<context::WindowSearch::Handle> browserWait_;
    std::unique_ptr<DesktopWait> settleWait_;
    uint32_t chrome_hwd_ = 0;
    QString recordFileName_;  // output file of the last recording started here
};

}  // namespace zindo::screens
