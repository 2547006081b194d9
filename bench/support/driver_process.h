// Running the real display driver for benchmarks: an Xvfb of the benchmark's own, the CPU a
// process used so far, settings files and commands sent to the driver's endpoint. Benchmark
// (main) thread only; XServer owns its Xvfb process.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/endpoint.h"

namespace zindo::bench {

// User + system CPU seconds of a running process (all its threads), -1 when gone.
inline double ProcCpuSeconds(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = f.readAll();
    const int close = line.lastIndexOf(')');  // the command name may hold spaces
    if (close < 0) return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13) return -1;
    // Fields 14 and 15 of the whole line: the 12th and 13th after the name.
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An Xvfb of our own, on the first free display it finds itself.
class XServer {
public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = 0, got = 0;
        while (got < static_cast<ssize_t>(sizeof buf) - 1 && (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0) {
            got += n;
            if (buf[got - 1] == '\n') break;
        }
        close(fds[0]);
        if (got <= 0) return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(buf).trimmed();
        return true;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    QString Display() const { return display_; }

private:
    pid_t pid_ = -1;
    QString display_;
};

// The environment of a driver of the benchmark's own: its home folder, a private runtime folder
// under it (set in this process too, for our endpoint client), the X server and no sound card.
inline QProcessEnvironment DriverEnvironment(const QString& home, const QString& display) {
    const QString rt = home + "/rt";
    QDir().mkpath(rt);
    QFile::setPermissions(rt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ZINDO_RUNTIME_DIR", rt.toLocal8Bit());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZINDO_HOME", home);
    env.insert("ZINDO_RUNTIME_DIR", rt);
    env.insert("XDG_RUNTIME_DIR", rt);
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("SDL_AUDIODRIVER", "dummy");
    return env;
}

// One command to the driver's endpoint; true when it was delivered.
inline bool SendToDriver(const QString& text) {
    return platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, text.toUtf8(), 10000) ==
           platform::SendResult::Delivered;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace zindo::bench
