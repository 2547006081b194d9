// A screen window as the rest of the driver sees it: ScreenPeer is what screens ask of one
// another (ducking, a child's frames, a parent's label overlay), ScreenWindowApi adds the
// operations the command dispatcher and game start-up call. TVLCForm implements both; tests put
// a recording double behind them. Window thread only.
#pragma once

#include <QString>
#include <cstdint>

namespace zindo::protocol {
class CustomCommand;
}
namespace zindo::video {
struct TVideoFrame;
}

namespace zindo::context {

class ScreenPeer {
public:
    virtual ~ScreenPeer() = default;

    // Ducking: one screen at a time is the master whose sound the others duck under.
    virtual bool IsDuckMaster() const { return false; }
    virtual void SetDuckMaster(bool /*on*/) {}
    virtual void SetVolumeDuck(int /*dVol*/) {}
    virtual void SetVolume(int vol) = 0;

    // Child screens: a child draws its pictures into its parent (nullptr when the child's item
    // ended) and may hide the parent's label overlay while its "@" item plays.
    virtual void ChildFrame(const video::TVideoFrame* /*frame*/) {}
    virtual bool HasTextOverlay() const = 0;
    virtual void HideOverlayForChild(bool /*hide*/) {}
};

class ScreenWindowApi : public ScreenPeer {
public:
    virtual int ScreenNumber() const = 0;
    virtual void setScreenNumber(int n) = 0;

    // Settings (type 1).
    virtual void InitRoot(const QString& rootDir) = 0;
    virtual void loadINISettings() = 0;
    virtual QString MediaFolder() const = 0;  // ExePath + "ZNDVideos/" + root + "/"

    // Geometry and visibility.
    virtual void SetScreenEx(int x, int y, int width, int height, int popup) = 0;  // type 3
    virtual void HideWindow() = 0;                                                   // type 4
    virtual void showWindow() = 0;  // type 23 "show"
    virtual void hideWindow() = 0;  // type 23 "hide": a plain hide

    // Playlists and playback.
    virtual void addPlayList(const QString& mediaFolder, int Shuffle, int RestInterval, int plDefaultVol) = 0;
    virtual void PlayList(const QString& PlayListName, const QString& PlayFileName) = 0;
    virtual bool PlayListEx(const QString& PlayListname, const QString& PlayFileName, int lclVolume, int Priority,
                            int PlayType, int Seconds, const QString& special) = 0;
    virtual void PlayVideoFile(const QString& PlayListName, const QString& PlayFileName) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual void SetCurrentVolume(int vol) = 0;
    virtual void SetLengthSeconds(int StopSec) = 0;
    virtual void SetLoop(bool LoopMode) = 0;
    virtual void SetBackgroundFile(bool ClearFile) = 0;

    // Label overlay and custom commands.
    virtual void initTextoverlay() = 0;
    virtual void AddLabel(const QString& Labelname, const QString& Fontname, int Size, int Lcolor, int angle,
                          int xAlign, int YAlign, int xMargin, int yMargin, int PageNum, int lVis) = 0;
    virtual void SetLabel(const QString& Labelname, const QString& lCaption, int lVisible, const QString& Special) = 0;
    virtual void SetPageNum(int PageNum, int Seconds, const QString& special) = 0;
    // A custom command already read (a screen-scoped one, or a driver-scoped one sent to this
    // screen alone); every screen a command goes to gets the same value.
    virtual void CustomJSONMsg(const protocol::CustomCommand& command) = 0;

    // Shutdown path of the driver core: destroy the media player, then ask the window to
    // close itself (the 12345 request, handled later on the event loop).
    virtual void destroyPlayer() = 0;
    virtual void requestClose() = 0;
    // A window taken out of its slot stops its timers and hides at once; it is deleted later.
    virtual void retire() {}

    // Used by game initialisation (screen modes, custom geometry). Defaults do nothing so
    // test doubles need not implement them.
    virtual void CustomScreenSize(const QString& /*ScrST*/) {}
    virtual int screenState() const { return 0; }
    virtual void setScreenState(int /*state*/) {}
    virtual void setForceFocus(bool /*on*/) {}
    virtual void setVolumeMax(int /*percent*/) {}
    virtual void setStayOnTop(bool /*on*/) {}
    virtual void bringToFront() {}
    virtual void setCaption(const QString& /*caption*/) {}
    // Transparent where the key colour shows (and software drawing for its player), or not.
    virtual void setTransparent(bool /*on*/) {}
    // Shows the screen's web page in a browser window laid over it (screen mode "JavaScript").
    virtual void LaunchBrowserZnD() {}
};

}  // namespace zindo::context
