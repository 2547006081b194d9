// A fixed-capacity single-producer single-consumer ring of trivially copyable items. One
// thread pushes, one thread pops; neither blocks, neither allocates after construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace zindo::sound {

template <typename T>
class SpscRing {
public:
    explicit SpscRing(size_t capacity) : capacity_(capacity + 1), items_(new T[capacity + 1]) {
        static_assert(std::is_trivially_copyable_v<T>);
    }

    // Producer: false when full. Several items may be pushed and then published at once.
    bool TryPush(const T& item) {
        const size_t w = write_local_;
        const size_t next = (w + 1) % capacity_;
        if (next == read_.load(std::memory_order_acquire)) return false;
        items_[w] = item;
        write_local_ = next;
        return true;
    }
    // Producer: makes the items pushed so far visible to the consumer, all together.
    void Publish() { write_.store(write_local_, std::memory_order_release); }

    // Consumer: false when empty.
    bool TryPop(T& item) {
        const size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) return false;
        item = items_[r];
        read_.store((r + 1) % capacity_, std::memory_order_release);
        return true;
    }

private:
    const size_t capacity_;
    std::unique_ptr<T[]> items_;
    size_t write_local_ = 0;  // producer only
    alignas(64) std::atomic<size_t> write_{0};
    alignas(64) std::atomic<size_t> read_{0};
};

}  // namespace zindo::sound
