#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "common/paths.h"
#include "platform/runtime_dir.h"

namespace zindo::platform {

SingleInstanceLock::Result SingleInstanceLock::acquire(const QString& id, QString* error) {
    release();
    QString dirError;
    const QString dir = RuntimeDir(&dirError);
    if (dir.isEmpty()) {
        if (error) *error = dirError;
        return Result::Error;
    }
    const QByteArray path = (dir + u'/' + id + QStringLiteral(".lock")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Error;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::AlreadyRunning;
        if (error) *error = QString::fromLocal8Bit(std::strerror(err));
        return Result::Error;
    }
    fd_ = fd;
    return Result::Acquired;
}

void SingleInstanceLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int signo) {
    const int saved = errno;
    const char c = static_cast<char>(signo);
    if (g_signalPipe[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
    }
    errno = saved;
}
}  // namespace

SessionEndSignals::SessionEndSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { onReadable(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
}

SessionEndSignals::~SessionEndSignals() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    for (int& fd : g_signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void SessionEndSignals::onReadable() {
    char c = 0;
    while (::read(g_signalPipe[0], &c, 1) == 1) {
        if (c == SIGTERM) emit queryEndSession();
        else if (c == SIGHUP) emit endSession();
    }
}

bool OpenBatchFile(const QString& batchPath, const QString& workingDir, QString* why) {
    QString resolved = common::ResolvePath(batchPath);
    const QFileInfo fi(resolved);
    const QString shPath = common::ResolvePath(fi.path() + u'/' + fi.completeBaseName() + QStringLiteral(".sh"));
    if (!QFileInfo(shPath).isFile()) {
        if (why) *why = QStringLiteral("no shell stand-in for %1").arg(batchPath);
        return false;
    }
    const bool ok = QProcess::startDetached(QStringLiteral("/bin/sh"), {shPath}, common::ResolvePath(workingDir));
    if (!ok && why) *why = QStringLiteral("could not start /bin/sh %1").arg(shPath);
    return ok;
}

}  // namespace zindo::platform
