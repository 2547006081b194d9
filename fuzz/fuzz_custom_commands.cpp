// Runs arbitrary bytes, read as UTF-8, as custom command texts on a screen window: each line is
// the text of one command (message type 301), run as the driver runs it, on screen 1 of the
// game "Game" (offscreen platform, a scripted player, a label overlay). Other programs'
// windows, program starts and the DirectOutput framework are recording stand-ins, so nothing
// leaves the process; time is a manual clock that moves on after every command and then far
// enough for every wait for a window without a long time-out of its own to end, so the waits,
// fades and timers the commands start run within the input.
//
// One screen serves many inputs (building a window per input costs more than the commands):
// each input starts it shown, in state 0, out of playlist mode, playing the clip "a.mp4" at
// priority 5; a screen left with a wait still looking for a window is replaced by a new one.
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "context/driver_context.h"
#include "desktop_standins.h"
#include "fuzz_support.h"
#include "scripted_screen.h"

namespace {

using namespace zindo;

constexpr int kMaxCommands = 16;
constexpr int kCommandStep_ms = 250;
// Longer than the longest wait a command starts without a time-out of its own (the browser's).
constexpr int kSettle_ms = 12000;
constexpr int kSettleStep_ms = 500;

// The program folder: settings, the game with its clips and a program, the recording scripts.
void MakeProgramFolder(const QString& home) {
    QDir().mkpath(home + QStringLiteral("/ZNDVideos/Game/clips"));
    QDir().mkpath(home + QStringLiteral("/Recordings"));
    fuzz::WriteWholeFile(home + QStringLiteral("/ZindoPlayer.ini"), "[INFO]\n[INFO1]\n[INFO2]\n");
    for (const char* clip : {"a.mp4", "b.mp4", "c.mp4"})
        fuzz::WriteWholeFile(home + QStringLiteral("/ZNDVideos/Game/clips/") + QLatin1String(clip), "x");
    fuzz::WriteWholeFile(home + QStringLiteral("/ZNDVideos/Game/tool.sh"), "exit 0\n");
    for (const char* script : {"recordstart.sh", "recordstop.sh", "recordcancel.sh"})
        fuzz::WriteWholeFile(home + QStringLiteral("/Recordings/") + QLatin1String(script), "exit 0\n");
}

// The driver context with its stand-ins for the whole run, and the screen.
class Bench {
public:
    Bench() : ctx_(clock_, soundOptions()) {
        ctx_.desktop.useWindows(std::make_unique<testing::RecordingWindows>(
            record_, QStringList{QStringLiteral("Form1"), QStringLiteral("Other"), QStringLiteral("index1.html")}));
        ctx_.desktop.usePrograms(std::make_unique<testing::RecordingPrograms>(record_));
        ctx_.directOutput.useLink(std::make_unique<testing::RecordingDirectOutput>(record_));
        ctx_.posting.toDriver = [](const QString&) {};
        ctx_.posting.toServer = [](const QString&) {};
    }

    void run(const QStringList& commands) {
        screens::TVLCForm& screen = freshScreen();
        for (qsizetype i = 0; i < commands.size(); ++i) {
            screen.CustomJSONMsg(commands[i]);
            pump();
            clock_.advance(kCommandStep_ms);
            // Starts succeed and fail in turn.
            testing::AnswerDirectOutput(record_, i % 2 == 0);
            pump();
        }
        for (int t = 0; t < kSettle_ms; t += kSettleStep_ms) {
            clock_.advance(kSettleStep_ms);
            pump();
        }
        // DirectOutput goes back to not initialised; the records start empty.
        testing::AnswerDirectOutput(record_, false);
        ctx_.directOutput.Finish();
        record_.clear();
        if (screen.desktopWaitsRunning() > 0) dropScreen();
    }

private:
    static sound::SoundSystemOptions soundOptions() {
        sound::SoundSystemOptions o;
        o.offline = true;
        o.devices = std::vector<platform::AudioDeviceInfo>{};
        return o;
    }
    static void pump() {
        for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, 0);
    }

    screens::TVLCForm& freshScreen() {
        if (!screen_) {
            screen_ = testing::MakeScriptedScreen(ctx_, players_, 1);
            ctx_.screens.set(1, screen_.get());
            screen_->initTextoverlay();
        }
        screens::TVLCForm& s = *screen_;
        s.setScreenState(0);
        s.PlayMode().isPlayListMode = false;
        s.PlayMode().PlayStopMode = 0;
        s.showWithOverlay();
        s.PlayListEx(QStringLiteral("clips"), QStringLiteral("a.mp4"), -1, 5, 0, 0, QString());
        pump();
        return s;
    }
    void dropScreen() {
        ctx_.screens.set(1, nullptr);
        screen_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    common::ManualClock clock_;
    testing::DesktopRecord record_;
    context::DriverContext ctx_;
    std::vector<testing::ScriptedPlayer*> players_;
    std::unique_ptr<screens::TVLCForm> screen_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qputenv("SDL_AUDIODRIVER", "dummy");
    const QString home = zindo::fuzz::ScratchDir() + u'/';
    qputenv("ZINDO_HOME", home.toUtf8());
    MakeProgramFolder(home);
    new QApplication(*argc, *argv);  // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench* bench = new Bench;  // lives for the whole run
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList commands = text.split(u'\n');
    if (commands.size() > kMaxCommands) return 0;
    bench->run(commands);
    return 0;
}
