// Shape masks and picture shapes as regions built from runs of pixels.
#include "screens/shape_mask.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QRect>
#include <cstring>
#include <vector>

#include "common/paths.h"
#include "video/picture_routines.h"

namespace zindo::screens {

namespace {

// Builds the region of the pixels that stay: for every row, the runs between cut pixels.
// Rows with the same runs as the row above extend its rectangles, so the region comes out as
// bands (compact, and equal regions compare equal).
template <typename IsCut>
QRegion RegionOfKeptRuns(int width, int height, IsCut isCut) {
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previous, current;  // [x1, x2) runs of the last two rows
    size_t bandStart = 0;                                 // first rectangle of the last band
    for (int y = 0; y < height; ++y) {
        current.clear();
        int x = 0;
        while (x < width) {
            while (x < width && isCut(x, y)) ++x;
            const int x1 = x;
            while (x < width && !isCut(x, y)) ++x;
            if (x > x1) current.emplace_back(x1, x);
        }
        if (y > 0 && current == previous && !current.empty()) {
            for (size_t i = bandStart; i < rects.size(); ++i) rects[i].setBottom(y);
        } else {
            bandStart = rects.size();
            for (const auto& [x1, x2] : current) rects.emplace_back(x1, y, x2 - x1, 1);
        }
        previous.swap(current);
    }
    QRegion region;
    if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

}  // namespace

bool IsShapeMaskFile(const QString& fname) {
    const QString suffix = QFileInfo(fname).suffix().toLower();
    return suffix == QLatin1String("bmp") || suffix == QLatin1String("msk");
}

QRegion RegionWithoutKeyColour(const QImage& picture) {
    if (picture.isNull()) return QRegion();
    const QImage rgb = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    const uchar* key = rgb.constScanLine(0);
    return RegionOfKeptRuns(rgb.width(), rgb.height(), [&rgb, key](int x, int y) {
        return std::memcmp(rgb.constScanLine(y) + 3 * x, key, 3) == 0;
    });
}

QRegion RegionWithoutTransparentPixels(const QImage& picture) {
    if (picture.isNull()) return QRegion();
    const QImage argb = picture.format() == QImage::Format_ARGB32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    return RegionOfKeptRuns(argb.width(), argb.height(), [&argb](int x, int y) {
        return qAlpha(reinterpret_cast<const QRgb*>(argb.constScanLine(y))[x]) == 0;
    });
}

LoadedPicture LoadShapeMask(const QString& fname, QSize window_px) {
    LoadedPicture out;
    if (!common::FileExistsCI(fname)) {
        out.error = QStringLiteral("Shape mask missing ") + fname;
        return out;
    }
    // Both kinds are Windows bitmaps, whatever the name says.
    QImageReader reader(common::ResolvePath(fname), "bmp");
    if (PictureTooLarge(reader.size())) {
        out.error = QStringLiteral("Shape mask too large ") + fname;
        return out;
    }
    QImage mask = reader.read();
    if (mask.isNull()) {
        out.error = QStringLiteral("Shape mask unreadable ") + fname;
        return out;
    }
    video::ResizeBitmap24(mask, window_px.width(), window_px.height());
    out.shape = RegionWithoutKeyColour(mask);
    if (out.shape.isEmpty()) out.error = QStringLiteral("Shape mask leaves nothing ") + fname;
    return out;
}

bool WindowMasksWork() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace zindo::screens
