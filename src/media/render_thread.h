// TVideoRenderThread: paces the frames at the head of the player's queue against the master
// clock, drops frames more than a second late, posts WM_VIDEO_FRAME for each due frame and
// reports the end of a video. Started by the player's Play; leaves its loop when the player
// is stopping (not on its own terminate flag). The player owns and frees it.
#pragma once

#include <QThread>

namespace zindo {

class TFFmpegVideoPlayer;

class TVideoRenderThread : public QThread {
public:
    TVideoRenderThread(TFFmpegVideoPlayer* owner, double frame_duration_secs);

protected:
    void run() override;

private:
    TFFmpegVideoPlayer* FOwner;
    double FFrameDuration;
};

}  // namespace zindo
