// Running the ffmpeg command to make media fixtures (tests and benchmarks).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cerrno>
#include <vector>

namespace zindo::testing {

// Runs ffmpeg with the given arguments (after the common ones); true when it succeeded.
// A plain fork and exec: a child that shares the parent's memory until exec (as QProcess
// and system() start them) upsets the thread checker's view of the main thread.
inline bool RunFfmpeg(const QStringList& args) {
    QList<QByteArray> all{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
    for (const QString& a : args) all.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zindo::testing
