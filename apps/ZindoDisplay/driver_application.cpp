/*
 * Turns any exception escaping event delivery into a one-line error file beside the executable and
 * an immediate exit; notify hands the message to AppException, which never returns.
 */
#include "driver_application.h"

#include <QDateTime>
#include <QFile>
#include <cstdlib>
#include <exception>

#include "common/paths.h"

namespace zindo {

bool DriverApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        AppException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        AppException(QStringLiteral("Unknown exception"));
    }
}

void DriverApplication::AppException(const QString& message) {
    QFile f(common::ExePath() + QStringLiteral("ZindoDisplayError.log"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss ")) + message + QStringLiteral("\r\n");
        f.write(line.toUtf8());
        f.close();
    }
    // _Exit skips destructors and atexit handlers, so nothing else runs after the failure.
    std::_Exit(0);
}

}  // namespace zindo
