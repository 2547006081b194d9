// The server's command-line switches and its registration with the session bus: registering
// installs the user's activation file for the bus name, so a client's first call starts the
// server; unregistering removes it. Any thread; touches only that one file.
#pragma once

#include <QString>
#include <QStringList>

namespace zindo::player {

enum class ServerSwitch { None, RegServer, UnregServer, Embedding };

// The first switch among the arguments: "/" or "-" followed by REGSERVER, UNREGSERVER, their
// PERUSER forms, EMBEDDING or AUTOMATION, in any letter case.
ServerSwitch ParseServerSwitch(const QStringList& args);

// $XDG_DATA_HOME/dbus-1/services/<bus name>.service; XDG_DATA_HOME defaults to
// $HOME/.local/share, and either counts only as an absolute path. Empty without either.
QString ActivationFilePath();

// Writes the activation file naming this executable (started with "-Embedding"), quoted. Fails
// (with the reason) without a home folder, or for a path with a quote, backslash, "$", "`" or
// control character, which the bus would read differently.
bool RegisterServer(const QString& executable, QString* error = nullptr);
// Removes it; succeeds when it is already gone.
bool UnregisterServer(QString* error = nullptr);

}  // namespace zindo::player
