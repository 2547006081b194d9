// The software frame path of a screen: copying a due BGRA video frame into the screen's frame
// bitmap with the screen's rotation, holding a frame of a new size back until the next paint,
// and copying a child screen's frame for blending. Plain functions on bitmaps the caller owns;
// window thread only.
#pragma once

#include <QSize>
#include <memory>

#include "screens/decoded_picture.h"
#include "video/fast_bitmap.h"
#include "video/video_frame.h"

namespace zindo::screens {

// Size of a w x h frame once turned by rotation_deg (0, 90, 180, 270).
QSize RotatedFrameSize(int width_px, int height_px, int rotation_deg);

// Copies w x h BGRA pixels (w * 4 bytes per row) into dst, which must hold the turned size.
void CopyRotated(const uint8_t* src, int width_px, int height_px, int rotation_deg, video::TFastBitmap& dst);

// A BGRA picture of the player's (rows without gaps) as a bitmap that shares its pixels: the
// player's pixel memory stays alive, and is not written by the player, while the bitmap lives.
// Null when the frame carries no reference-counted picture.
std::unique_ptr<video::TFastBitmap> SharePicture(const video::TVideoFrame& frame);

// The screen's current frame and the frame of a new size waiting for the next paint. When
// decoded holds a picture, that picture is the newest and the paint converts it.
struct SoftwareFrames {
    std::unique_ptr<video::TFastBitmap> curFrame;
    std::unique_ptr<video::TFastBitmap> NewFrame;
    bool NewFrameBuffer = false;
    DecodedPicture decoded;
    int settled = 0;  // decoder pictures made into curFrame by SettleDecoded

    // Takes a frame in. A decoder picture (not BGRA) goes to decoded. A BGRA one goes into
    // curFrame when the turned size matches it; otherwise into a new NewFrame (only when none
    // is waiting - a further frame of a new size is dropped). True when the frame was kept.
    // Unturned pictures of the player are shared, not copied; turned ones are copied by the
    // quarter-turn routines.
    bool CopyFrame(const video::TVideoFrame& frame, int rotation_deg);
    // Called by the paint: a waiting NewFrame replaces curFrame. True when it did.
    bool TakeNewFrame();
    // The decoder picture becomes curFrame, converted for a video area of area_px with the
    // screen's quarter turn, for a paint that blends, fades or turns it. False when none was
    // waiting or it could not be converted.
    bool SettleDecoded(QSize area_px, int rotation_deg);
    // Whether a picture is there to paint.
    bool HasPicture() const;
};

// A child screen's frame for its parent: aniFrame takes the turned size and the pixels.
void CopyChildFrame(const video::TVideoFrame& frame, int rotation_deg, std::unique_ptr<video::TFastBitmap>& aniFrame);

}  // namespace zindo::screens
