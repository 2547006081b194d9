// TVLCForm and other programs: an external program started from the game's folder and its
// window laid over the screen, the game's web page in a browser window over the screen (with
// the commands forwarded to the web page server from then on), and the user's recording
// scripts. Waits for a window never block: the driver's window search looks for the titles of
// every screen's waits once per 100 ms tick while the event loop goes on handling commands.
#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

#include "common/paths.h"
#include "platform/program_launch.h"
#include "platform/runtime_dir.h"
#include "platform/other_windows.h"
#include "screens/screen_window.h"

namespace zindo::screens {

namespace {

// The longest window title looked for: a longer one names no window anyway.
constexpr int kMaxTitleLength = 1024;
// How long the browser has to show its window.
constexpr int kBrowserWait_s = 11;
// How long the browser window may take to settle over the screen once its frame is gone.
constexpr int kSettle_s = 1;
// Windows show codes that ask for a minimised window.
bool Minimised(int sh) { return sh == 2 || sh == 6 || sh == 7; }

}  // namespace

void TVLCForm::dropDesktopWaits() {
    launchWait_.reset();
    browserWait_.reset();
    settleWait_.reset();
}

int TVLCForm::desktopWaitsRunning() const {
    return (launchWait_ && launchWait_->pending()) + (browserWait_ && browserWait_->pending()) +
           (settleWait_ && !settleWait_->finished());
}

void TVLCForm::CustomMsgLaunchEXE(const LaunchRequest& r) {
    const QString n = QString::number(ScreenNumber());
    if (layout_.MediaDir.isEmpty() || r.EX.isEmpty()) {
        ctx_.log.Line(QStringLiteral("Screen ") + n + QStringLiteral(" launch: no game or no program"));
    } else {
        // Only a program of the game's folder: one that ".." or a symbolic link leads out of it
        // is refused (an absolute EX is read inside the folder like any other).
        const QString path = common::ResolvePath(layout_.MediaDir + r.EX);
        QString why;
        const auto command = platform::RunnableCommandInside(layout_.MediaDir, path, &why);
        if (!command || !ctx_.desktop.programs().start(*command, platform::SplitWindowsCommandLine(r.PR),
                                                       QFileInfo(path).absolutePath(), QString(), &why))
            ctx_.log.Line(QStringLiteral("Screen ") + n + QStringLiteral(" launch: ") + why);
    }
    // As with the Windows shell, a program that did not start still gets its wait. It replaces
    // the screen's earlier one, which ends without placing anything.
    const QString title = r.WT.size() > kMaxTitleLength ? QString() : r.WT;
    launchWait_.reset();
    launchWait_ = ctx_.desktop.windowSearch().wait(title, std::min(r.TO, kMaxLaunchWait_s),
                                                   [this, r](uint32_t window) { launchedWindowShown(r, window); });
}

void TVLCForm::launchedWindowShown(const LaunchRequest& r, uint32_t window) {
    platform::OtherWindows& desktop = DesktopWindows();
    if (window) {
        if (r.RS == 1) {
            desktop.moveResize(window, desktopRectPx());
            if (const auto place = platform::StackPlaceOfInsertAfter(r.WZ)) desktop.restack(window, *place);
        }
        if (r.SH == 0) desktop.setShown(window, false);
        else if (Minimised(r.SH)) desktop.minimise(window);
    }
    if (r.FT.isEmpty() || r.FT.size() > kMaxTitleLength) return;
    if (const uint32_t focus = desktop.findWindowByTitle(r.FT)) desktop.activate(focus);
}

void TVLCForm::LaunchBrowserZnD() {
    const QString n = QString::number(ScreenNumber());
    const QString address = QStringLiteral("http://localhost:") + layout_.chromeport + QStringLiteral("/ZnDVideos/") +
                            ctx_.modes.CurrentGameName + QStringLiteral("/wwwRoot/index") + n + QStringLiteral(".html");
    const QString browser = ctx_.desktop.programs().findBrowser(layout_.chromepath);
    if (browser.isEmpty()) {
        ctx_.log.Line(QStringLiteral("Screen ") + n + QStringLiteral(" web page: no browser found"));
        return;
    }
    // A profile of our own makes the browser open a new window even while the user's runs.
    QStringList args = {QStringLiteral("--app=") + address, QStringLiteral("--disable-plugins")};
    if (const QString runtime = platform::RuntimeDir(); !runtime.isEmpty())
        args << QStringLiteral("--user-data-dir=") + runtime + QStringLiteral("/browser-profile");
    QString why;
    if (!ctx_.desktop.programs().start({browser, {}}, args, QString(), QString(), &why))
        ctx_.log.Line(QStringLiteral("Screen ") + n + QStringLiteral(" web page: ") + why);
    browserWait_.reset();
    browserWait_ = ctx_.desktop.windowSearch().wait(QStringLiteral("index") + n + QStringLiteral(".html"), kBrowserWait_s,
                                                    [this](uint32_t window) {
                                                        if (window) placeBrowserWindow(window);
                                                    });
}

void TVLCForm::placeBrowserWindow(uint32_t window) {
    chrome_hwd_ = window;
    platform::OtherWindows& desktop = DesktopWindows();
    desktop.removeDecorations(window);
    desktop.moveResize(window, desktopRectPx());
    desktop.restack(window, platform::StackPlace::Top);
    ctx_.modes.WebForward = true;
    // The frame goes a moment later: place the window again until it covers the screen.
    settleWait_ = std::make_unique<DesktopWait>(
        clock_, kSettle_s,
        [this, window] {
            const QRect screen_px = desktopRectPx();
            if (DesktopWindows().windowRect(window) == screen_px) return true;
            DesktopWindows().moveResize(window, screen_px);
            return false;
        },
        [](bool) {});
}

void TVLCForm::RecordingStart(const QString& outfile, int recAudio) {
    QApplication::beep();
    recordFileName_ = outfile;
    runRecordingScript(QStringLiteral("recordstart"),
                       RecordStartArguments(layout_.SetupPosition, recAudio, outfile, ScreenNumber(), layout_.curRotation),
                       QStringLiteral("recordstart.log"));
}

void TVLCForm::RecordingStop() {
    runRecordingScript(QStringLiteral("recordstop"), RecordStopArguments(recordFileName_, ScreenNumber(), layout_.curRotation),
                       QStringLiteral("recordstop.log"));
}

void TVLCForm::RecordingCancel() {
    // Its output has no file: it is dropped, as a hidden console's would be.
    runRecordingScript(QStringLiteral("recordcancel"), {QuotedRecordingFile(recordFileName_)}, QString());
    QApplication::beep();
}

// Every value goes to the script as one argument: no shell ever reads a command line made
// from the file name, so quotes, blanks, ";", "$()" or ">" in it stay plain text.
void TVLCForm::runRecordingScript(const QString& name, const QStringList& arguments, const QString& logName) {
    const QString folder = common::ResolvePath(layout_.EXEPath + QStringLiteral("Recordings"));
    QString why;
    const auto command = platform::RunnableCommand(folder + u'/' + name + QStringLiteral(".bat"), &why);
    const QString log = logName.isEmpty() ? QProcess::nullDevice() : folder + u'/' + logName;
    if (!command || !ctx_.desktop.programs().start(*command, arguments, folder, log, &why))
        ctx_.log.Line(QStringLiteral("Screen ") + QString::number(ScreenNumber()) + QStringLiteral(" recording: ") + why);
}

}  // namespace zindo::screens
