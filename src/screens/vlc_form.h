// TVLCForm: the borderless top-level window of one cabinet screen. Owns its video area
// (VLCPanel), its media player, its GPU panel or frame bitmaps, its playlists, its media
// queue and its three timers (first run, playing, video); holds the screen's settings,
// applies the geometry commands, runs the play queue, volume, ducking and fades, and paints.
// Window (GUI) thread only; the player's threads reach it through posted events.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "screens/frame_path.h"
#include "screens/playlist.h"
#include "screens/screen_api.h"
#include "screens/screen_player.h"
#include "screens/screen_settings.h"

class QPainter;

namespace zindo {

class Clock;
class Timer;
class TCustomVideoPanel;

class TVLCForm : public QWidget, public ScreenWindowApi, public ScreenSettings {
    Q_OBJECT
public:
    explicit TVLCForm(Clock& clock);
    // factory makes the media player when the settings file allows one (tests pass a
    // scripted player); an empty factory means the FFmpeg player.
    TVLCForm(Clock& clock, ScreenPlayerFactory factory);
    ~TVLCForm() override;

    // --- ScreenWindowApi ---
    int ScreenNumber() const override { return FScreenNumber; }
    void setScreenNumber(int n) override;

    void InitRoot(const QString& rootDir) override;
    void loadINISettings() override;
    QString MediaFolder() const override { return MediaDir; }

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
    bool HasTextOverlay() const override { return false; }
    void AddLabel(const QString& Labelname, const QString& Fontname, int Size, int Lcolor, int angle, int xAlign,
                  int YAlign, int xMargin, int yMargin, int PageNum, int lVis) override;
    void SetLabel(const QString& Labelname, const QString& lCaption, int lVisible, const QString& Special) override;
    void SetPageNum(int PageNum, int Seconds, const QString& special) override;
    void CustomJSONMsg(const QString& text) override;

    void destroyPlayer() override;
    void requestClose() override;

    void CustomScreenSize(const QString& ScrST) override;
    int screenState() const override { return ScreenState; }
    void setScreenState(int state) override { ScreenState = state; }
    void setForceFocus(bool on) override { ForceFocus = on; }
    void setVolumeMax(int percent) override { volumeMax = percent; }
    void setStayOnTop(bool on) override;
    void bringToFront() override;
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    // The transparent key colour on or off; on also sends the player to software drawing.
    void setTransparent(bool on) override;

    // --- Settings ---
    // Writes this screen's section (current window rectangle, DefaultVol under "volume").
    // False when the settings file cannot be written.
    bool saveINISettings();
    ScreenRect GetScreenPositions(int scrNum) const;

    // --- Geometry ---
    void PositionReset();
    void PunchaHole(int px, int py, int pwidth, int pheight);
    void SetWorkspace(int wWidth, int wHeight);
    void SetAspect(int /*Wide*/, int /*High*/) {}
    void rotateScreen() {}
    void RecreatePlayer() {}
    // Places the window in desktop device pixels (kept inside the X11 range) and re-fits
    // the video area when it fills the window.
    void setWindowRectPx(const QRect& r);
    QRect windowRectPx() const { return geometry(); }
    QWidget* VLCPanel() const { return panel_; }
    bool videoAreaFillsWindow() const { return videoFills_; }

    // --- Playlists and volume ---
    TPlayList* getPlayList(const QString& PlayListName) const { return PlayLists.getPlayList(PlayListName); }
    int GetVolumeLevel(int Vol) const;
    bool VideoPlaying() const;

    // --- Playback ---
    void AddPlayMedia(std::unique_ptr<TCurMedia> newMedia);
    virtual void PlayMedia();
    void PlayMediaNext();
    void VlcPlayerMediaPlayerEndReached();
    void forceStop();
    void StopMediaFile(const QString& fname);
    void vlcplayerstop();
    void PlayListModeSkip(int skip);
    void SendPlayerStatusMSG();
    void JumpForward(int jPercent);
    void JumpBackward(int jPercent);
    void playtest();
    ScreenPlayer* Player() const { return player_.get(); }
    bool isChildScreen() const { return ParentZnD >= 0; }
    int queueSize() const { return static_cast<int>(MediaList.size()); }
    // Called when the media on this screen stopped (the label overlay hooks in here).
    std::function<void()> FMediaStopped;

    // --- Volume, ducking, fade-out ---
    void SetVolumeDuck(int dVol);
    void AudioDuckFade(int startVol, int EndVol, int VolStep);
    // Starts the timed fade-out (custom command FN 29): FT what happens at its end, FI the
    // tick interval in ms when above 30.
    void StartFadeOut(int FT, int FI);
    int fadeOutLevel() const { return fadeLevel_; }
    bool videoTimerActive() const;
    int videoTimerInterval_ms() const;

