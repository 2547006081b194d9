// Stops a script run that goes past its limits (a limit of 0 or less is none): while armed, a
// watch thread of its own checks the time spent in this run and the growth of the process's
// memory during every run since the guard was made (what runs keep adds up, what they free
// counts back), and calls stop() once (from the watch thread; stop must be safe to call from
// there, as an engine's interrupt flag is). Paused while the script waits on an object call or
// a message box. Arm, Disarm and Pause from the script's thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace zindo::script {

class RunawayGuard {
public:
    enum class Reason { None, Time, Memory };

    RunawayGuard(int64_t time_ms, int64_t memoryGrowth_bytes, std::function<void()> stop);
    ~RunawayGuard();
    RunawayGuard(const RunawayGuard&) = delete;
    RunawayGuard& operator=(const RunawayGuard&) = delete;

    void Arm();
    // Returns why the run was stopped since Arm (None when it was not).
    Reason Disarm();
    void Pause(bool paused);

    // The resident size of this process, in bytes (0 when unknown).
    static int64_t ResidentBytes();

private:
    void watch();

    const int64_t limit_ms_;
    const int64_t limit_bytes_;
    std::function<void()> stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false;
    bool paused_ = false;
    bool quit_ = false;
    int64_t used_ms_ = 0;         // script time before the current stretch
    int64_t stretchStart_ms_ = 0;
    int64_t baseline_bytes_ = 0;  // the resident size when the current stretch began
    int64_t grown_bytes_ = 0;     // growth during the earlier stretches of every run
    Reason reason_ = Reason::None;
    std::thread thread_;
};

}  // namespace zindo::script
