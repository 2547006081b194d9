#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zindo::platform {

QString RuntimeDir(QString* error) {
    QString dir;
    if (const char* z = std::getenv("ZINDO_RUNTIME_DIR"); z && *z) {
        dir = QString::fromLocal8Bit(z);
    } else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
        dir = QString::fromLocal8Bit(x) + QStringLiteral("/zindo");
    } else {
        dir = QStringLiteral("/tmp/zindo-%1").arg(::getuid());
    }
    while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    const QByteArray path = dir.toLocal8Bit();
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = QStringLiteral("cannot create %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = QStringLiteral("%1 is not a folder").arg(dir);
        return QString();
    }
    if (st.st_uid != ::geteuid()) {
        if (error) *error = QStringLiteral("%1 belongs to another user").arg(dir);
        return QString();
    }
    if ((st.st_mode & 0777) != 0700) ::chmod(path.constData(), 0700);
    return dir;
}

}  // namespace zindo::platform
