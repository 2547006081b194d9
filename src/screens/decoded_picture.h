// DecodedPicture: the decoder picture a software screen shows, converted and scaled by the
// paint itself straight into the pixels it paints (the window's backing store), so each frame
// is written once on its way to the screen instead of converted, then copied. Window thread
// only; holds a reference to the decoder's picture and owns its scaler.
#pragma once

#include <QRect>
#include <QSize>
#include <memory>

#include "video/fast_bitmap.h"
#include "video/picture_scaler.h"

class QPainter;

namespace zindo::screens {

class DecodedPicture {
public:
    DecodedPicture() = default;
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;
    ~DecodedPicture() { Clear(); }

    // Takes a reference to frame's picture (an earlier one is let go). False, and empty, when
    // the picture cannot be converted here.
    bool Take(const AVFrame& frame);
    void Clear();
    bool Empty() const { return frame_ == nullptr; }

    // Writes the picture, scaled to target (the painter's coordinates), straight into the
    // image the painter draws on. False, with nothing written, unless the painter's device is
    // a 32-bit image, its transform a whole-pixel shift, with no clip of its own and full
    // opacity, and target lies wholly inside the area this paint may change.
    bool PaintDirect(QPainter& painter, const QRect& target);

    // The picture as a BGRA bitmap of size, written into the bitmap `into` when that is a
    // 32-bit bitmap of this size, else into a new one that replaces it. False (`into`
    // unchanged) when it cannot be converted.
    bool ConvertInto(QSize size, std::unique_ptr<video::TFastBitmap>& into);

private:
    AVFrame* frame_ = nullptr;
    video::PictureScaler scaler_;
};

}  // namespace zindo::screens
