// TDecodeThread: reads the input of the playing file packet by packet, decodes audio into
// the shared audio track and video into the frame pool, queuing one record per picture.
// Started by the player's Play, stopped through the shared stopping flag or
// RequestInterruption(); the player owns and frees it. Touches the input and decoders only
// under the shared demux lock. Owns its scaler and its decoder output frame. A pass begins with
// the input's read-ahead start when there is one; at the end of a pass that is expected to
// play again, the thread reads the start ahead while the last pictures still show.
#pragma once

#include "media/playback_shared.h"
#include "media/worker_thread.h"
#include "video/picture_scaler.h"

#include <mutex>

struct AVPacket;
struct AVFrame;
struct AVBufferPool;

namespace zindo::media {

struct OpenedInput;

class TDecodeThread : public WorkerThread {
public:
    TDecodeThread(PlaybackShared& shared, PlaybackHost& host, OpenedInput& input, VideoTiming timing);
    ~TDecodeThread() override;

protected:
    void Run() override;

private:
    bool Stopping() const;
    void ReadPackets(AVPacket* packet);
    void DecodeAudio(const AVPacket* packet);
    void DecodeVideoPacket(const AVPacket* packet, std::unique_lock<std::mutex>& demux);
    // FDecoded into the pool and the queue, waiting for room after it; false when it could not
    // be stored.
    bool TakeDecoded(std::unique_lock<std::mutex>& demux);
    void StartFromReadAhead();
    void ReadNextStartAhead();
    bool StoreFrame(AVFrame* slot);      // the decoded picture into the pool slot
    bool ConvertFrame(AVFrame* slot);    // the same through the scaler
    bool AllocPicture(AVFrame* slot);    // pixel memory for slot's format and size
    void QueueFrame(AVFrame* slot);
    void WaitForRoom(std::unique_lock<std::mutex>& demux);
    void DrainAudioOnlyFile();

    PlaybackShared& FShared;
    PlaybackHost& FHost;
    OpenedInput& FInput;
    const VideoTiming FTiming;
    int myWriteIndex = 0;
    AVFrame* FDecoded = nullptr;  // decoder output before it goes into the pool
    bool FPictureQueued = false;  // this pass has queued a picture
    video::PictureScaler FScaler;
    // BGRA pixel memory: a screen may keep a reference to a picture it shows, so a slot
    // whose picture is still held gets other memory from here instead of a fresh allocation.
    AVBufferPool* FBgraPool = nullptr;
    size_t FBgraPoolBytes = 0;
};

}  // namespace zindo::media
