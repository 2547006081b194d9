// Helpers shared by the fuzz targets: a scratch folder for the files a target writes on every
// input, and writing one whole file.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zindo::fuzz {

// One folder for a target's whole run, removed at exit; in memory when /dev/shm is there, since
// the settings writer syncs every save to disk.
inline const QString& ScratchDir() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zindo-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/zindo-fuzz-XXXXXX"));
    static const QString path = dir.isValid() ? dir.path() : QString();
    return path;
}

inline bool WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace zindo::fuzz
