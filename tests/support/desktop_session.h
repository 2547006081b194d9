// Private desktops for tests: an Xvfb of our own (optionally with the Openbox window manager)
// or a headless Weston with XWayland, each started and ended by the test, and the X11 tools
// (xwininfo, xprop, xdotool) run against that display. Test thread only; each object owns
// the processes it started and ends them when it goes away.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "wait_for.h"

namespace zindo::testing {

// Why a desktop cannot be started here (a missing program), or empty when all are present.
inline QString MissingPrograms(const QStringList& programs) {
    QStringList missing;
    for (const QString& p : programs)
        if (QStandardPaths::findExecutable(p).isEmpty()) missing.append(p);
    return missing.isEmpty() ? QString() : QStringLiteral("not installed: ") + missing.join(u' ');
}

// Runs an X11 tool against a display; its standard output, or nullopt when it failed.
inline std::optional<QString> RunOnDisplay(const QString& display, const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// How xwininfo sees a top-level window found by its title.
struct XWindowInfo {
    QString id;  // as xwininfo prints it, e.g. 0x400007
    QRect rect;  // absolute position and size of the client area
    bool viewable = false;
};

// How xwininfo prints one window (nullopt when it could not be listed).
inline std::optional<XWindowInfo> XWindowInfoFrom(const std::optional<QString>& out);

inline std::optional<XWindowInfo> FindXWindow(const QString& display, const QString& title) {
    return XWindowInfoFrom(RunOnDisplay(display, QStringLiteral("xwininfo"), {QStringLiteral("-name"), title}));
}

// The same for a window known by its id (a window of this test program, for instance).
inline std::optional<XWindowInfo> FindXWindowById(const QString& display, qulonglong id) {
    return XWindowInfoFrom(RunOnDisplay(display, QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)}));
}

inline std::optional<XWindowInfo> XWindowInfoFrom(const std::optional<QString>& out) {
    if (!out) return std::nullopt;
    auto field = [&](const char* name) {
        const auto m = QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name))).match(*out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const auto id = QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)")).match(*out);
    return XWindowInfo{id.captured(1),
                       QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                             field("Height")),
                       out->contains(QStringLiteral("IsViewable"))};
}

// A window id as a number (xwininfo prints hex, xdotool decimal, xprop hex).
inline qulonglong XWindowNumber(const QString& text) {
    bool ok = false;
    const QString t = text.trimmed();
    const qulonglong n = t.startsWith(QStringLiteral("0x")) ? t.mid(2).toULongLong(&ok, 16) : t.toULongLong(&ok, 10);
    return ok ? n : 0;
}

// Every window id listed in a root window property such as _NET_CLIENT_LIST_STACKING.
inline QList<qulonglong> RootWindowList(const QString& display, const char* property) {
    QList<qulonglong> ids;
    const auto out = RunOnDisplay(display, QStringLiteral("xprop"), {QStringLiteral("-root"), QLatin1String(property)});
    if (!out) return ids;
    auto it = QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(*out);
    while (it.hasNext()) ids.append(XWindowNumber(it.next().captured(0)));
    return ids;
}

// Who has the keyboard focus on that display (a window number; 0 when unknown).
inline qulonglong FocusedWindow(const QString& display) {
    const auto out = RunOnDisplay(display, QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    return out ? XWindowNumber(*out) : 0;
}

// A desktop process started by a test ends with the test, even when the test is killed.
inline void EndWithTest(QProcess& p) {
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Ends a started process: asked first, then killed.
inline void EndProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// An Xvfb of our own, so a window manager or X resources set by a test touch no other test.
class PrivateXServer {
public:
    // Starts Xvfb with one 1920 x 1080 screen; display() is empty when it did not come up.
    PrivateXServer() {
        EndWithTest(xvfb_);
        xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp")});
        if (!xvfb_.waitForStarted(5000)) return;
        QByteArray out;
        WaitFor([&] {
            xvfb_.waitForReadyRead(50);
            out += xvfb_.readAllStandardOutput();
            return out.contains('\n') || xvfb_.state() == QProcess::NotRunning;
        }, 10000);
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok) display_ = QStringLiteral(":") + QString::number(number);
    }
    ~PrivateXServer() {
        EndProcess(openbox_);
        EndProcess(xvfb_);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    QString display() const { return display_; }

    // Starts Openbox on this display; true once it manages the screen.
    bool startOpenbox() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        openbox_.setProcessEnvironment(env);
        EndWithTest(openbox_);
        openbox_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        openbox_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!openbox_.waitForStarted(5000)) return false;
        // Checked with a plain shell command: this may run before any Qt application exists.
        const QByteArray check = "xprop -display " + display_.toLocal8Bit() +
                                 " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
        bool up = false;
        for (int i = 0; i < 200 && !up && openbox_.state() == QProcess::Running; ++i) {
            up = std::system(check.constData()) == 0;
            if (!up) ::usleep(100 * 1000);
        }
        if (!up) qWarning("openbox on %s: state %d exit %d", qPrintable(display_), openbox_.state(), openbox_.exitCode());
        return up;
    }

private:
    QProcess xvfb_;
    QProcess openbox_;
    QString display_;
};

// A private X server that Openbox manages; nullptr when none came up. Openbox now and then never
// announces itself on a fresh server: another server is tried then.
inline std::unique_ptr<PrivateXServer> StartOpenboxDesktop(int attempts = 3) {
    for (int i = 0; i < attempts; ++i) {
        auto x = std::make_unique<PrivateXServer>();
        if (!x->display().isEmpty() && x->startOpenbox()) return x;
    }
    return nullptr;
}

// A headless Weston whose XWayland serves X11 clients: a Wayland session without a screen.
class WestonSession {
public:
    WestonSession() {
        if (!runtime_.isValid()) return;
        ::chmod(runtime_.path().toLocal8Bit().constData(), 0700);
        // XWayland listens in the X11 socket folder, which a machine without an X server may lack.
        QDir().mkpath(QStringLiteral("/tmp/.X11-unix"));
        ::chmod("/tmp/.X11-unix", 01777);
        const QString log = runtime_.path() + QStringLiteral("/weston.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        weston_.setProcessEnvironment(env);
        EndWithTest(weston_);
        weston_.start(QStringLiteral("weston"), {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--xwayland"),
                                                 QStringLiteral("--socket=") + socket(), QStringLiteral("--idle-time=0"),
                                                 // A full-HD output: the screens the tests place all lie on it.
                                                 QStringLiteral("--width=1920"), QStringLiteral("--height=1080"),
                                                 QStringLiteral("--log=") + log});
        if (!weston_.waitForStarted(5000)) return;
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        WaitFor([&] {
            QFile f(log);
            if (f.open(QIODevice::ReadOnly)) {
                const auto m = listening.match(QString::fromUtf8(f.readAll()));
                if (m.hasMatch()) display_ = m.captured(1);
            }
            return !display_.isEmpty() || weston_.state() == QProcess::NotRunning;
        }, 15000);
    }
    ~WestonSession() { EndProcess(weston_); }
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    // The XWayland display (empty when Weston did not come up), the Wayland socket's name and
    // the runtime folder that holds it.
    QString display() const { return display_; }
    QString socket() const { return QStringLiteral("zindo-test-wayland"); }
    QString runtimeDir() const { return runtime_.path(); }

private:
    QTemporaryDir runtime_;
    QProcess weston_;
    QString display_;
};

}  // namespace zindo::testing
