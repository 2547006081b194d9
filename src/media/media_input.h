// Opening a media file: the input, its first audio stream and first video stream (cover
// pictures skipped) and their decoders. OpenMediaInput does the work on the calling thread;
// InputOpenJob runs it on a thread of its own with a deadline, so that a slow or stuck file
// never holds up the GUI thread. An OpenedInput owns what it opened; OpenOptions owns its
// dictionaries.
#pragma once

#include "media/media_time.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/rational.h>
}

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace zindo::media {

// What FFmpeg asks while it waits for data: whether to give up. Lives with the input, as
// FFmpeg keeps asking it while the file is read. Any thread.
struct OpenGate {
    static int Interrupt(void* gate);

    MediaTime* time = nullptr;
    std::atomic<double> deadline_s{std::numeric_limits<double>::infinity()};  // on `time`
    std::atomic<bool> give_up{false};
    std::atomic<const std::atomic<bool>*> stop{nullptr};  // a flag that, once raised, gives up too
    std::atomic<bool> timed_out{false};
};

// The start of a file read again while its last pictures were still showing, so that playing
// it once more begins at once: the input sits just past the packets read, the video decoder has
// given out `picture`, and `audio` holds the sound packets read on the way, not yet decoded.
// Owns what it holds. Used under the player's demux lock, or while no decode thread runs.
struct ReadAheadStart {
    ReadAheadStart() = default;
    ~ReadAheadStart() { Clear(); }
    ReadAheadStart(const ReadAheadStart&) = delete;
    ReadAheadStart& operator=(const ReadAheadStart&) = delete;

    bool Ready() const { return picture != nullptr; }
    void Clear();

    AVFrame* picture = nullptr;
    std::vector<AVPacket*> audio;
};

struct OpenedInput {
    OpenedInput() = default;
    ~OpenedInput();
    OpenedInput(const OpenedInput&) = delete;
    OpenedInput& operator=(const OpenedInput&) = delete;

    int AudioIndex() const;  // -1 without sound
    int VideoIndex() const;  // -1 without picture
    double DurationSeconds() const;  // 0 when unknown

    AVFormatContext* format = nullptr;
    AVStream* audio_stream = nullptr;
    AVStream* video_stream = nullptr;
    AVCodecContext* audio = nullptr;
    AVCodecContext* video = nullptr;
    OpenGate gate;
    ReadAheadStart read_ahead;  // empty unless the start has been read again
};

// Options for the input and the two decoders. FFmpeg takes out the entries it used.
struct OpenOptions {
    OpenOptions() = default;
    ~OpenOptions();
    OpenOptions(OpenOptions&& other) noexcept;
    OpenOptions& operator=(OpenOptions&& other) noexcept;
    OpenOptions Copy() const;

    AVDictionary* format = nullptr;
    AVDictionary* audio = nullptr;
    AVDictionary* video = nullptr;
};

// Opens `path` (local 8-bit) with the options into `in`; false when the input, its stream
// information or a decoder cannot be opened (`in` then holds what was opened so far).
// FFmpeg asks in.gate while it waits for data.
bool OpenMediaInput(const QByteArray& path, OpenOptions& options, OpenedInput& in);

// Seeks an open input back to its start and flushes its decoders, so it plays again from the
// beginning as if just opened; false when the input cannot seek (it must then be opened anew).
// Anything read ahead is dropped.
bool RewindMediaInput(OpenedInput& in);

// Rewinds the input and reads it until the video decoder gives out its first picture, keeping
// that picture and the sound packets read on the way in in.read_ahead. False, with nothing
// kept, when the input cannot rewind, ends or fails first, or give_up() says so between packets.
bool ReadStartAhead(OpenedInput& in, const std::function<bool()>& give_up);

// One open on its own thread. Created by Start on the GUI thread; the thread calls `done`
// once it has a result, unless the job was abandoned first. The GUI thread then takes the
// result. Abandon makes FFmpeg give up at its next look; the thread finishes by itself.
class InputOpenJob : public std::enable_shared_from_this<InputOpenJob> {
public:
    static std::shared_ptr<InputOpenJob> Start(QByteArray path, OpenOptions options, MediaTime& time, double deadline_s,
                                               std::function<void()> done);
    ~InputOpenJob();

    void Abandon();               // any thread
    bool WaitFor(int wait_ms);    // true once the thread has finished
    bool TimedOut() const { return timed_out_.load(); }
    // After `done`: the opened input (null when the open failed) and the options left over.
    std::unique_ptr<OpenedInput> TakeResult();
    OpenOptions TakeOptions();

private:
    InputOpenJob(QByteArray path, OpenOptions options, MediaTime& time, double deadline_s);
    void Run(std::function<void()> done);

    QByteArray path_;
    OpenOptions options_;
    std::atomic<bool> timed_out_{false};
    std::mutex mu_;
    std::condition_variable cv_;
    bool abandoned_ = false;
    bool finished_ = false;
    std::unique_ptr<OpenedInput> input_;  // being opened; null once the open failed or was taken
    std::thread thread_;
};

}  // namespace zindo::media
