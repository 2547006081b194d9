#include "player/driver_sender.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/debug_trace.h"
#include "protocol/command.h"
#include "platform/endpoint.h"

namespace zindo::player {

QByteArray Utf8CutToWholeChars(const QString& text, int max_bytes) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= max_bytes) return bytes;
    qsizetype n = max_bytes;
    // Step back over continuation bytes: bytes[n] then starts the first character left out.
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    bytes.truncate(n);
    return bytes;
}

// State the worker shares with its owner; it outlives an abandoned worker.
struct TJsonCopyDataSendThread::Shared {
    std::shared_ptr<BoundedTextQueue> queue;
    QString target;
    int32_t channel = 1;
    uint32_t timeout_ms = kSenderDefaultTimeout_ms;
    std::shared_ptr<std::atomic<uint64_t>> dropped;
    std::atomic<bool> terminated{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread thread;
};

namespace {

void TraceDrop(const char* why, const QString& text) { protocol::TraceDropped("TJsonCopyDataSender", why, text); }

// False when the text was not delivered.
bool Deliver(platform::EndpointClient& client, const QString& text, const QString& target, int32_t channel, uint32_t timeout_ms) {
    if (target.isEmpty() || text.isEmpty()) return true;
    const QByteArray bytes = Utf8CutToWholeChars(text);
    if (bytes.isEmpty()) return true;
    const platform::SendResult r = client.sendCopyData(static_cast<uint32_t>(channel), bytes, static_cast<int>(timeout_ms));
    if (r == platform::SendResult::Delivered) return true;
    common::DebugTrace(QStringLiteral("TJsonCopyDataSendThread: WM_COPYDATA send timed out or failed"));
    TraceDrop("not delivered", text);
    return false;
}

void RunWorker(TJsonCopyDataSendThread::Shared& s) {
    platform::EndpointClient client(s.target);
    while (!s.terminated.load()) {
        std::optional<QString> text = s.queue->pop(kSenderPopWait_ms);
        if (!text) continue;
        if (!Deliver(client, *text, s.target, s.channel, s.timeout_ms)) s.dropped->fetch_add(1);
        s.queue->taskDone();
    }
}

}  // namespace

TJsonCopyDataSendThread::TJsonCopyDataSendThread(std::shared_ptr<BoundedTextQueue> queue, QString target, int32_t channel,
                                                 uint32_t timeout_ms, std::shared_ptr<std::atomic<uint64_t>> dropped)
    : shared_(std::make_shared<Shared>()) {
    shared_->dropped = std::move(dropped);
    shared_->queue = std::move(queue);
    shared_->target = std::move(target);
    shared_->channel = channel;
    shared_->timeout_ms = timeout_ms;
    std::shared_ptr<Shared> s = shared_;
    shared_->thread = std::thread([s] {
        RunWorker(*s);
        std::lock_guard lock(s->mutex);
        s->finished = true;
        s->ended.notify_all();
    });
}

TJsonCopyDataSendThread::~TJsonCopyDataSendThread() {
    Terminate();
    std::unique_lock lock(shared_->mutex);
    if (shared_->finished) {
        lock.unlock();
        shared_->thread.join();
    } else {
        // Still blocked in a delivery: it keeps the shared state alive and ends on its own.
        shared_->thread.detach();
    }
}

void TJsonCopyDataSendThread::Terminate() { shared_->terminated.store(true); }

bool TJsonCopyDataSendThread::WaitFor(int wait_ms) {
    std::unique_lock lock(shared_->mutex);
    return shared_->ended.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return shared_->finished; });
}

TJsonCopyDataSender::TJsonCopyDataSender() : FQueue(std::make_shared<BoundedTextQueue>(kSenderQueueCapacity)) {}

TJsonCopyDataSender::~TJsonCopyDataSender() { Stop(); }

void TJsonCopyDataSender::Start() {
    if (FInitialized) return;
    StartSenderThread();
    FInitialized = true;
}

void TJsonCopyDataSender::Stop() {
    StopSenderThread();
    FInitialized = false;
}

void TJsonCopyDataSender::SendMsg(const QString& text) {
    if (text.isEmpty()) return;
    if (!FInitialized) {
        FDropped->fetch_add(1);
        TraceDrop("sender not started", text);
    } else if (!FQueue->push(text)) {
        FDropped->fetch_add(1);
        TraceDrop("queue full", text);
    }
}

bool TJsonCopyDataSender::Flush(int wait_ms) {
    if (!FSendThread) return true;
    return FQueue->waitDrained(wait_ms);
}

void TJsonCopyDataSender::SetTargetWindow(const QString& caption) {
    if (caption == FTargetWindow) return;
    FTargetWindow = caption;
    Restart();
}

void TJsonCopyDataSender::SetChannelNum(int32_t channel) {
    if (channel == FChannelNum) return;
    FChannelNum = channel;
    Restart();
}

void TJsonCopyDataSender::SetTimeoutMs(uint32_t timeout_ms) {
    if (timeout_ms == FTimeoutMs) return;
    FTimeoutMs = timeout_ms;
    Restart();
}

void TJsonCopyDataSender::Restart() {
    if (!FInitialized) return;
    StopSenderThread();
    StartSenderThread();
}

void TJsonCopyDataSender::StartSenderThread() {
    if (FSendThread || FTargetWindow.isEmpty()) return;
    FSendThread = std::make_unique<TJsonCopyDataSendThread>(FQueue, FTargetWindow, FChannelNum, FTimeoutMs, FDropped);
}

void TJsonCopyDataSender::StopSenderThread() {
    if (!FSendThread) return;
    FSendThread->Terminate();
    if (!FSendThread->WaitFor(kSenderStopWait_ms))
        common::DebugTrace(QStringLiteral("TJsonCopyDataSender.StopSenderThread: send thread did not terminate within timeout"));
    FSendThread.reset();
}

}  // namespace zindo::player
