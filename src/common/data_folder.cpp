#include "common/data_folder.h"

#include <QDir>
#include <QFileInfo>

namespace zindo::common {

bool InBuildTree(const QString& exeFolder) {
    return QFileInfo::exists(QDir(exeFolder).absoluteFilePath(QStringLiteral("../CMakeCache.txt")));
}

QString DataFolderFor(const QString& exeFolder, const QString& xdgDataHome, const QString& homeFolder) {
    if (InBuildTree(exeFolder)) return exeFolder;
    // Per the XDG base directory rules, a relative XDG_DATA_HOME is invalid and ignored.
    const QString base = xdgDataHome.startsWith(u'/') ? xdgDataHome : homeFolder + QStringLiteral("/.local/share");
    const QString folder = QDir::cleanPath(base + QStringLiteral("/zindo"));
    QDir().mkpath(folder);
    return folder;
}

}  // namespace zindo::common
