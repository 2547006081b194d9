/*
 * Reads the server's command-line switch and writes or removes the user's session-bus activation
 * file for the bus name. ParseServerSwitch returns on the first switch it recognises.
 * ActivationFilePath builds the file's place from the XDG environment; RegisterServer and
 * UnregisterServer both start from it and fail with a reason when no absolute home folder is set.
 */
#include "player/registration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "player/pin_display_interface.h"

namespace zindo::player {

ServerSwitch ParseServerSwitch(const QStringList& args) {
    for (const QString& arg : args) {
        // Arguments shorter than two characters, or not starting with / or -, are skipped. For
        // example, "x" is skipped, while "-x" is read as the name X, matches nothing, and the loop
        // goes on.
        if (arg.size() < 2 || (arg[0] != u'/' && arg[0] != u'-')) continue;
        const QString name = arg.mid(1).toUpper();
        if (name == u"REGSERVER" || name == u"REGSERVERPERUSER") return ServerSwitch::RegServer;
        if (name == u"UNREGSERVER" || name == u"UNREGSERVERPERUSER") return ServerSwitch::UnregServer;
        if (name == u"EMBEDDING" || name == u"AUTOMATION") return ServerSwitch::Embedding;
    }
    return ServerSwitch::None;
}

namespace {

// An environment folder counts only when it is an absolute path, as the XDG rules say.
QString AbsoluteFromEnvironment(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : QString();
}

// The bus reads Exec like a shell would inside double quotes, and the file is one line per
// key: a path with a character either would take apart is refused instead of written wrongly.
bool SafeInExecLine(const QString& path) {
    for (const QChar c : path) {
        // Control characters include the line end, which would split the Exec key across lines.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
        if (c == u'"' || c == u'\\' || c == u'$' || c == u'`') return false;
    }
    return true;
}

}  // namespace

QString ActivationFilePath() {
    QString dataHome = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (dataHome.isEmpty()) {
        const QString home = AbsoluteFromEnvironment("HOME");
        if (home.isEmpty()) return QString();
        dataHome = home + QStringLiteral("/.local/share");
    }
    return dataHome + QStringLiteral("/dbus-1/services/") + QLatin1String(kBusName) + QStringLiteral(".service");
}

bool RegisterServer(const QString& executable, QString* error) {
    const QString path = ActivationFilePath();
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("no home folder: set HOME or XDG_DATA_HOME to an absolute path");
        return false;
    }
    const QString exe = QFileInfo(executable).absoluteFilePath();
    if (!SafeInExecLine(exe)) {
        if (error) *error = QStringLiteral("the program path holds a character the bus cannot read (a quote, backslash, $, ` or control character): %1").arg(exe);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error) *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    // The path is quoted and followed by -Embedding, which ParseServerSwitch reads as the
    // Embedding switch when the bus starts the server.
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\" -Embedding\n").arg(QLatin1String(kBusName), exe);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool UnregisterServer(QString* error) {
    const QString path = ActivationFilePath();
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("no home folder: set HOME or XDG_DATA_HOME to an absolute path");
        return false;
    }
    if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
    if (error) *error = QStringLiteral("cannot remove %1").arg(path);
    return false;
}

}  // namespace zindo::player
