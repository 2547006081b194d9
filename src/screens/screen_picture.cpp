#include "screens/screen_picture.h"

#include <QFileInfo>

#include "common/paths.h"
#include "video/picture_routines.h"

namespace zindo {

void ScreenPicture::DropCustomImage() {
    DrawCustomImg = false;
    CustomImg = QImage();
    CustomImgCurFile.clear();
    FrameImgFileCur.clear();
}

QColor ScreenPicture::keyColour() const {
    return QColor(TransparentColorValue & 0xFF, (TransparentColorValue >> 8) & 0xFF,
                  (TransparentColorValue >> 16) & 0xFF);
}

bool IsStillImageFile(const QString& fname) {
    const QString suffix = QFileInfo(fname).suffix().toLower();
    return !suffix.isEmpty() && QStringLiteral(".jpg,.jpeg,.png").contains(u'.' + suffix);
}

QImage LoadCustomPicture(const QString& fname, int rotation_deg, bool alphaMode, QSize window_px) {
    if (!IsStillImageFile(fname)) return {};
    QImage image;
    if (!FileExistsCI(fname) || !LoadImageWIC(ResolvePath(fname), image)) return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (rotation_deg != 0) RotateBitmap(image, rotation_deg, true, 0);
    if (alphaMode && image.size() != window_px)
        ScaleBitmapWIC(image, window_px.width(), window_px.height(), WICBitmapInterpolationModeFant);
    return image;
}

QImage LoadFramePicture(const QString& fname, QSize window_px, QString* error) {
    if (QFileInfo(fname).suffix() != QLatin1String("png") || !FileExistsCI(fname)) return {};
    TPngImage png;
    if (!TPngImage::LoadFromFile(ResolvePath(fname), png)) return {};
    try {
        if (png.Image.size() != window_px) ResizePng(png, window_px.width(), window_px.height());
    } catch (const EPictureError& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return {};
    }
    return png.Image;
}

}  // namespace zindo
