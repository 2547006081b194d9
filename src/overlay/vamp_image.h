// TVampImage: the picture of a picture label - a still picture or a multi-frame animation
// (animated GIF or PNG) with its own frame clock, loop range and two notifications (a new frame
// is showing; the animation ended). Owns its frames, its cached drawn bitmap and its timer.
// GUI thread only; the frame clock comes from the Clock seam.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/clock.h"

namespace zindo::overlay {

class TVampImage {
public:
    explicit TVampImage(common::Clock& clock = common::SystemClock());
    ~TVampImage();
    TVampImage(const TVampImage&) = delete;
    TVampImage& operator=(const TVampImage&) = delete;

    // Loads a file, replacing any earlier picture. Extensions found in ".png,.apng,.gif" go
    // through the multi-frame decoder (a plain PNG gives one frame); all others are stills. Errors leave the object
    // empty with isValidImg false.
    void LoadFile(const QString& pFileName);
    // Lets go of the picture (a refused one): empty, isValidImg false.
    void Unload();
    // The active frame (or the still picture) as premultiplied 32-bit pixels; cached until the
    // frame or the size changes. Null when nothing is loaded.
    const QImage& GetBitMap();
    int GetImgCount() const;
    int ActiveFrame() const { return FActive; }
    // Multi-frame only: make frame sFrame active (ignored outside 0..count-1).
    void SetFrame(int sFrame);
    // Stills are resampled; multi-frame pictures only record the size (the overlay stretches
    // them when drawing). Nothing for a side of 3 or less.
    void setsize(int pWidth, int pHeight);
    // Multi-frame only: run the frame clock every Delay ms (at least 30 ms) from fLoopStart.
    void StartAnimationTimer(int Delay);
    // Multi-frame and animating only: stop the clock and raise FAniEnd.
    void StopAnimation();
    // One frame step with the loop rules.
    void nextFrame();
    // Copies frames or bitmap, size, delays, loop range and flags; not the timer, the animation
    // state or the notifications.
    void Assign(const TVampImage& Source);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int64_t MemoryBytes() const;  // decoded pixels held (frames or still, plus the cache)

    std::function<void()> FNewFrame;  // after every frame step of the clock
    std::function<void()> FAniEnd;    // when the animation stops

    QString FFileName;
    std::vector<uint32_t> FFrameDelays;  // each frame's delay in ms as the file gives it
    int FFilter = 0;
    int64_t FLastTickCount = 0;
    int fLoopStart = -1;
    int fLoopEnd = -1;
    bool fLoopAni = true;
    bool fisMultiImage = false;
    bool isValidImg = false;
    bool FSupported = false;
    uint32_t FrameDelay = 0;  // delay of frame 0
    bool Animating = false;
    bool disposeAni = false;

private:
    void Clear();
    void FrameTick();

    common::Clock& clock_;
    std::vector<QImage> FImage;  // frames of a multi-frame picture
    int FActive = 0;
    QImage FStill;               // the still picture
    QImage FBitMap;              // cached drawing of the active frame
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<common::Timer> FAnimationTimer;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zindo::overlay
