// Decoding of label pictures into 32-bit frames under fixed memory limits: every frame of an
// animated GIF or PNG with its delay (FFmpeg), or one still picture (Qt's image readers, FFmpeg
// when Qt cannot read the file). Pure functions; any thread.
#pragma once

#include <QImage>
#include <QString>
#include <climits>
#include <cstdint>
#include <vector>

namespace zindo::overlay {

// Limits that keep a hostile or careless picture from exhausting memory. A picture whose side
// or area is above them is refused as a whole (before its pixels are decoded); an animation
// keeps every frame until its frames would pass kMaxPictureBytes, where it is cut. Each frame
// counts its pixels plus kPictureFrameOverheadBytes, so that an animation of tiny frames is
// held by the same cap.
constexpr int kMaxPictureSide_px = 8192;
constexpr int64_t kMaxPicturePixels = 64LL * 1000 * 1000;
constexpr int64_t kMaxPictureBytes = 256LL * 1024 * 1024;
constexpr int64_t kPictureFrameOverheadBytes = 256;

struct PictureFrames {
    std::vector<QImage> frames;        // Format_ARGB32_Premultiplied, all of one size
    std::vector<uint32_t> delays_ms;   // one per frame: how long the file shows it
    bool truncated = false;            // a limit cut the animation short
};

// True when a picture of this size is within the side and area limits.
bool PictureSizeAllowed(int width_px, int height_px);

// Every frame of a (possibly animated) picture file through FFmpeg, at most max_frames of them
// and within max_bytes; an empty result when the file cannot be decoded or is too large.
// Refusals and memory cuts are logged.
PictureFrames DecodeAllFrames(const QString& path, int max_frames = INT_MAX, int64_t max_bytes = kMaxPictureBytes);

// One still picture (JPEG, BMP, ...): Qt's readers, else FFmpeg's first frame. Null when the
// file cannot be read or is too large (logged).
QImage DecodeStill(const QString& path);

}  // namespace zindo::overlay
