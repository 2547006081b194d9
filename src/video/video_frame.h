// Types shared by the media player and the video outputs: the frame handed from the decode
// thread to a screen, the player's output form and the panel enumerations. Plain data; any
// thread may hold a frame, but only one owns it at a time (see TVideoFrame).
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>

namespace zindo::video {

// An FFmpeg frame as the panels receive it.
using PAVFrame = const AVFrame*;

// The form in which a player delivers video frames.
enum class TZnDDriver : int {
    pdSoftware = 0,  // 32-bit BGRA pictures for the screen's frame bitmap
    pdOpenGL = 1,    // planar YUV frames for a GPU panel
    pdDx11 = 2,
};

// FFmpeg pixel format numbers a frame may carry.
constexpr int kPixelFormatYuv420p = 0;
constexpr int kPixelFormatYuv422p = 4;
constexpr int kPixelFormatBgra = 28;

// One decoded video frame on its way from the decode thread to the screen; allocated by the
// decode thread and freed by whoever removes it from the frame queue.
struct TVideoFrame {
    int Width = 0;             // picture width in pixels
    int Height = 0;            // picture height in pixels
    int Format = 0;            // kPixelFormatYuv420p / kPixelFormatYuv422p for pdOpenGL, else kPixelFormatBgra
    uint8_t* Data = nullptr;   // first plane (BGRA: the whole picture, Width x 4 bytes per row)
    double PTS = 0.0;          // presentation time in seconds from the start of the file
    AVFrame* Frame = nullptr;  // the pool frame that holds the planes
    int bufferIndex = 0;       // pool slot of Frame, 0..6
    int FrameCounter = 0;      // number of this frame in decode order, from 0
};
using PVideoFrame = TVideoFrame*;

// Picture quality of a GPU panel.
enum class TVideoQuality : int { vqLow = 0, vqMedium = 1, vqHigh = 2, vqUltra = 3 };

// Full-screen effects of a GPU panel.
enum class TEffectType : int {
    etNone = 0,
    etSmoke = 1,
    etExplosion = 2,
    etHeatHaze = 3,
    etFilmGrain = 4,
    etFire = 5,
    etFireWorks = 6,
    etShake = 7,
    etLightning = 8,
    etfireworks2 = 9,
    etDMD = 10,
    etDMDOld = 11,
};

}  // namespace zindo::video
