// A bounded first-in-first-out queue of texts shared by the callers of a sender (push) and its
// worker thread (pop). Any thread; it does its own locking and owns the queued texts.
#pragma once

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace zindo::player {

class BoundedTextQueue {
public:
    explicit BoundedTextQueue(size_t capacity) : capacity_(capacity) {}

    // Appends the text; fails at once (the text is lost) when the queue is full.
    bool push(QString text);
    // Takes the oldest text, waiting at most wait_ms for one to arrive. The taker calls
    // taskDone() once it has finished with the text.
    std::optional<QString> pop(int wait_ms);
    void taskDone();
    // True once every pushed text was taken and finished with, waiting at most wait_ms.
    bool waitDrained(int wait_ms);

    size_t size() const;
    size_t capacity() const { return capacity_; }

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable nonEmpty_;
    std::condition_variable drained_;
    std::deque<QString> items_;
    size_t unfinished_ = 0;  // queued plus taken and not yet finished
};

}  // namespace zindo::player
