// WorkerThread: one thread of the player, started once and joined once. Any thread may ask
// it to stop or wait for it with a time limit; only the owner (the player's thread) joins
// and destroys it. Derived classes must call Join() in their destructors.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zindo::media {

class WorkerThread {
public:
    WorkerThread() = default;
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Start();
    void RequestInterruption() { interrupted_.store(true); }
    bool IsInterruptionRequested() const { return interrupted_.load(); }
    // True once the thread has finished (or never started); waits at most wait_ms.
    bool WaitFor(int wait_ms);
    void Join();

protected:
    virtual void Run() = 0;

private:
    std::thread thread_;
    std::atomic<bool> interrupted_{false};
    std::mutex mu_;
    std::condition_variable cv_;
    bool finished_ = true;
};

}  // namespace zindo::media
