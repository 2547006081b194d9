// "WScript.Shell": starting programs without a shell, and the environment. A command line is
// split as a Windows program splits its own (blanks separate, double quotes group, a doubled
// quote inside quotes is one quote); the first word names the program. Waiting for a program
// keeps the caller's event loop running. Thread of the script engine only.
#pragma once

#include <QStringList>

#include "script/event_wait.h"
#include "script/member_table.h"

namespace zindo::script {

// Splits a Windows command line into words (no shell involved).
QStringList SplitCommandLine(const QString& line);
// Replaces each %NAME% by the environment variable NAME; unknown names stay as written.
QString ExpandEnvironmentStrings(const QString& text);

class ShellObject : public TableObject<ShellObject> {
public:
    // wait keeps the caller's events flowing while Run waits for a program.
    explicit ShellObject(EventWait wait) : wait_(std::move(wait)) {}

    static const MemberTable<ShellObject>& Table();
    QString TypeName() const override { return QStringLiteral("IWshShell3"); }

    // Starts the program; with waitOnReturn its exit code (-1 when it could not start and
    // waiting), else 0. A program that cannot start raises error 70 when not waited for.
    int Run(const QString& command, bool waitOnReturn);

private:
    EventWait wait_;
};

// The environment collection Shell.Environment returns: Item(name) reads, assignment sets a
// variable for programs started later.
class EnvironmentObject : public TableObject<EnvironmentObject> {
public:
    static const MemberTable<EnvironmentObject>& Table();
    QString TypeName() const override { return QStringLiteral("IWshEnvironment"); }
    QString DefaultMember() const override { return QStringLiteral("Item"); }
    std::optional<QVariantList> Elements() override;
};

}  // namespace zindo::script
