// ScreenForms: the driver's table of 20 screen windows, indexed by screen number. The driver
// owns one (in its ScreenHost); window thread only. A slot holds a non-owning pointer; the
// window is a Qt object freed with deleteLater, and a window that frees itself clears its slot.
#pragma once

#include <array>

#include "screens/screen_api.h"

namespace zindo::screens {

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

private:
    std::array<ScreenWindowApi*, kScreenSlots> slots_{};
};

}  // namespace zindo::screens
