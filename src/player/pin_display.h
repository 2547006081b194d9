// TPinDisplay, one automation object of a client: turns each call into one command text for
// the display driver (queued copy-data, or the legacy posted route), or answers it locally
// (screen status, definitions, window grabs, game values). Destroying it says ZNDX and ends
// the driver with the last connection. Lives on the server's GUI thread; the main window
// owns the shared state it uses. A call that fails throws std::runtime_error; the two
// initialisations, which may wait for the driver, report their end through a callback instead
// (the wait is a state of this object, not a nested event loop).
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zindo::platform {
class EndpointClient;
class X11Windows;
}

namespace zindo::platform {
}

namespace zindo::player {

class TZNDMainForm;

// Largest pixel count a grab may ask for; beyond it the call fails.
constexpr int64_t kMaxGrabPixels = 4096 * 1024;

class TPinDisplay {
public:
    explicit TPinDisplay(TZNDMainForm& form);
    ~TPinDisplay();
    TPinDisplay(const TPinDisplay&) = delete;
    TPinDisplay& operator=(const TPinDisplay&) = delete;

    // How a call that may wait for the driver ends: an empty text on success, else the reason
    // it failed. Called exactly once: at once, when the driver has answered, when the call's
    // own limit has passed, or when the object is destroyed during the wait.
    using Done = std::function<void(const QString& error)>;

    void Init(int ScreenNum, const QString& RootDir, Done done);
    void playlistadd(int ScreenNum, const QString& folder, int sort, int restSeconds);
    void playlistplay(int ScreenNum, const QString& playlist);
    void playlistplayex(int ScreenNum, const QString& playlist, const QString& playfilename, int volume, int forceplay);
    void play(int ScreenNum, const QString& playlist, const QString& playfilename);
    void setAspect(int ScreenNum, int aspectWide, int aspectHigh);
    void setVolume(int ScreenNum, int vol);
    void playpause(int ScreenNum);
    void playresume(int ScreenNum);
    void playstop(int ScreenNum);
    void CloseApp();
    int get_isPlaying(int ScreenNum) const;
    void SetLength(int ScreenNum, int StopSecs);
    void SetLoop(int ScreenNum, int LoopState);
    void SetBackGround(int ScreenNum, int Mode);
    void SetScreenEx(int ScreenNum, int xpos, int ypos, int swidth, int sheight, int popup);
    void B2SData(const QString& tIndex, int Value);
    QString get_B2SFilter();
    void Show(int ScreenNum);
    void Hide(int ScreenNum);
    void B2SInit(const QString& TName, const QString& RomName, Done done);
    // A call of this object is waiting for the driver.
    bool Waiting() const { return driverWait_ != 0; }
    void SendMSG(const QString& cMSG);
    void LabelNew(int ScreenNum, const QString& LabelName, const QString& FontName, int Size, int Color, int Angle, int xAlign,
                  int yAlign, int xMargin, int yMargin, int PageNum, int Visible);
    void LabelSet(int ScreenNum, const QString& LabelName, const QString& Caption, int Visible, const QString& Special);
    void LabelShowPage(int ScreenNum, int PageNum, int Seconds, const QString& Special);
    void LabelInit(int ScreenNum);
    QString get_GetGame() const { return CurGameName; }
    QString get_GetRoot() const;
    void SoundAdd(const QString& sname, const QString& fname, int svol, double sX, double sy, const QString& SP);
    void SoundPlay(const QString& sname);
    void ZnDSound(const QString& sname, int sX, int sy, int sz, int vol, const QString& SP);
    void InitZnDMenu();
    QString get_B2SDisplays() const;
    void setVolumeCurrent(int ScreenNum, int vol);
    int get_GameUpdate(const QString& GameTitle, int Func, int FuncData, const QString& Extra);
    QList<int32_t> GrabDC(int pWidth, int pHeight, const QString& wintitle);
    QString GetVersion() const;
    QList<uint32_t> GrabDC2(int pWidth, int pHeight, const QString& wintitle);
    void playevent(int ScreenNum, const QString& playlist, const QString& playfilename, int volume, int priority, int playtype,
                   int Seconds, const QString& Special);
    void SetPosVideo(int ScreenNum, int StartPos, int EndPos, int Mode, const QString& Special);
    void ZnDClose();

    bool ZNDconnected() const;
    bool UsesNewMsg() const { return useNewMsg; }

private:
    void B2SInitUntil(const QString& TName, const QString& RomName, int64_t deadline_ms, Done done);
    void FinishB2SInit(const QString& msg);
    void FinishInit(int ScreenNum, const QString& RootDir);
    // Runs then() now when the driver has answered or deadline_ms has passed, else once either
    // happens; done gets the failure of then() or, if this object goes first, its end.
    void AwaitDriver(int64_t deadline_ms, std::function<void()> then, Done done);
    void SendPipeMSG(QString text);
    void SetConnected(bool on);
    // Pixels of the grab window (R + G×256 + B×65536 per pixel, rows top to bottom); empty
    // when no window is known.
    std::vector<uint32_t> GrabPixels(int pWidth, int pHeight, const QString& wintitle);

    TZNDMainForm& form_;
    bool ZNDconnected_ = false;
    int32_t connectedGeneration_ = 0;
    QString CurGameName;
    QString srv_title = QStringLiteral("ZindoDisplayMain");
    bool srv_hwd = false;
    uint32_t GrabDC_handle = 0;
    bool isVantor = false;
    int32_t msgCounter = 0;
    bool useNewMsg = false;
    std::unique_ptr<platform::EndpointClient> legacyClient_;
    std::unique_ptr<platform::X11Windows> x11_;
    uint64_t driverWait_ = 0;  // the form's id of this object's wait for the driver
    Done waitingDone_;         // the waiting call's end
};

}  // namespace zindo::player
