// TDecodeThread: reads the player's input packet by packet, decodes audio into the player's
// push stream and video into the frame pool, queuing one record per picture. Started by the
// player's Play, stopped through the player's stopping flag or requestInterruption(); the
// player owns and frees it. Touches the player's input and decoders only under its demux lock.
#pragma once

#include "media/worker_thread.h"

#include <mutex>

struct AVPacket;
struct AVFrame;

namespace zindo {

class TFFmpegVideoPlayer;

class TDecodeThread : public WorkerThread {
public:
    explicit TDecodeThread(TFFmpegVideoPlayer* owner);
    ~TDecodeThread() override;

protected:
    void Run() override;

private:
    bool Stopping() const;
    void DecodeVideoPacket(const AVPacket* packet, std::unique_lock<std::mutex>& demux);
    void DrainAudioOnlyFile();

    TFFmpegVideoPlayer* FOwner;
    int myWriteIndex = 0;
    AVFrame* FDecoded = nullptr;  // decoder output before it goes into the pool
};

}  // namespace zindo
