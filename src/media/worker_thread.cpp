/*
 * Runs Run() on a std::thread and sets finished_ under mu_ when it returns, so WaitFor can wait
 * with a time limit while Join blocks; finished_ starts true, so a thread never started counts as
 * finished.
 */
#include "media/worker_thread.h"

#include <chrono>

namespace zindo::media {

WorkerThread::~WorkerThread() { Join(); }

void WorkerThread::Start() {
    {
        std::lock_guard lock(mu_);
        finished_ = false;
    }
    thread_ = std::thread([this] {
        Run();
        {
            std::lock_guard lock(mu_);
            finished_ = true;
        }
        cv_.notify_all();
    });
}

bool WorkerThread::WaitFor(int wait_ms) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return finished_; });
}

void WorkerThread::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace zindo::media
