#include "platform/program_launch.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "common/paths.h"

namespace zindo::platform {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// An executable regular file.
bool Runs(const QFileInfo& fi) { return fi.isFile() && fi.isExecutable(); }

ProgramCommand ShellScript(const QString& path) { return {QStringLiteral("/bin/sh"), {path}}; }

}  // namespace

QStringList SplitWindowsCommandLine(const QString& line) {
    QStringList args;
    QString cur;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\') {
            qsizetype j = i;
            while (j < line.size() && line[j] == u'\\') ++j;
            const qsizetype n = j - i;
            inArg = true;
            if (j < line.size() && line[j] == u'"') {
                // Before a quote, pairs of backslashes are one each; an odd one makes it plain.
                cur += QString(n / 2, u'\\');
                if (n % 2) {
                    cur += u'"';
                    i = j;
                } else {
                    i = j - 1;
                }
            } else {
                cur += QString(n, u'\\');
                i = j - 1;
            }
            continue;
        }
        if (c == u'"') {
            inArg = true;
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                cur += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (IsBlank(c) && !quoted) {
            if (inArg) args.append(cur);
            cur.clear();
            inArg = false;
            continue;
        }
        cur += c;
        inArg = true;
    }
    if (inArg) args.append(cur);
    return args;
}

std::optional<ProgramCommand> RunnableCommand(const QString& path, QString* why) {
    const QString resolved = common::ResolvePath(path);
    const QFileInfo fi(resolved);
    const QString suffix = fi.suffix().toLower();
    if (suffix == u"sh" && fi.isFile()) return ShellScript(fi.absoluteFilePath());
    if (suffix == u"bat" || suffix == u"exe") {
        const QString base = fi.path() + u'/' + fi.completeBaseName();
        const QFileInfo script(common::ResolvePath(base + QStringLiteral(".sh")));
        if (script.isFile()) return ShellScript(script.absoluteFilePath());
        const QFileInfo twin(common::ResolvePath(base));
        if (Runs(twin)) return ProgramCommand{twin.absoluteFilePath(), {}};
        if (why) *why = QStringLiteral("no Linux stand-in for %1").arg(path);
        return std::nullopt;
    }
    if (Runs(fi)) return ProgramCommand{fi.absoluteFilePath(), {}};
    if (why) *why = QStringLiteral("%1 is not a program that can run").arg(path);
    return std::nullopt;
}

std::optional<ProgramCommand> RunnableCommandInside(const QString& folder, const QString& path, QString* why) {
    auto command = RunnableCommand(path, why);
    if (!command) return std::nullopt;
    const QString root = QFileInfo(common::ResolvePath(folder)).canonicalFilePath();
    const QString& file = command->leadingArguments.isEmpty() ? command->program : command->leadingArguments.front();
    const QString target = QFileInfo(file).canonicalFilePath();
    if (!root.isEmpty() && !target.isEmpty() && target.startsWith(root + u'/')) return command;
    if (why) *why = QStringLiteral("%1 lies outside %2: not started").arg(path, folder);
    return std::nullopt;
}

bool StartCommand(const ProgramCommand& command, const QStringList& arguments, const QString& workingDir,
                  const QString& outputFile, QString* why) {
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.leadingArguments + arguments);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(common::ResolvePath(workingDir));
    if (!outputFile.isEmpty()) process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    process.setStandardInputFile(QProcess::nullDevice());
    const bool ok = process.startDetached();
    if (!ok && why) *why = QStringLiteral("could not start %1").arg(command.program);
    return ok;
}

QString FindChromiumBrowser(const QString& folder) {
    static const char* const kNames[] = {"chromium", "chromium-browser", "google-chrome", "chrome"};
    if (!folder.isEmpty()) {
        for (const char* name : kNames) {
            const QFileInfo fi(common::ResolvePath(folder + u'/' + QLatin1String(name)));
            if (Runs(fi)) return fi.absoluteFilePath();
        }
    }
    for (const char* name : kNames) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty()) return found;
    }
    return QString();
}

}  // namespace zindo::platform
