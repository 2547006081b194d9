#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

#include "common/data_folder.h"

namespace zindo::common {

QString WithTrailingSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

QString ExePath() {
    static const QString path = [] {
        const char* home = std::getenv("ZINDO_HOME");
        if (home && *home) return WithTrailingSlash(QDir(QString::fromLocal8Bit(home)).absolutePath());
        QString app;
        if (QCoreApplication::instance()) app = QCoreApplication::applicationDirPath();
        if (app.isEmpty()) {
            app = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
            app = QFileInfo(app).absolutePath();
        }
        return WithTrailingSlash(DataFolderFor(app, QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")), QDir::homePath()));
    }();
    return path;
}

QString NormalizeSeparators(const QString& path) {
    QString p = path;
    p.replace(u'\\', u'/');
    while (p.contains(QStringLiteral("//"))) p.replace(QStringLiteral("//"), QStringLiteral("/"));
    return p;
}

QString ResolvePath(const QString& path) {
    const QString p = NormalizeSeparators(path);
    if (p.isEmpty() || QFileInfo::exists(p)) return p;

    const bool absolute = p.startsWith(u'/');
    const bool trailing = p.endsWith(u'/') && p.size() > 1;
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    QString cur = absolute ? QStringLiteral("/") : QString();
    bool lost = false;  // once a component is missing, the rest is kept as written
    for (const QString& part : parts) {
        QString next = cur.isEmpty() ? part : (cur.endsWith(u'/') ? cur + part : cur + u'/' + part);
        if (!lost && !QFileInfo::exists(next) && part != u"." && part != u"..") {
            const QDir dir(cur.isEmpty() ? QStringLiteral(".") : cur);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            bool found = false;
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = cur.isEmpty() ? e : (cur.endsWith(u'/') ? cur + e : cur + u'/' + e);
                    found = true;
                    break;
                }
            }
            if (!found) lost = true;
        }
        cur = next;
    }
    if (trailing) cur = WithTrailingSlash(cur);
    return cur;
}

bool FileExistsCI(const QString& path) {
    const QFileInfo fi(ResolvePath(path));
    return fi.exists() && !fi.isDir();
}

bool DirExistsCI(const QString& path) {
    const QFileInfo fi(ResolvePath(path));
    return fi.exists() && fi.isDir();
}

}  // namespace zindo::common
