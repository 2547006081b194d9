// Starting other programs the way the Windows shell "open" would, without any shell parsing:
// a command line split into arguments as a Windows program's start-up code splits it, the
// ".bat"/".exe" name of a program mapped to the ".sh" or extension-less file beside it, shell
// scripts run by /bin/sh with every argument handed over as is, and the Chromium-family
// browser that shows web pages. Plain functions; any thread (they start detached processes).
// ProgramStarter is the face the screens start programs through, so that tests and the fuzzer
// can record the starts instead; DetachedPrograms, the real one, calls the functions here.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace zindo::platform {

// The program and the arguments that come before the caller's own (the script for /bin/sh).
struct ProgramCommand {
    QString program;
    QStringList leadingArguments;
};

// Splits a command line as a Windows program receives it: blanks separate arguments, double
// quotes group (a doubled quote inside quotes is one quote), backslashes escape a quote only
// when they stand before one. No variables, no redirection, no globbing.
QStringList SplitWindowsCommandLine(const QString& line);

// What runs for a path written for Windows (letter case ignored, "\" accepted): a ".sh" file by
// /bin/sh; a ".bat" or ".exe" name whose ".sh" or extension-less twin exists, that twin; an
// executable file, itself. Nothing (and why) otherwise.
std::optional<ProgramCommand> RunnableCommand(const QString& path, QString* why = nullptr);

// As RunnableCommand, for a program that must be one of folder's: nothing (and why) when the
// file that would run (the program, or the script /bin/sh reads) lies outside folder once "..",
// symbolic links and letter case are resolved, or when folder does not exist.
std::optional<ProgramCommand> RunnableCommandInside(const QString& folder, const QString& path, QString* why = nullptr);

// Starts the command detached in workingDir with the arguments after its leading ones. With an
// outputFile, the program's standard output replaces that file. False (and why) when it could
// not start.
bool StartCommand(const ProgramCommand& command, const QStringList& arguments, const QString& workingDir,
                  const QString& outputFile = QString(), QString* why = nullptr);

// The browser program: the first of "chromium", "chromium-browser", "google-chrome", "chrome"
// found in folder (letter case ignored), else on PATH; empty when none is found.
QString FindChromiumBrowser(const QString& folder);

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // As StartCommand.
    virtual bool start(const ProgramCommand& command, const QStringList& arguments, const QString& workingDir,
                       const QString& outputFile, QString* why) = 0;
    // As FindChromiumBrowser.
    virtual QString findBrowser(const QString& folder) = 0;
};

class DetachedPrograms final : public ProgramStarter {
public:
    bool start(const ProgramCommand& command, const QStringList& arguments, const QString& workingDir,
               const QString& outputFile, QString* why) override {
        return StartCommand(command, arguments, workingDir, outputFile, why);
    }
    QString findBrowser(const QString& folder) override { return FindChromiumBrowser(folder); }
};

}  // namespace zindo::platform
