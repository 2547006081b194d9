#include "player/bounded_text_queue.h"

#include <chrono>

namespace zindo::player {

bool BoundedTextQueue::push(QString text) {
    {
        std::lock_guard lock(mutex_);
        if (items_.size() >= capacity_) return false;
        items_.push_back(std::move(text));
        ++unfinished_;
    }
    nonEmpty_.notify_one();
    return true;
}

std::optional<QString> BoundedTextQueue::pop(int wait_ms) {
    std::unique_lock lock(mutex_);
    if (!nonEmpty_.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return !items_.empty(); })) return std::nullopt;
    QString text = std::move(items_.front());
    items_.pop_front();
    return text;
}

void BoundedTextQueue::taskDone() {
    {
        std::lock_guard lock(mutex_);
        if (unfinished_ > 0) --unfinished_;
        if (unfinished_ > 0) return;
    }
    drained_.notify_all();
}

bool BoundedTextQueue::waitDrained(int wait_ms) {
    std::unique_lock lock(mutex_);
    return drained_.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return unfinished_ == 0; });
}

size_t BoundedTextQueue::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace zindo::player
