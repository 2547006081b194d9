#include "common/line_log.h"

#include <QFile>

#include "common/clock.h"
#include "common/paths.h"

namespace zindo::common {

namespace {
Clock* g_logClock = nullptr;
}

LineLogSettings& LineLog() {
    static LineLogSettings settings;
    return settings;
}

void SetLineLogClock(Clock* clock) { g_logClock = clock; }

void LogLineAlways(const QString& text) {
    Clock& clock = g_logClock ? *g_logClock : SystemClock();
    const QString line = clock.localNow().toString(QStringLiteral("yyyyMMdd HH:mm:ss")) + u' ' + text + QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    QFile file(ResolvePath(LineLog().LogFileName));
    // Append without creating: the log exists only where its marker file was put.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        throw EInOutError("I/O error opening log file: " + file.errorString().toStdString());
    // Each line is on disk when the call returns; the file closes on every path.
    if (file.write(bytes) != bytes.size()) throw EInOutError("I/O error writing log file: " + file.errorString().toStdString());
}

void LogLine(const QString& text) {
    if (!LineLog().LogEnabled) return;
    LogLineAlways(text);
}

}  // namespace zindo::common
