// Helpers for tests on a real X server: polling the server and reading how the X11 window
// lister sees a window.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QThread>
#include <QWindow>
#include <functional>
#include <optional>

namespace zindo::testing {

// Polls an outside condition (the X server answers asynchronously), with Qt events handled.
inline bool WaitFor(const std::function<bool()>& cond) {
    for (int i = 0; i < 300; ++i) {
        QCoreApplication::processEvents();
        if (cond()) return true;
        QThread::msleep(10);
    }
    return cond();
}

struct Listed {
    QString title;
    QRect rect;
};

// How the X11 window lister sees one window (by id, since other tests may share the server):
// its title and its absolute rectangle.
inline std::optional<Listed> ListWindow(WId id) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return std::nullopt;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    auto field = [&](const char* name) {
        const auto m = QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name))).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const auto t = QRegularExpression(QStringLiteral("Window id: \\S+ \"([^\"]*)\"")).match(out);
    if (!t.hasMatch() || !out.contains(QStringLiteral("IsViewable"))) return std::nullopt;
    return Listed{t.captured(1), QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                                       field("Height"))};
}

inline bool RootTreeLists(const QString& title) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    return p.waitForFinished(5000) && QString::fromUtf8(p.readAllStandardOutput()).contains(u'"' + title + u'"');
}

}  // namespace zindo::testing
