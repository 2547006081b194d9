// TVLCForm: the borderless top-level window of one cabinet screen. Owns its video area
// (VLCPanel), its playlists, its media queue and its first-run timer; holds the screen's
// settings and applies the geometry commands. Window (GUI) thread only.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "screens/playlist.h"
#include "screens/screen_api.h"
#include "screens/screen_settings.h"

namespace zindo {

class Clock;
class Timer;

class TVLCForm : public QWidget, public ScreenWindowApi, public ScreenSettings {
    Q_OBJECT
public:
    explicit TVLCForm(Clock& clock);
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
    int DuckDefault = 60;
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

    PlayListCollection PlayLists;
    std::vector<std::unique_ptr<TCurMedia>> MediaList;
    TCurMedia* curMedia = nullptr;
    TCurMedia backMedia{100};

protected:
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

    Clock& clock_;
    int FScreenNumber = 0;
    QWidget* panel_ = nullptr;
    std::unique_ptr<Timer> firstRunTimer_;
    bool videoFills_ = true;
    bool closing_ = false;
    bool dragging_ = false;
    QPoint dragOffset_px_;
};

}  // namespace zindo
