/*
 * Implements the guard with one watch thread, started in the constructor and joined in the
 * destructor; all state is shared under mutex_. On the script's thread, Arm, Pause and Disarm mark
 * stretches of script time and sample the resident size. Every kCheckEvery, watch compares those
 * figures with the limits and, the first time a run goes past one, stores the reason and calls
 * stop. Memory growth is cumulative: each finished stretch adds its growth to grown_bytes_, which
 * only Pause and Disarm update.
 */
#include "script/runaway_guard.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace zindo::script {

namespace {

constexpr auto kCheckEvery = std::chrono::milliseconds(20);

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// thread_ is declared last, so every other member is initialised before watch starts reading them.
RunawayGuard::RunawayGuard(int64_t time_ms, int64_t memoryGrowth_bytes, std::function<void()> stop)
    : limit_ms_(time_ms), limit_bytes_(memoryGrowth_bytes), stop_(std::move(stop)), thread_([this] { watch(); }) {}

RunawayGuard::~RunawayGuard() {
    {
        std::lock_guard lock(mutex_);
        // quit_ is set under the lock so watch cannot miss it between its check and its wait.
        quit_ = true;
    }
    wake_.notify_all();
    // The join comes before the members are destroyed, because watch reads them until it returns.
    thread_.join();
}

int64_t RunawayGuard::ResidentBytes() {
    // The second field of statm is the resident size in pages. For example, 5000 pages of 4096
    // bytes gives 20480000. An unreadable file, or fewer than two fields, gives 0.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) : 0;
}

void RunawayGuard::Arm() {
    // The size is sampled before the lock is taken, so the file read never holds up the watch
    // thread; Disarm and Pause do the same.
    const int64_t baseline = ResidentBytes();
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        paused_ = false;
        // Time starts again with each Arm, but grown_bytes_ is kept, so growth adds up across
        // runs.
        used_ms_ = 0;
        stretchStart_ms_ = NowMs();
        baseline_bytes_ = baseline;
        reason_ = Reason::None;
    }
    wake_.notify_all();
}

RunawayGuard::Reason RunawayGuard::Disarm() {
    const int64_t resident = ResidentBytes();
    std::lock_guard lock(mutex_);
    // The last stretch's growth is added only if that stretch was running; a paused stretch was
    // already added by Pause.
    if (armed_ && !paused_) grown_bytes_ += resident - baseline_bytes_;
    armed_ = false;
    // A run shorter than the watch's period still counts: it may be the one that crossed.
    if (reason_ == Reason::None && limit_bytes_ > 0 && grown_bytes_ > limit_bytes_) reason_ = Reason::Memory;
    return reason_;
}

void RunawayGuard::Pause(bool paused) {
    const int64_t resident = ResidentBytes();
    std::lock_guard lock(mutex_);
    if (!armed_ || paused == paused_) return;
    if (paused) {
        used_ms_ += NowMs() - stretchStart_ms_;
        grown_bytes_ += resident - baseline_bytes_;
    } else {
        stretchStart_ms_ = NowMs();
        baseline_bytes_ = resident;
    }
    paused_ = paused;
}

void RunawayGuard::watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, kCheckEvery, [this] { return quit_; });
        if (quit_) return;
        if (!armed_ || paused_ || reason_ != Reason::None) continue;
        Reason why = Reason::None;
        // Script time is the finished stretches plus the current one. For example, 900 ms used
        // plus 150 ms elapsed goes past a 1000 ms limit, giving Time. Time is checked before
        // memory.
        if (limit_ms_ > 0 && used_ms_ + NowMs() - stretchStart_ms_ > limit_ms_) why = Reason::Time;
        else if (limit_bytes_ > 0 && grown_bytes_ + ResidentBytes() - baseline_bytes_ > limit_bytes_) why = Reason::Memory;
        if (why == Reason::None) continue;
        reason_ = why;
        // stop runs with mutex_ held, so it must not call Arm, Pause or Disarm.
        stop_();
    }
}

}  // namespace zindo::script
