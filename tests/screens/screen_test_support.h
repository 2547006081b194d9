// Shared test helpers: a private program folder ($ZINDO_HOME, set before anything reads it),
// file helpers, and the one QApplication of a widget test binary.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zindo::testing {

// The program folder of this test binary, created once and set as $ZINDO_HOME before the
// first ExePath() call.
inline const QString& TestHome() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/");
        qputenv("ZINDO_HOME", p.toUtf8());
        return p;
    }();
    return path;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

inline void RemovePath(const QString& path) {
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Widget tests need one QApplication for the whole binary (platform from QT_QPA_PLATFORM).
inline QApplication& EnsureApp() {
    static int argc = 1;
    static char name[] = "zindo_screens_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        TestHome();
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace zindo::testing
