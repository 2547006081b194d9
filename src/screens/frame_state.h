// ScreenFrameState: how far the frame path of one screen window has come - whether a video
// frame (or a child screen's frame) is ready to draw, whether video frames are drawn at all,
// the black fill owed to the next paint, the fade-in opacity of the video, whether the player
// must draw in software, and, on a child screen, the screen it draws into. Plain data that the
// window sets and its paint reads. Window thread only.
#pragma once

namespace zindo::screens {

struct ScreenFrameState {
    bool hasFrame = false;             // a frame is ready to draw; cleared when an item starts
    bool hasAniFrame = false;          // the child frame bitmap holds a child screen's frame
    bool drawVideoFrame = false;       // video frames are drawn (set once the player exists)
    bool ClearBackgroundFlag = false;  // fill the window black at the next paint
    int FadeAlpha = 255;               // opacity the video is drawn with; 255 or more is opaque
    bool SoftwareDrawing = false;      // the player must draw in software (child screen, extra 6 or 7)
    int ParentZnD = -1;                // a child screen's parent screen number; -1 otherwise

    bool isChildScreen() const { return ParentZnD >= 0; }
};

}  // namespace zindo::screens
