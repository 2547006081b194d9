// Helpers for tests that run the real driver on an X server: the X11 window lister's view of
// a window, polling with Qt events handled, writing fixture files, reading screen pixels.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <optional>

#include "../support/wait_for.h"

namespace zindo::testing {

struct Listed {
    QRect rect;
    bool viewable = false;
};

// How the X11 window lister sees the window of that title.
inline std::optional<Listed> ListByName(const QString& title) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return std::nullopt;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    auto field = [&](const char* name) {
        const auto m = QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name))).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return Listed{QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")),
                  out.contains(QStringLiteral("IsViewable"))};
}

inline void WriteFixture(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// The colour of one pixel of the X screen.
inline QRgb ScreenPixel(int x, int y) {
    return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0);
}

}  // namespace zindo::testing
