// ScreenForms: the driver's table of 20 screen windows, indexed by screen number, and how a
// window for a slot is made and freed. A section of the driver context; window thread only. A
// slot holds a non-owning pointer: the window is a Qt object freed with deleteLater, and a
// window that frees itself clears its slot.
#pragma once

#include <array>
#include <functional>

#include "context/screen_api.h"

namespace zindo::context {

constexpr int kScreenSlots = 20;

class ScreenTable {
public:
    ScreenWindowApi* at(int n) const { return valid(n) ? slots_[static_cast<size_t>(n)] : nullptr; }
    void set(int n, ScreenWindowApi* w) {
        if (valid(n)) slots_[static_cast<size_t>(n)] = w;
    }
    // Clears slot n only when it still holds w (a replaced window must not clear its successor).
    void clearIf(int n, ScreenWindowApi* w) {
        if (valid(n) && slots_[static_cast<size_t>(n)] == w) slots_[static_cast<size_t>(n)] = nullptr;
    }
    static bool valid(int n) { return n >= 0 && n < kScreenSlots; }

    // Calls f(n, window) for every slot that holds a window, in slot order.
    template <typename F>
    void forEach(F&& f) const {
        for (int n = 0; n < kScreenSlots; ++n)
            if (ScreenWindowApi* w = slots_[static_cast<size_t>(n)]) f(n, *w);
    }

    // Makes a new, hidden window numbered n (the screen windows by default; tests record), and
    // frees a window taken out of its slot. The program sets both at start.
    std::function<ScreenWindowApi*(int n)> create;
    std::function<void(ScreenWindowApi* window)> free;

private:
    std::array<ScreenWindowApi*, kScreenSlots> slots_{};
};

}  // namespace zindo::context
