/*
 * Turns due video frames into a screen's bitmaps. CopyFrame sends a decoder picture that is not
 * BGRA to decoded. It puts a BGRA frame into curFrame, or into a waiting NewFrame when the turned
 * size changes. Unturned player pictures are shared rather than copied. At paint time,
 * TakeNewFrame swaps a waiting NewFrame in, and SettleDecoded converts a held decoder picture into
 * curFrame. A BGRA frame drops any held decoder picture, so only the newest picture is shown.
 */
#include "screens/frame_path.h"

#include <cstring>

#include "video/picture_routines.h"

namespace zindo::screens {

namespace {

bool Usable(const video::TVideoFrame& frame) {
    // Only BGRA is accepted, because CopyRotated moves pixels as 32-bit words.
    return frame.Data && frame.Width > 0 && frame.Height > 0 && frame.Format == video::kPixelFormatBgra;
}

bool HasSize(const video::TFastBitmap* bmp, QSize size) {
    return bmp && bmp->HasPixels() && bmp->Width() == size.width() && bmp->Height() == size.height();
}

}  // namespace

QSize RotatedFrameSize(int width_px, int height_px, int rotation_deg) {
    // For example, 1920x1080 turned by 90 becomes 1080x1920. Every other angle keeps the size.
    return (rotation_deg == 90 || rotation_deg == 270) ? QSize(height_px, width_px) : QSize(width_px, height_px);
}

void CopyRotated(const uint8_t* src, int width_px, int height_px, int rotation_deg, video::TFastBitmap& dst) {
    auto* out = reinterpret_cast<uint32_t*>(dst.bits());
    const auto* in = reinterpret_cast<const uint32_t*>(src);
    switch (rotation_deg) {
        case 90: video::RotateCopy90(in, out, width_px, height_px); break;
        case 180: video::RotateCopy180(in, out, width_px, height_px); break;
        case 270: video::RotateCopy270(in, out, width_px, height_px); break;
        // A rotation of 0, or any unlisted angle, is a straight copy that assumes rows of w*4
        // bytes with no gap.
        default: std::memcpy(out, in, static_cast<size_t>(width_px) * height_px * 4); break;
    }
}

bool SoftwareFrames::CopyFrame(const video::TVideoFrame& frame, int rotation_deg) {
    // A frame that is not BGRA is kept only when it carries an AVFrame that Take accepts; curFrame
    // and NewFrame stay as they are.
    if (frame.Format != video::kPixelFormatBgra) return frame.Frame && decoded.Take(*frame.Frame);
    if (!Usable(frame)) return false;
    const QSize target = RotatedFrameSize(frame.Width, frame.Height, rotation_deg);
    const bool newSize = !HasSize(curFrame.get(), target);
    if (newSize && NewFrameBuffer) return false;  // one frame of the new size already waits for the paint
    std::unique_ptr<video::TFastBitmap>& into = newSize ? NewFrame : curFrame;
    // Sharing is only tried unturned. SharePicture gives null when rows have gaps or no counted
    // buffer exists, and the frame is then copied.
    if (std::unique_ptr<video::TFastBitmap> shared = rotation_deg == 0 ? SharePicture(frame) : nullptr) {
        into = std::move(shared);
    } else {
        // A new bitmap is made on a size change, or when into shows the player's memory, which is
        // never written here. Otherwise the pixels are overwritten in place.
        if (newSize || into->Shares()) into = std::make_unique<video::TFastBitmap>(target.width(), target.height(), 32);
        CopyRotated(frame.Data, frame.Width, frame.Height, rotation_deg, *into);
    }
    // Stays set until TakeNewFrame takes the frame.
    NewFrameBuffer = NewFrameBuffer || newSize;
    // Any held decoder picture is older than this frame and is dropped, so neither HasPicture nor
    // SettleDecoded shows it.
    decoded.Clear();
    return true;
}

std::unique_ptr<video::TFastBitmap> SharePicture(const video::TVideoFrame& frame) {
    const AVFrame* av = frame.Frame;
    // Matching data[0] and a linesize of exactly w*4 ensure the shared pixels have the gapless
    // layout the bitmap assumes.
    if (!av || !av->buf[0] || av->data[0] != frame.Data || av->linesize[0] != frame.Width * 4) return nullptr;
    AVBufferRef* ref = av_buffer_ref(av->buf[0]);
    if (!ref) return nullptr;
    // Drops the buffer reference taken above. It is handed to Sharing together with ref.
    auto release = [](void* info) {
        auto* r = static_cast<AVBufferRef*>(info);
        av_buffer_unref(&r);
    };
    return video::TFastBitmap::Sharing(frame.Data, frame.Width, frame.Height, release, ref);
}

bool SoftwareFrames::TakeNewFrame() {
    if (!NewFrameBuffer) return false;
    curFrame = std::move(NewFrame);
    NewFrameBuffer = false;
    return true;
}

bool SoftwareFrames::SettleDecoded(QSize area_px, int rotation_deg) {
    if (decoded.Empty()) return false;
    // For example, an area of 1080x1920 turned by 90 gives 1920x1080, the size the picture has
    // before turning.
    const QSize unturned = RotatedFrameSize(area_px.width(), area_px.height(), rotation_deg);
    const bool turns = rotation_deg == 90 || rotation_deg == 180 || rotation_deg == 270;
    // Unturned, the picture goes into the frame bitmap it replaces, unless that bitmap shows
    // the player's memory (never written here); ConvertInto keeps it only when it has the size.
    std::unique_ptr<video::TFastBitmap> picture;
    std::unique_ptr<video::TFastBitmap>& into = turns || (curFrame && curFrame->Shares()) ? picture : curFrame;
    const bool converted = decoded.ConvertInto(unturned, into);
    // The decoder picture is let go whether or not the conversion worked.
    decoded.Clear();
    if (!converted) return false;
    if (turns) {
        curFrame = std::make_unique<video::TFastBitmap>(area_px.width(), area_px.height(), 32);
        CopyRotated(picture->bits(), unturned.width(), unturned.height(), rotation_deg, *curFrame);
    } else if (picture) {
        curFrame = std::move(picture);
    }
    ++settled;
    return true;
}

bool SoftwareFrames::HasPicture() const {
    if (!decoded.Empty()) return true;
    // A waiting NewFrame is what the next paint shows.
    const video::TFastBitmap* shown = NewFrameBuffer ? NewFrame.get() : curFrame.get();
    return shown && shown->HasPixels();
}

void CopyChildFrame(const video::TVideoFrame& frame, int rotation_deg, std::unique_ptr<video::TFastBitmap>& aniFrame) {
    if (!Usable(frame)) return;
    const QSize target = RotatedFrameSize(frame.Width, frame.Height, rotation_deg);
    // The existing bitmap is reused when it already has the turned size.
    if (!HasSize(aniFrame.get(), target)) aniFrame = std::make_unique<video::TFastBitmap>(target.width(), target.height(), 32);
    CopyRotated(frame.Data, frame.Width, frame.Height, rotation_deg, *aniFrame);
}

}  // namespace zindo::screens
