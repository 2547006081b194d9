/*
 * Holds one decoder frame and converts it to BGRA with its own scaler, either straight into the
 * image a QPainter is drawing on or into a bitmap. Take clears any earlier frame first, then keeps
 * a clone of the given one. PaintDirect refuses, returning false, unless every condition for
 * writing into the painter's image holds, so callers can fall back to another path. ConvertInto
 * reuses the bitmap it is given when that bitmap already fits, and otherwise makes a new one.
 */
#include "screens/decoded_picture.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>

namespace zindo::screens {

namespace {

// Each of these formats has 4 bytes per pixel, which the address arithmetic in PaintDirect
// assumes.
bool Is32BitImage(const QImage& image) {
    const QImage::Format f = image.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// The image a painter writes into, when it writes into one. A widget's painter draws on the
// window's backing store image through a redirection, which the engine's device shows.
QImage* PaintedImage(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    // Any other kind of device yields nullptr, so PaintDirect declines.
    if (!device || device->devType() != QInternal::Image) return nullptr;
    return static_cast<QImage*>(device);
}

// target in the device's pixels, when the painter only shifts by whole pixels.
bool DeviceRect(const QPainter& painter, const QRect& target, QRect& on_device) {
    const QTransform t = painter.deviceTransform();
    // Rotation, scaling or a fractional shift such as dx 10.5 cannot map target onto whole device
    // pixels. A shift of dx 10, dy 20 moves (0,0,100,50) to (10,20,100,50).
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return false;
    on_device = target.translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return true;
}

}  // namespace

bool DecodedPicture::Take(const AVFrame& frame) {
    // Clearing first means a failed Take leaves the picture empty.
    Clear();
    if (!video::PictureScaler::OpaqueConvertible(frame.format) || frame.width <= 0 || frame.height <= 0) return false;
    frame_ = av_frame_clone(&frame);
    return frame_ != nullptr;
}

void DecodedPicture::Clear() { av_frame_free(&frame_); }

bool DecodedPicture::PaintDirect(QPainter& painter, const QRect& target) {
    if (!frame_ || target.isEmpty() || painter.hasClipping() || painter.opacity() < 1.0) return false;
    QImage* image = PaintedImage(painter);
    QRect on_device;
    // bits() on a shared image would detach it into a copy, so the pixels written would not be the
    // ones painted.
    if (!image || !Is32BitImage(*image) || !image->isDetached() || !DeviceRect(painter, target, on_device) ||
        !image->rect().contains(on_device))
        return false;
    // Pixels outside the paint's own region may belong to other widgets.
    const QRegion allowed = painter.paintEngine()->systemClip();
    // An empty system clip sets no limit here. Otherwise, any part of on_device that lies outside
    // it refuses the whole paint.
    if (!allowed.isEmpty() && !QRegion(on_device).subtracted(allowed).isEmpty()) return false;
    const qsizetype stride = image->bytesPerLine();
    // Byte address of on_device's top-left corner. For example, stride 4096, x 10 and y 20 give
    // 20*4096 + 40.
    uint8_t* at = image->bits() + on_device.y() * stride + static_cast<qsizetype>(on_device.x()) * 4;
    return scaler_.ScaleToBgra(*frame_, at, static_cast<int>(stride), on_device.width(), on_device.height());
}

bool DecodedPicture::ConvertInto(QSize size, std::unique_ptr<video::TFastBitmap>& into) {
    if (!frame_ || size.isEmpty()) return false;
    const bool fits = into && into->HasPixels() && into->Width() == size.width() && into->Height() == size.height() &&
                      into->Image().depth() == 32;
    std::unique_ptr<video::TFastBitmap> fresh = fits ? nullptr : std::make_unique<video::TFastBitmap>(size.width(), size.height(), 32);
    video::TFastBitmap& target = fits ? *into : *fresh;
    if (!scaler_.ScaleToBgra(*frame_, target.bits(), static_cast<int>(target.Image().bytesPerLine()), size.width(),
                             size.height()))
        return false;
    // A new bitmap replaces into only after the scale has succeeded; on failure fresh is simply
    // dropped.
    if (fresh) into = std::move(fresh);
    return true;
}

}  // namespace zindo::screens
