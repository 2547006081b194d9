#include "player/registration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "player/pin_display_interface.h"

namespace zindo::player {

ServerSwitch ParseServerSwitch(const QStringList& args) {
    for (const QString& arg : args) {
        if (arg.size() < 2 || (arg[0] != u'/' && arg[0] != u'-')) continue;
        const QString name = arg.mid(1).toUpper();
        if (name == u"REGSERVER" || name == u"REGSERVERPERUSER") return ServerSwitch::RegServer;
        if (name == u"UNREGSERVER" || name == u"UNREGSERVERPERUSER") return ServerSwitch::UnregServer;
        if (name == u"EMBEDDING" || name == u"AUTOMATION") return ServerSwitch::Embedding;
    }
    return ServerSwitch::None;
}

QString ActivationFilePath() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dataHome + QStringLiteral("/dbus-1/services/") + QLatin1String(kBusName) + QStringLiteral(".service");
}

bool RegisterServer(const QString& executable, QString* error) {
    const QString path = ActivationFilePath();
    QDir().mkpath(QFileInfo(path).path());
    // The bus splits Exec like a shell: quote the path, escaping what a shell would see.
    QString exe = QFileInfo(executable).absoluteFilePath();
    exe.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\" -Embedding\n").arg(QLatin1String(kBusName), exe);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool UnregisterServer(QString* error) {
    const QString path = ActivationFilePath();
    if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
    if (error) *error = QStringLiteral("cannot remove %1").arg(path);
    return false;
}

}  // namespace zindo::player
