/*
 * Implements WScript.Shell and its Environment collection. Run expands %NAME% references, splits
 * the line into words, resolves the first word with FindProgram and starts it with the remaining
 * words as arguments. The program either runs detached or is waited on as a child through wait_.
 * The member tables map script names to these functions. Environment reads and changes this
 * process's own environment, which later programs inherit.
 */
#include "script/shell_object.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "common/paths.h"

namespace zindo::script {

// Makes one pass with two flags: quoted toggles at each lone quote, and inWord records that a word
// has begun, so "" on its own still yields an empty word. For example, a "b c" "x""y" gives [a, b
// c, x"y].
QStringList SplitCommandLine(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            // A doubled quote is a literal quote only inside quotes. Outside quotes, the two just
            // open and close an empty stretch.
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                word += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
            inWord = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

// Searches for % pairs from i. A set variable's value replaces the whole %NAME%; otherwise the
// text up to the name is copied and the scan resumes at the closing %. With HOME=/h, "%HOME%/a%"
// gives "/h/a%".
QString ExpandEnvironmentStrings(const QString& text) {
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'%', i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        // With no further pair, the rest of the text is copied as it is, including a lone %.
        if (close < 0) break;
        out += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            out += qEnvironmentVariable(name.toLocal8Bit().constData());
            i = close + 1;
        } else {
            out += u'%' + name;
            // For example, with X unset and HOME=/h, "%X%HOME%" gives "%X/h".
            i = close;  // the closing % may open the next name
        }
    }
    return out + text.mid(i);
}

namespace {

// The program a command's first word names: a path as packs write it, else a name on PATH;
// a Windows ".exe" suffix falls back to the name without it.
QString FindProgram(const QString& word) {
    // For "tool.exe", tool.exe is tried first and then tool.
    QStringList candidates{word};
    if (word.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) candidates << word.chopped(4);
    for (const QString& c : candidates) {
        // A word containing a slash or backslash is a path: it is resolved by common::ResolvePath
        // and must be an executable regular file. Any other word is searched for on PATH.
        if (c.contains(u'/') || c.contains(u'\\')) {
            const QString resolved = common::ResolvePath(c);
            if (QFileInfo(resolved).isExecutable() && QFileInfo(resolved).isFile()) return resolved;
        } else if (const QString found = QStandardPaths::findExecutable(c); !found.isEmpty()) {
            return found;
        }
    }
    return {};
}

}  // namespace

int ShellObject::Run(const QString& command, bool waitOnReturn) {
    QStringList words = SplitCommandLine(ExpandEnvironmentStrings(command));
    // An empty command, or a program that is not found, leaves program empty.
    const QString program = words.isEmpty() ? QString() : FindProgram(words.takeFirst());
    if (program.isEmpty()) {
        if (waitOnReturn) return -1;
        throw HostError{70, QStringLiteral("Permission denied")};
    }
    if (!waitOnReturn) {
        // A detached start gives no exit code, so success reports 0.
        if (!QProcess::startDetached(program, words)) throw HostError{70, QStringLiteral("Permission denied")};
        return 0;
    }
    QProcess process;
    // The child's output goes straight to this process's stdout and stderr instead of being
    // buffered in QProcess.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, words);
    // waitForStarted blocks with its default timeout and runs no events meanwhile; a failed start
    // gives -1.
    if (!process.waitForStarted()) return -1;
    wait_([&process] { return process.state() == QProcess::NotRunning; });
    if (process.state() != QProcess::NotRunning) {
        // The wait gave up (the game or the driver is ending): the program goes with it.
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    // A crashed program gives -1, not its exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

const MemberTable<ShellObject>& ShellObject::Table() {
    using S = ShellObject;
    using L = const QVariantList&;
    static const MemberTable<S> table{
        {QStringLiteral("Run"), MemberKind::Method, [](S& s, L a) { return QVariant(s.Run(TextArg(a, 0), BoolArg(a, 2))); }, {}},
        {QStringLiteral("Environment"), MemberKind::Property, [](S&, L) { return FromObject(std::make_shared<EnvironmentObject>()); }, {}},
        {QStringLiteral("ExpandEnvironmentStrings"), MemberKind::Method,
         [](S&, L a) { return QVariant(ExpandEnvironmentStrings(TextArg(a, 0))); }, {}},
    };
    return table;
}

const MemberTable<EnvironmentObject>& EnvironmentObject::Table() {
    using E = EnvironmentObject;
    using L = const QVariantList&;
    static const MemberTable<E> table{
        {QStringLiteral("Item"), MemberKind::Property,
         [](E&, L a) { return QVariant(qEnvironmentVariable(TextArg(a, 0).toLocal8Bit().constData())); },
         [](E&, L a, const QVariant& v) { qputenv(TextArg(a, 0).toLocal8Bit().constData(), TextArg({v}, 0).toLocal8Bit()); }, true},
        {QStringLiteral("Count"), MemberKind::Property,
         [](E&, L) { return QVariant(static_cast<int>(QProcessEnvironment::systemEnvironment().keys().size())); }, {}},
        {QStringLiteral("Remove"), MemberKind::Method, [](E&, L a) { qunsetenv(TextArg(a, 0).toLocal8Bit().constData()); return QVariant(); }, {}},
    };
    return table;
}

// Each element is NAME=value, taken from a fresh snapshot, so values set through Item or removed
// through Remove show up.
std::optional<QVariantList> EnvironmentObject::Elements() {
    QVariantList out;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : env.keys()) out << QVariant(k + u'=' + env.value(k));
    return out;
}

}  // namespace zindo::script
