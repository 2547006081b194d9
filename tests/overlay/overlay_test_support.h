// Helpers of the overlay tests: the Qt application (offscreen platform), a fixture folder with
// pictures made by the ffmpeg command, and pixel helpers on composed frames. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>

#include "../support/run_ffmpeg.h"

namespace zindo::overlaytest {
using namespace zindo::overlay;

inline QGuiApplication& App() {
    static int argc = 1;
    static char arg0[] = "zindo_overlay_test";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// One folder of fixtures for the whole test program.
inline QString FixtureDir() {
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

// A picture made once by ffmpeg from a lavfi graph; fails the test when ffmpeg cannot.
inline QString MakeFixture(const QString& name, const QStringList& args) {
    const QString path = FixtureDir() + name;
    if (!QFile::exists(path)) {
        if (!zindo::testing::RunFfmpeg(args + QStringList{path})) ADD_FAILURE() << "ffmpeg could not make " << name.toStdString();
    }
    return path;
}

// The solid colours used to tell frames apart: red, lime, blue, yellow, cyan, magenta, ...
inline const QStringList& FrameColours() {
    static const QStringList c{"0xFF0000", "0x00FF00", "0x0000FF", "0xFFFF00", "0x00FFFF", "0xFF00FF",
                               "0xFFFFFF", "0x000000"};
    return c;
}

// An animation of n solid 16 x 16 frames (colours of FrameColours in turn), each shown 100 ms,
// in format "gif" or "apng".
inline QString MakeAnimation(const QString& name, int n, const QString& format) {
    QString channels[3];
    for (int c = 0; c < 3; ++c) {
        channels[c] = QStringLiteral("0");
        for (int i = 0; i < n; ++i) {
            const uint32_t rgb = FrameColours()[i].toUInt(nullptr, 16);
            channels[c] += QStringLiteral("+eq(N,%1)*%2").arg(i).arg((rgb >> (16 - 8 * c)) & 0xFF);
        }
    }
    const QString graph = QStringLiteral("nullsrc=s=16x16:r=10:d=%1,format=gbrp,geq=r='%2':g='%3':b='%4'")
                              .arg(n / 10.0)
                              .arg(channels[0], channels[1], channels[2]);
    QStringList args{"-filter_complex", graph, "-f", format};
    if (format == QLatin1String("apng")) args += QStringList{"-plays", "0"};
    return MakeFixture(name, args);
}

// The index of the solid frame colour nearest to the pixel.
inline int FrameIndexOf(QRgb pixel) {
    int best = -1, bestDist = 1 << 30;
    for (int i = 0; i < FrameColours().size(); ++i) {
        const QRgb c = static_cast<QRgb>(FrameColours()[i].toUInt(nullptr, 16));
        const int d = std::abs(qRed(c) - qRed(pixel)) + std::abs(qGreen(c) - qGreen(pixel)) + std::abs(qBlue(c) - qBlue(pixel));
        if (d < bestDist) best = i, bestDist = d;
    }
    return best;
}

// Straight-alpha colour of a pixel of a premultiplied frame.
inline QColor PixelAt(const QImage& frame, int x, int y) { return frame.pixelColor(x, y); }

// The bounding box of pixels whose alpha is at least minAlpha and that match the predicate.
template <typename Pred>
QRect BoundsOf(const QImage& frame, Pred pred, int minAlpha = 128) {
    QRect r;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (c.alpha() >= minAlpha && pred(c)) r |= QRect(x, y, 1, 1);
        }
    return r;
}

inline bool IsRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
inline bool IsWhite(const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }
inline bool IsGrey(const QColor& c) { return std::abs(c.red() - 128) < 30 && std::abs(c.green() - 128) < 30 && std::abs(c.blue() - 128) < 30; }

}  // namespace zindo::overlaytest