    // --- Frame path and painting ---
    void OpenGLPanelInit();
    TCustomVideoPanel* OpenGLPanel() const { return OpenGLPanel_; }
    // A child's frame for this (parent) screen; nullptr when the child stopped.
    void ChildFrame(const TVideoFrame* frame);
    void ClearPlayerPanel();
    void assignCustomImg(const QString& fname);
    void assignFramePNG(const QString& fname);
    // Per-pixel alpha mode: still images become the whole window with their transparency.
    void setFormZnDAlpha();
    const TFastBitmap* currentFrame() const { return frames_.curFrame.get(); }
    const TFastBitmap* childFrame() const { return aniFrame_.get(); }
    bool newFrameWaiting() const { return frames_.NewFrameBuffer; }
    // Video pictures put on the screen so far (software draws and panel renders); for
    // measurements.
    uint64_t framesPainted() const { return framesPainted_; }
    // Stops the window's timers and marks it closing: called before it is handed to
    // deleteLater, so a replaced window does nothing more.
    void retire();

    // --- Fields ---
    QRect SetupPositionVLC;         // video area inside the window
    QString CustomScreenSizeString; // last custom geometry applied
    QString MediaDir;               // game media folder with trailing "/"
    QString EXEPath;                // program folder with trailing "/"
    int volume = 100;
    int DefaultVol = 100;
    int DUckVol = 100;
    int DuckVolOrig = 100;
    int DuckDefault = 60;
    bool IsDuckMaster = false;
    int AudioFadeStart = -1;
    int AudioFadeEnd = 0;
    int AudioFadeStep = 0;
    int fadeType = 0;
    int fadeTimeIN = 0;
    int ParentZnD = -1;             // parent screen of a child screen
    bool UseCustomImg = true;
    bool ForceFocus = true;
    bool ForceFocusOverlay = true;
    bool ForceZBack = false;
    bool isPlayListMode = false;
    int PlayStopMode = 0;
    bool SendPlayerStatus = false;
    bool HideOverlayDuringPlay = false;
    bool wasStoppedVol = false;
    int curPriority = 0;
    bool ZnDAlphaMode = false;      // per-pixel alpha image mode was requested
    bool SoftwareDrawing = false;   // the player must draw in software (child screen, extra 7)
    bool PlayerAllowed = false;     // the settings file existed: the screen may get a player
    bool TransparentColor = false;  // pixels of the key colour are see-through (painting applies it)
    int TransparentColorValue = 0;  // the key colour, COLORREF 0x00BBGGRR (black)

    // Frame path and painting.
    bool hasFrame = false;
    bool hasAniFrame = false;
    bool drawVideoFrame = false;
    bool ClearBackgroundFlag = false;
    int FadeAlpha = 255;
    QPointer<TVLCForm> ParentZnDHandle;
    QImage CustomImg;
    QString CustomImgCurFile;
    bool DrawCustomImg = false;
    QImage FramePNG;
    QString FrameImgFileCur;
    bool DrawFramePNG = false;
    bool isAlphaPNGOnly = false;

    PlayListCollection PlayLists;
    std::vector<std::unique_ptr<TCurMedia>> MediaList;
    TCurMedia* curMedia = nullptr;
    TCurMedia backMedia{100};

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void firstRunTimerTimer();
    void startFirstRunTimer();
    void fitVideoArea();
    void storeVideoArea();
    void setCaptionForNumber();
    void createPlayer();
    void playerStateMessage(int state);
    void playerOpenFailed();
    void videoFrameMessage(uintptr_t frameId);
    void playingTimerTimer();
    void videoTimerTimer();
    void applyItemVolume();
    void renderPanel();
    void paintContent(QPainter& painter);
    void removeQueued(size_t index);
    void stopOrPausePlayer();
    bool playerPlaying() const;
    bool shuttingDown() const;

    Clock& clock_;
    ScreenPlayerFactory playerFactory_;
    std::unique_ptr<ScreenPlayer> player_;
    std::unique_ptr<TCurMedia> imageItem_;  // a still image shown as custom image, out of the queue
    TCustomVideoPanel* OpenGLPanel_ = nullptr;
    SoftwareFrames frames_;
    std::unique_ptr<TFastBitmap> aniFrame_;
    std::unique_ptr<Timer> playingTimer_;
    std::unique_ptr<Timer> videoTimer_;
    int videoInterval_ms_ = 100;
    int fadeLevel_ = -1;
    uint64_t framesPainted_ = 0;
    QRegion keyedShape_;  // the shape a keyed window was last given  // the fade-out level of this screen, 255 down to 0; -1 when none runs
    int FScreenNumber = 0;
    QWidget* panel_ = nullptr;
    std::unique_ptr<Timer> firstRunTimer_;
    bool videoFills_ = true;
    bool closing_ = false;
    bool dragging_ = false;
    QPoint dragOffset_px_;
};

}  // namespace zindo
