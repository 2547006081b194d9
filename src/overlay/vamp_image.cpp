/*
 * Holds one label picture: every frame of a PNG, APNG or GIF file with their delays, or one
 * decoded still for other extensions. GetBitMap keeps the current frame or the still in FBitMap,
 * which SetFrame, setsize and Clear reset so the next call picks it again. A clock timer drives
 * the animation: each tick advances FActive over the whole file or the fLoopStart..fLoopEnd range
 * and calls FNewFrame, and StopAnimation calls FAniEnd. The shared alive_ flag lets the tick code
 * notice when a notification destroyed the object.
 */
#include "overlay/vamp_image.h"

#include <QFileInfo>
#include <algorithm>

#include "overlay/picture_decoder.h"
#include "video/picture_routines.h"

namespace zindo::overlay {

TVampImage::TVampImage(common::Clock& clock) : clock_(clock) { FLastTickCount = clock.monotonicMs(); }

TVampImage::~TVampImage() {
    *alive_ = false;
    if (FAnimationTimer) FAnimationTimer->stop();
}

void TVampImage::Clear() {
    FImage.clear();
    FStill = QImage();
    FBitMap = QImage();
    FFrameDelays.clear();
    FActive = 0;
    FWidth = FHeight = 0;
    FrameDelay = 0;
}

void TVampImage::LoadFile(const QString& pFileName) {
    if (Animating) StopAnimation();
    isValidImg = false;
    Clear();
    // The extension comes from the file name alone, so dots in folder names do not count; a name
    // without a dot leaves the picture empty and invalid.
    const QString name = QFileInfo(pFileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return;
    const QString ext = name.mid(dot).toLower();
    // Extensions matched against this list take the multi-frame path even when the file has one
    // frame; the others decode a still.
    if (QStringLiteral(".png,.apng,.gif").contains(ext)) {
        fisMultiImage = true;
        FFileName = pFileName;
        PictureFrames pic = DecodeAllFrames(pFileName);
        // A file with no decodable frame leaves the picture cleared and invalid, though marked
        // multi-frame with its name kept.
        if (pic.frames.empty()) return;
        FImage = std::move(pic.frames);
        FFrameDelays = std::move(pic.delays_ms);
        isValidImg = true;
        FActive = 0;
        FWidth = FImage[0].width();
        FHeight = FImage[0].height();
        FrameDelay = FFrameDelays.empty() ? 0 : FFrameDelays[0];
        FBitMap = QImage();
    } else {
        QImage still = DecodeStill(pFileName);
        if (still.isNull()) return;
        FStill = std::move(still);
        fisMultiImage = false;
        FWidth = FStill.width();
        FHeight = FStill.height();
        isValidImg = true;
    }
}

void TVampImage::Unload() {
    if (Animating) StopAnimation();
    isValidImg = false;
    Clear();
}

// The returned reference stays valid until the next call that resets FBitMap.
const QImage& TVampImage::GetBitMap() {
    if (FBitMap.isNull()) {
        if (fisMultiImage) {
            if (FActive >= 0 && FActive < static_cast<int>(FImage.size())) FBitMap = FImage[FActive];
        } else {
            FBitMap = FStill;
        }
    }
    return FBitMap;
}

// A still counts as one image, or none when it did not decode.
int TVampImage::GetImgCount() const { return fisMultiImage ? static_cast<int>(FImage.size()) : (FStill.isNull() ? 0 : 1); }

void TVampImage::SetFrame(int sFrame) {
    if (!fisMultiImage || sFrame < 0 || sFrame >= static_cast<int>(FImage.size())) return;
    FActive = sFrame;
    FBitMap = QImage();
}

void TVampImage::setsize(int pWidth, int pHeight) {
    // Sizes of 3 px or less are ignored. An animated picture only takes the new FWidth and
    // FHeight, its frames are not scaled; a still is scaled in place when PictureSizeAllowed
    // agrees, so a 200x100 still asked for 100x50 becomes 100x50.
    if (pWidth <= 3 || pHeight <= 3) return;
    if (fisMultiImage) {
        if (FImage.empty()) return;
        const QImage& active = FImage[FActive];
        if (pWidth == active.width() && pHeight == active.height()) return;
        FWidth = pWidth;
        FHeight = pHeight;
        FBitMap = QImage();
        return;
    }
    if (FStill.isNull() || (pWidth == FStill.width() && pHeight == FStill.height())) return;
    if (!PictureSizeAllowed(pWidth, pHeight)) return;
    video::ScaleBitmapWIC(FStill, pWidth, pHeight, video::WICBitmapInterpolationModeFant);
    FStill = FStill.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    FWidth = FStill.width();
    FHeight = FStill.height();
    FBitMap = QImage();
}

void TVampImage::StartAnimationTimer(int Delay) {
    if (!fisMultiImage || FImage.empty()) return;
    if (!FAnimationTimer) FAnimationTimer = clock_.createTimer([this] { FrameTick(); });
    Animating = true;
    // Playback starts at fLoopStart when set, else at frame 0; fLoopEnd is cut to the last frame,
    // and delays under 30 ms run at 30.
    SetFrame(fLoopStart >= 0 ? fLoopStart : 0);
    const int last = static_cast<int>(FImage.size()) - 1;
    if (fLoopEnd > last) fLoopEnd = last;
    FAnimationTimer->start(std::max(Delay, 30));
}

void TVampImage::StopAnimation() {
    if (!fisMultiImage || !Animating) return;
    Animating = false;
    if (FAnimationTimer) FAnimationTimer->stop();
    // A copy: the notification may free this object, and with it the member.
    if (auto notify = FAniEnd) notify();
}

void TVampImage::FrameTick() {
    // The end notification may free this object (the label disposes of its picture).
    std::weak_ptr<bool> alive = alive_;
    // nextFrame may stop the animation, and FAniEnd may then free this object, so FNewFrame is
    // read only after the check.
    nextFrame();
    if (alive.expired() || !*alive.lock()) return;
    if (auto notify = FNewFrame) notify();
}

void TVampImage::nextFrame() {
    const int count = static_cast<int>(FImage.size());
    if (!fisMultiImage || count < 2) return;
    const int last = count - 1;
    std::weak_ptr<bool> alive = alive_;
    // Without a loop range the picture advances to the last frame, then wraps to 0 or stops. With
    // range 1..3 and fLoopAni, frame 2 becomes 3, reaches fLoopEnd and goes back to 1.
    if (FActive < last) ++FActive;
    if (fLoopStart < 0) {
        if (FActive >= last) {
            if (fLoopAni) {
                FActive = 0;
            } else {
                StopAnimation();
                if (alive.expired()) return;
            }
        }
    } else {
        if (FActive <= fLoopStart) FActive = std::min(fLoopStart, last);
        if (FActive >= fLoopEnd) {
            FActive = std::min(fLoopStart, last);
            if (!fLoopAni) {
                StopAnimation();
                if (alive.expired()) return;
            }
        }
    }
    // A kept FBitMap is replaced by the new frame; an empty one is left for GetBitMap.
    if (!FBitMap.isNull()) FBitMap = FImage[FActive];
}

// Copies frames, sizes, delays and loop settings, but not the source's timer, animation state or
// notifications, so the copy is not animating.
void TVampImage::Assign(const TVampImage& Source) {
    if (&Source == this) return;
    if (Animating) StopAnimation();
    Clear();
    if (Source.fisMultiImage) {
        FImage = Source.FImage;  // the frames are shared until either side writes to them
        // The active frame is clamped to the source's last frame.
        FActive = Source.FImage.empty() ? 0 : std::min(Source.FActive, static_cast<int>(Source.FImage.size()) - 1);
    } else {
        FStill = Source.FStill;
    }
    FFileName = Source.FFileName;
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
    FFilter = Source.FFilter;
    FrameDelay = Source.FrameDelay;
    isValidImg = Source.isValidImg;
    FSupported = Source.FSupported;
    FFrameDelays = Source.FFrameDelays;
    FLastTickCount = Source.FLastTickCount;
    fLoopStart = Source.fLoopStart;
    fLoopEnd = Source.fLoopEnd;
    fLoopAni = Source.fLoopAni;
    fisMultiImage = Source.fisMultiImage;
}

// Frames shared with another picture are counted here again, once per holder.
int64_t TVampImage::MemoryBytes() const {
    int64_t bytes = FStill.sizeInBytes();
    for (const QImage& f : FImage) bytes += f.sizeInBytes();
    return bytes;
}

}  // namespace zindo::overlay
