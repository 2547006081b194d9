// Queued delivery of command texts to the driver's endpoint as synchronous copy-data messages,
// so a caller never waits for the driver. TJsonCopyDataSender is used on the server's main
// thread (pushes may come from any thread); it owns its queue and its worker. Each
// TJsonCopyDataSendThread is one worker thread that pops texts in order and delivers each
// with a time-out; it shares the queue and owns its connection to the target. Every text the
// sender loses (pushed before Start or into a full queue, or not delivered within the time-out)
// is counted and written to the debug trace.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "player/bounded_text_queue.h"

namespace zindo::player {

constexpr size_t kSenderQueueCapacity = 10000;
constexpr int kSenderPopWait_ms = 10;
constexpr uint32_t kSenderDefaultTimeout_ms = 3000;
constexpr int kSenderStopWait_ms = 5000;
constexpr int kCopyDataMaxBytes = 8192;

// The UTF-8 bytes of a text cut to at most max_bytes, never inside a character.
QByteArray Utf8CutToWholeChars(const QString& text, int max_bytes = kCopyDataMaxBytes);

class TJsonCopyDataSendThread {
public:
    // target: the endpoint caption; copies of the settings are taken here. Starts running.
    // dropped counts the texts it could not deliver.
    TJsonCopyDataSendThread(std::shared_ptr<BoundedTextQueue> queue, QString target, int32_t channel, uint32_t timeout_ms,
                            std::shared_ptr<std::atomic<uint64_t>> dropped);
    ~TJsonCopyDataSendThread();  // waits for the thread when it has ended; else leaves it

    void Terminate();
    // True when the thread ended within wait_ms.
    bool WaitFor(int wait_ms);

    struct Shared;  // what the thread shares with its owner (defined with the thread's code)

private:
    std::shared_ptr<Shared> shared_;
};

class TJsonCopyDataSender {
public:
    TJsonCopyDataSender();
    ~TJsonCopyDataSender();
    TJsonCopyDataSender(const TJsonCopyDataSender&) = delete;
    TJsonCopyDataSender& operator=(const TJsonCopyDataSender&) = delete;

    void Start();
    void Stop();
    // Queues a text when started; never blocks (a full queue drops the text).
    void SendMsg(const QString& text);
    // Waits at most wait_ms until the worker has delivered (or given up on) every queued text;
    // true when nothing is left. Without a worker there is nothing to wait for.
    bool Flush(int wait_ms);

    // A change restarts the worker when started; queued texts stay and go to the new values.
    void SetTargetWindow(const QString& caption);
    void SetChannelNum(int32_t channel);
    void SetTimeoutMs(uint32_t timeout_ms);

    const QString& TargetWindow() const { return FTargetWindow; }
    int32_t ChannelNum() const { return FChannelNum; }
    uint32_t TimeoutMs() const { return FTimeoutMs; }
    bool Initialized() const { return FInitialized; }
    bool HasWorker() const { return FSendThread != nullptr; }
    size_t QueuedCount() const { return FQueue->size(); }
    // Texts lost so far: pushed while not started or into a full queue, or not delivered.
    uint64_t DroppedCount() const { return FDropped->load(); }

private:
    void StartSenderThread();
    void StopSenderThread();
    void Restart();

    std::unique_ptr<TJsonCopyDataSendThread> FSendThread;
    std::shared_ptr<BoundedTextQueue> FQueue;
    std::shared_ptr<std::atomic<uint64_t>> FDropped = std::make_shared<std::atomic<uint64_t>>(0);
    QString FTargetWindow;
    int32_t FChannelNum = 1;
    uint32_t FTimeoutMs = kSenderDefaultTimeout_ms;
    bool FInitialized = false;
};

}  // namespace zindo::player
