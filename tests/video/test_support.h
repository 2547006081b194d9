// Helpers shared by the video tests: the Qt application, the OpenGL check and media fixtures
// made with ffmpeg.
// Test thread only.
#pragma once

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "../support/gl_context.h"

namespace zindo::test {

// One QApplication for the whole test binary (platform from QT_QPA_PLATFORM).
inline QApplication& App() {
    static int argc = 1;
    static char arg0[] = "zindo_video_test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// True when this display can make an OpenGL 3.3 core context (Xvfb with Mesa can).
inline bool Gl33Available() {
    App();
    return zindo::testing::CanMakeGl33Context();
}

// Runs the ffmpeg command with the given arguments; true when it succeeded.
inline bool RunFfmpeg(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin", "-y"} + args);
    if (!process.waitForFinished(60000)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace zindo::test
