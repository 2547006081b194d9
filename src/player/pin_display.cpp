#include "player/pin_display.h"

#include <QImage>
#include <QStandardPaths>
#include <limits>
#include <stdexcept>

#include "common/clock.h"
#include "common/debug_trace.h"
#include "protocol/command.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/textfile.h"
#include "definitions/game_definitions.h"
#include "platform/endpoint.h"
#include "platform/x11_windows.h"
#include "player/server_window.h"
#include "protocol/message_text.h"

namespace zindo::player {

namespace {

using protocol::kNoScreenSN;
using protocol::Quote;
using protocol::Write;
using W = protocol::Writer;

constexpr int kLegacyCounterWrap = 9999;
constexpr int kPostTimeout_ms = 200;
const QString kMenuTitle = QStringLiteral("ZNDMENU");

// -1 when the file cannot be read, -2 when its first line is not an integer.
int ReadFirstLineInteger(const QString& path) {
    const std::optional<QString> text = common::ReadTextFile(path);
    if (!text) return -1;
    const QStringList lines = common::SplitTextLines(*text);
    const std::optional<int32_t> v = common::ParseIniInteger(lines.value(0).trimmed());
    return v ? *v : -2;
}

// A game name that would leave the media folder ("..", an absolute path) is refused with a
// trace line, the way playlist folders are kept inside their game's folder.
bool RefusesGameName(const char* call, const QString& game) {
    if (definitions::StaysInsideFolder(game)) return false;
    constexpr qsizetype kLoggedNameChars = 260;  // hostile names may be megabytes long
    common::DebugTrace(QStringLiteral("ZNDPLAYER: %1 refused, the game name leaves the media folder: %2")
                           .arg(QLatin1String(call), game.left(kLoggedNameChars)));
    return true;
}

}  // namespace

TPinDisplay::TPinDisplay(TZNDMainForm& form) : form_(form) {}

TPinDisplay::~TPinDisplay() {
    if (driverWait_) {
        // The object goes while a call waits for the driver (its client ended): the call ends
        // here and changes nothing more.
        form_.CancelDriverWait(driverWait_);
        driverWait_ = 0;
        if (Done done = std::move(waitingDone_)) done(QStringLiteral("The object was released while it waited for the driver"));
    }
    if (!ZNDconnected()) return;
    SendPipeMSG(protocol::ControlText(protocol::ControlWord::Disconnect));
    std::lock_guard lock(form_.CountLock);
    form_.ConnectionCount -= 1;
    if (form_.ConnectionCount < 1 && !isVantor) form_.KillDriver(srv_title);
}

bool TPinDisplay::ZNDconnected() const { return ZNDconnected_ && connectedGeneration_ == form_.DriverGeneration; }

void TPinDisplay::SetConnected(bool on) {
    ZNDconnected_ = on;
    connectedGeneration_ = form_.DriverGeneration;
}

void TPinDisplay::SendPipeMSG(QString text) {
    if (text.isEmpty()) return;
    if (!srv_hwd) {
        srv_hwd = platform::EndpointExists(srv_title);
        form_.NoteDroppedText(QStringLiteral("driver window not known"), text);
        return;
    }
    msgCounter += 1;
    if (useNewMsg) {
        // A text the transport would cut would arrive as broken JSON: it is not sent at all.
        if (text.toUtf8().size() > kCopyDataMaxBytes) {
            common::DebugTrace(QStringLiteral("ZNDPLAYER:  message longer than %1 bytes dropped").arg(kCopyDataMaxBytes));
            form_.NoteDroppedText(QStringLiteral("too long"), text);
            return;
        }
        std::lock_guard lock(form_.SenderLock);
        (isVantor ? form_.JsonSenderMenu : form_.JsonSenderMain).SendMsg(text);
        return;
    }
    if (text.endsWith(u'}')) {
        text.chop(1);
        text += QStringLiteral(",\"qi\":") + QString::number(msgCounter) + u'}';
    }
    if (msgCounter > kLegacyCounterWrap) msgCounter = 0;
    if (text.size() > platform::kAtomMaxChars) {
        common::DebugTrace(QStringLiteral("ZNDPLAYER:  message longer than %1 characters dropped").arg(platform::kAtomMaxChars));
        form_.NoteDroppedText(QStringLiteral("too long"), text);
        return;
    }
    if (!legacyClient_) legacyClient_ = std::make_unique<platform::EndpointClient>(srv_title);
    if (legacyClient_->postPipeMsg(text, kPostTimeout_ms) != platform::SendResult::Delivered)
        form_.NoteDroppedText(QStringLiteral("not delivered"), text);
}

// ---------------------------------------------------------------------------------------
// Initialisation

void TPinDisplay::AwaitDriver(int64_t deadline_ms, std::function<void()> then, Done done) {
    auto finish = [then = std::move(then), done] {
        try {
            then();
        } catch (const std::exception& e) {
            const QString what = QString::fromLocal8Bit(e.what());
            done(what.isEmpty() ? QStringLiteral("Unknown exception") : what);  // never a null text
            return;
        }
        done(QString());
    };
    if (form_.DriverStartedFlag || deadline_ms <= form_.clock().monotonicMs()) {
        finish();
        return;
    }
    waitingDone_ = std::move(done);
    driverWait_ = form_.WaitForDriver(deadline_ms, [this, finish = std::move(finish)] {
        driverWait_ = 0;
        waitingDone_ = nullptr;
        finish();
    });
}

void TPinDisplay::B2SInit(const QString& TName, const QString& RomName, Done done) {
    B2SInitUntil(TName, RomName, form_.DriverWaitDeadline(), std::move(done));
}

void TPinDisplay::B2SInitUntil(const QString& TName, const QString& RomName, int64_t deadline_ms, Done done) {
    const QString game = RomName.isEmpty() ? TName : RomName;
    if (RefusesGameName("B2SInit", game)) return done(QString());
    CurGameName = form_.PlayerPath + QStringLiteral("ZNDVideos/") + game;
    isVantor = srv_title == kMenuTitle;
    form_.DriverExeName = isVantor ? QStringLiteral("ZindoDisplayX.exe") : QStringLiteral("ZindoDisplay.exe");
    const QString driverIni = CurGameName + QStringLiteral("/useZnDDriver.ini");
    if (common::FileExistsCI(driverIni))
        form_.DriverExeName = common::IniFile(common::ResolvePath(driverIni)).ReadString(QStringLiteral("ZINDO"), QStringLiteral("Driver"), QStringLiteral("ZindoDisplay.exe"));

    const int major = form_.DriverMajorVersion(form_.DriverExeName);
    common::DebugTrace(QStringLiteral("ZNDPLAYER: ") + form_.DriverPath(form_.DriverExeName) + QStringLiteral(" version: ") + QString::number(major));
    useNewMsg = major > 1;
    common::DebugTrace(useNewMsg ? QStringLiteral("ZNDPLAYER:  Using v2 Message Protocol") : QStringLiteral("ZNDPLAYER:  Using v1.5 Message Protocol"));

    if (isVantor) {
        if (useNewMsg) {
            if (platform::EndpointExists(kMenuTitle)) {
                srv_hwd = true;
                std::lock_guard lock(form_.SenderLock);
                if (form_.JsonSenderMenu.TargetWindow().isEmpty()) {
                    form_.JsonSenderMenu.SetTargetWindow(kMenuTitle);
                    form_.JsonSenderMenu.Start();
                }
            }
        }
        SendPipeMSG(protocol::ControlText(protocol::ControlWord::Hello));
    } else {
        form_.StartDriver();
    }

    if (form_.DefinitionsCopy && form_.DefinitionsCopy->TableRootDir.compare(CurGameName, Qt::CaseInsensitive) != 0)
        form_.DefinitionsCopy.reset();
    if (!form_.DefinitionsCopy) form_.DefinitionsCopy = std::make_unique<definitions::TZndInterface>(CurGameName);

    if (!form_.DefinitionsCopy->active) {
        form_.DefinitionsCopy.reset();
        return done(QString());
    }
    const QString msg = Write(W::B2SInit, {kNoScreenSN, Quote(TName), Quote(RomName)});
    // The menu's driver is not waited for.
    AwaitDriver(isVantor ? std::numeric_limits<int64_t>::min() : deadline_ms, [this, msg] { FinishB2SInit(msg); }, std::move(done));
}

void TPinDisplay::FinishB2SInit(const QString& msg) {
    srv_hwd = platform::EndpointExists(srv_title);
    if (isVantor || form_.DriverStartedFlag) {
        SendPipeMSG(msg);
        if (!ZNDconnected()) {
            SendPipeMSG(protocol::ControlText(protocol::ControlWord::Connect));
            if (!isVantor) {
                std::lock_guard lock(form_.CountLock);
                form_.ConnectionCount += 1;
            }
            SetConnected(true);
        }
    }
}

void TPinDisplay::Init(int ScreenNum, const QString& RootDir, Done done) {
    if (RefusesGameName("Init", RootDir)) return done(QString());
    const int64_t deadline_ms = form_.DriverWaitDeadline();  // one limit for the whole call
    auto finish = [this, ScreenNum, RootDir] { FinishInit(ScreenNum, RootDir); };
    bool started = false;
    {
        std::lock_guard lock(form_.CountLock);
        form_.ForgetDeadDriver();
        started = form_.DriverStartedFlag;
    }
    if (started) return AwaitDriver(deadline_ms, std::move(finish), std::move(done));
    B2SInitUntil(QString(), RootDir, deadline_ms, [this, deadline_ms, finish, done](const QString& error) {
        if (!error.isNull()) return done(error);
        AwaitDriver(isVantor ? std::numeric_limits<int64_t>::min() : deadline_ms, finish, done);
    });
}

void TPinDisplay::FinishInit(int ScreenNum, const QString& RootDir) {
    const QString msg = Write(W::Init, {ScreenNum, Quote(RootDir)});
    srv_hwd = platform::EndpointExists(srv_title);
    if (isVantor || form_.DriverStartedFlag) SendPipeMSG(msg);
    if (!ZNDconnected()) {
        SendPipeMSG(protocol::ControlText(protocol::ControlWord::Connect));
        SetConnected(true);
    }
    CurGameName = form_.PlayerPath + QStringLiteral("ZNDVideos/") + RootDir;
}

void TPinDisplay::InitZnDMenu() {
    srv_title = kMenuTitle;
    srv_hwd = platform::EndpointExists(srv_title);
    legacyClient_.reset();
}

void TPinDisplay::CloseApp() {
    SendPipeMSG(protocol::ControlText(protocol::ControlWord::Disconnect));
    ZNDconnected_ = false;
}

void TPinDisplay::ZnDClose() {
    form_.KillDriver(srv_title);
    form_.ConnectionCount = 0;
    ZNDconnected_ = false;
}

// ---------------------------------------------------------------------------------------
// Commands

void TPinDisplay::playlistadd(int ScreenNum, const QString& folder, int sort, int restSeconds) {
    SendPipeMSG(Write(W::playlistadd, {ScreenNum, Quote(folder), sort, restSeconds}));
}

void TPinDisplay::playlistplay(int ScreenNum, const QString& playlist) {
    SendPipeMSG(Write(W::playlistplay, {ScreenNum, Quote(playlist)}));
}

void TPinDisplay::playlistplayex(int ScreenNum, const QString& playlist, const QString& playfilename, int volume, int forceplay) {
    SendPipeMSG(Write(W::playlistplayex, {ScreenNum, Quote(playlist), Quote(playfilename), volume, forceplay}));
}

void TPinDisplay::play(int ScreenNum, const QString& playlist, const QString& playfilename) {
    SendPipeMSG(Write(W::play, {ScreenNum, Quote(playlist), Quote(playfilename)}));
}

void TPinDisplay::setAspect(int ScreenNum, int aspectWide, int aspectHigh) {
    SendPipeMSG(Write(W::setAspect, {ScreenNum, aspectWide, aspectHigh}));
}

void TPinDisplay::setVolume(int ScreenNum, int vol) {
    SendPipeMSG(Write(W::setVolume, {ScreenNum, vol}));
}

void TPinDisplay::setVolumeCurrent(int ScreenNum, int vol) {
    SendPipeMSG(Write(W::setVolumeCurrent, {ScreenNum, vol}));
}

void TPinDisplay::playpause(int ScreenNum) { SendPipeMSG(Write(W::playpause, {ScreenNum})); }
void TPinDisplay::playresume(int ScreenNum) { SendPipeMSG(Write(W::playresume, {ScreenNum})); }
void TPinDisplay::playstop(int ScreenNum) { SendPipeMSG(Write(W::playstop, {ScreenNum})); }
void TPinDisplay::Show(int ScreenNum) { SendPipeMSG(Write(W::Show, {ScreenNum})); }
void TPinDisplay::Hide(int ScreenNum) { SendPipeMSG(Write(W::Hide, {ScreenNum})); }

int TPinDisplay::get_isPlaying(int ScreenNum) const {
    if (ScreenNum < 0 || ScreenNum >= kScreenStatusSlots) return -1;
    return form_.ScreenStatus[static_cast<size_t>(ScreenNum)];
}

void TPinDisplay::SetLength(int ScreenNum, int StopSecs) {
    SendPipeMSG(Write(W::SetLength, {ScreenNum, StopSecs}));
}

void TPinDisplay::SetLoop(int ScreenNum, int LoopState) {
    SendPipeMSG(Write(W::SetLoop, {ScreenNum, LoopState}));
}

void TPinDisplay::SetBackGround(int ScreenNum, int Mode) {
    SendPipeMSG(Write(W::SetBackGround, {ScreenNum, Mode}));
}

void TPinDisplay::SetScreenEx(int ScreenNum, int xpos, int ypos, int swidth, int sheight, int popup) {
    SendPipeMSG(Write(W::SetScreenEx, {ScreenNum, xpos, ypos, swidth, sheight, popup}));
}

void TPinDisplay::B2SData(const QString& tIndex, int Value) { SendPipeMSG(protocol::WriteTriggerData(tIndex, Value)); }

QString TPinDisplay::get_B2SFilter() {
    if (form_.DefinitionsCopy && form_.DefinitionsCopy->active) return form_.DefinitionsCopy->getFilterSt();
    return QStringLiteral("EMPTY");
}

QString TPinDisplay::get_B2SDisplays() const {
    if (form_.DefinitionsCopy && form_.DefinitionsCopy->active) return form_.DefinitionsCopy->getScreensInfo();
    return QStringLiteral("EMPTY");
}

void TPinDisplay::SendMSG(const QString& cMSG) { SendPipeMSG(cMSG); }

void TPinDisplay::LabelNew(int ScreenNum, const QString& LabelName, const QString& FontName, int Size, int Color, int Angle, int xAlign,
                           int yAlign, int xMargin, int yMargin, int PageNum, int Visible) {
    SendPipeMSG(Write(W::LabelNew, {ScreenNum, Quote(LabelName), Quote(FontName), Size, Color, Angle, xAlign, yAlign, xMargin,
                                    yMargin, PageNum, Visible}));
}

void TPinDisplay::LabelSet(int ScreenNum, const QString& LabelName, const QString& Caption, int Visible, const QString& Special) {
    SendPipeMSG(Write(W::LabelSet, {ScreenNum, Quote(LabelName), Quote(Caption), Visible, Quote(Special)}));
}

void TPinDisplay::LabelShowPage(int ScreenNum, int PageNum, int Seconds, const QString& Special) {
    SendPipeMSG(Write(W::LabelShowPage, {ScreenNum, PageNum, Seconds, Quote(Special)}));
}

void TPinDisplay::LabelInit(int ScreenNum) { SendPipeMSG(Write(W::LabelInit, {ScreenNum})); }

QString TPinDisplay::get_GetRoot() const { return form_.PlayerPath + QStringLiteral("ZNDVideos/"); }

void TPinDisplay::SoundAdd(const QString& sname, const QString& fname, int svol, double sX, double sy, const QString& SP) {
    SendPipeMSG(Write(W::SoundAdd, {kNoScreenSN, sname, fname, svol, sX, sy, Quote(SP)}));
}

void TPinDisplay::SoundPlay(const QString& sname) {
    SendPipeMSG(Write(W::SoundPlay, {kNoScreenSN, sname}));
}

void TPinDisplay::ZnDSound(const QString& sname, int sX, int sy, int sz, int vol, const QString& SP) {
    SendPipeMSG(Write(W::ZnDSound, {kNoScreenSN, sname, sX, sy, sz, vol, Quote(SP)}));
}

void TPinDisplay::playevent(int ScreenNum, const QString& playlist, const QString& playfilename, int volume, int priority, int playtype,
                            int Seconds, const QString& Special) {
    SendPipeMSG(Write(W::playevent,
                      {ScreenNum, Quote(playlist), Quote(playfilename), volume, priority, playtype, Seconds, Quote(Special)}));
}

void TPinDisplay::SetPosVideo(int ScreenNum, int StartPos, int EndPos, int Mode, const QString& Special) {
    SendPipeMSG(Write(W::SetPosVideo, {ScreenNum, StartPos, EndPos, Mode, Quote(Special)}));
}

QString TPinDisplay::GetVersion() const { return form_.VersionString; }

// ---------------------------------------------------------------------------------------
// Game values and window grabs

int TPinDisplay::get_GameUpdate(const QString& GameTitle, int Func, int FuncData, const QString& Extra) {
    if (!x11_) x11_ = std::make_unique<platform::X11Windows>();
    auto window = [&] { return x11_->findWindowByTitle(GameTitle); };
    switch (Func) {
    case 0: return window() ? 1 : 0;
    case 1:
    case 2:
        if (const uint32_t w = window()) x11_->sendKey(FuncData, Func == 1, w);
        return 0;
    case 4:
    case 5:
        if (window()) x11_->sendKey(FuncData, Func == 4);
        return 0;
    case 3: {
        const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString file = common::ResolvePath(dataHome + u'/' + Extra);
        return common::FileExistsCI(file) ? ReadFirstLineInteger(file) : -1;
    }
    case 6: {
        const QString file = common::ResolvePath(CurGameName + Extra);
        return common::FileExistsCI(file) ? ReadFirstLineInteger(file) : 0;
    }
    default: return 0;
    }
}

std::vector<uint32_t> TPinDisplay::GrabPixels(int pWidth, int pHeight, const QString& wintitle) {
    if (pWidth < 0 || pHeight < 0 || static_cast<int64_t>(pWidth) * pHeight > kMaxGrabPixels)
        throw std::runtime_error("GrabDC: picture size out of range");
    std::vector<uint32_t> pixels(static_cast<size_t>(pWidth) * static_cast<size_t>(pHeight), 0);
    if (pixels.empty()) return pixels;
    if (!x11_) x11_ = std::make_unique<platform::X11Windows>();
    if (!GrabDC_handle) GrabDC_handle = x11_->findWindowByTitle(wintitle);
    if (!GrabDC_handle) return pixels;
    const QImage shot = x11_->grabWindow(GrabDC_handle);
    if (shot.isNull()) return pixels;
    const QImage scaled = shot.scaled(pWidth, pHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    size_t i = 0;
    for (int y = 0; y < pHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        for (int x = 0; x < pWidth; ++x, ++i)
            pixels[i] = static_cast<uint32_t>(qRed(line[x])) | static_cast<uint32_t>(qGreen(line[x])) << 8 |
                        static_cast<uint32_t>(qBlue(line[x])) << 16;
    }
    return pixels;
}

QList<int32_t> TPinDisplay::GrabDC(int pWidth, int pHeight, const QString& wintitle) {
    const std::vector<uint32_t> pixels = GrabPixels(pWidth, pHeight, wintitle);
    QList<int32_t> out;
    out.reserve(static_cast<qsizetype>(pixels.size()));
    for (uint32_t p : pixels) out.append(static_cast<int32_t>(p));
    return out;
}

QList<uint32_t> TPinDisplay::GrabDC2(int pWidth, int pHeight, const QString& wintitle) {
    const std::vector<uint32_t> pixels = GrabPixels(pWidth, pHeight, wintitle);
    return QList<uint32_t>(pixels.begin(), pixels.end());
}

}  // namespace zindo::player
