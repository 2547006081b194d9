#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        if (c == u'\\') c = u'/';
        if (c == u'/' && out.endsWith(u'/')) continue;
        out.append(c);
    }
    return out;
}

bool IsOverPathLimit(const QString& path) {
    // Every character takes at least one byte, so a long text is refused before encoding it.
    if (path.size() >= kPathLimitBytes) return true;
    return QFile::encodeName(path).size() >= kPathLimitBytes;
}

namespace {

// Adds one component to a path under construction, with one separator before it.
void AppendComponent(QString& path, QStringView part) {
    if (!path.isEmpty() && !path.endsWith(u'/')) path.append(u'/');
    path.append(part);
}

// The entry of `dir` whose name equals `part` ignoring letter case, or an empty text.
QString FindIgnoringCase(const QString& dir, const QString& part) {
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        if (e.compare(part, Qt::CaseInsensitive) == 0) return e;
    }
    return {};
}

}  // namespace

QString ResolvePath(const QString& path) {
    const QString p = NormalizeSeparators(path);
    if (p.isEmpty() || IsOverPathLimit(p) || QFileInfo::exists(p)) return p;

    const bool absolute = p.startsWith(u'/');
    const bool trailing = p.endsWith(u'/') && p.size() > 1;
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    // Built by appending in place, so the work grows with the length of the path.
    QString cur = absolute ? QStringLiteral("/") : QString();
    cur.reserve(p.size() + 1);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const qsizetype parentSize = cur.size();
        AppendComponent(cur, part);
        if (part == u"." || part == u".." || QFileInfo::exists(cur)) continue;
        const QString found = FindIgnoringCase(parentSize == 0 ? QStringLiteral(".") : cur.left(parentSize), part);
        if (found.isEmpty()) {
            // Once a component is missing, the rest is kept as written.
            for (++i; i < parts.size(); ++i) AppendComponent(cur, parts[i]);
            break;
        }
        cur.truncate(parentSize);
        AppendComponent(cur, found);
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
