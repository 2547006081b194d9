/*
 * Writes timestamped lines to the log file named in the shared LineLog settings. LogLine writes
 * only while LogEnabled is set; LogLineAlways writes regardless. The timestamp comes from the
 * clock given to SetLineLogClock, or the system clock before one is set. Each call opens the file
 * for append, writes the whole line, closes it again, and throws EInOutError if any of these steps
 * fails.
 */
#include "definitions/line_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/clock.h"
#include "common/paths.h"

namespace zindo {

namespace {
// Not owned; null until SetLineLogClock is called, and the clock given must outlive every later
// log call.
Clock* g_logClock = nullptr;
}

LineLogSettings& LineLog() {
    static LineLogSettings settings;
    return settings;
}

void SetLineLogClock(Clock* clock) { g_logClock = clock; }

void LogLineAlways(const QString& text) {
    Clock& clock = g_logClock ? *g_logClock : SystemClock();
    // Lines always end in CR LF, whatever the platform.
    const QString line = clock.localNow().toString(QStringLiteral("yyyyMMdd HH:mm:ss")) + u' ' + text + QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    const QByteArray path = ResolvePath(LineLog().LogFileName).toLocal8Bit();
    // O_APPEND without O_CREAT: the log exists only where its marker file was put.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw EInOutError("I/O error opening log file: " + std::string(std::strerror(errno)));
    qsizetype done = 0;
    // write may store fewer bytes than asked, so the loop continues from where it stopped; an
    // EINTR interruption is retried.
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (w < 0) {
            if (errno == EINTR) continue;
            // errno is saved first because close may overwrite it.
            const int err = errno;
            ::close(fd);
            throw EInOutError("I/O error writing log file: " + std::string(std::strerror(err)));
        }
        done += w;
    }
    if (::close(fd) != 0) throw EInOutError("I/O error closing log file: " + std::string(std::strerror(errno)));
}

void LogLine(const QString& text) {
    if (!LineLog().LogEnabled) return;
    LogLineAlways(text);
}

}  // namespace zindo
