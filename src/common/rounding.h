// Rounding as the whole system does it: halves go to the even neighbour. Pure functions.
#pragma once

#include <cmath>
#include <cstdint>

namespace zindo::common {

// Round half to even; values outside the 64-bit range or NaN give 0.
inline int64_t RoundHalfEven(double x) {
    if (!std::isfinite(x) || x >= 9.2e18 || x <= -9.2e18) return 0;
    const double fl = std::floor(x);
    const double diff = x - fl;
    int64_t r = static_cast<int64_t>(fl);
    if (diff > 0.5) {
        ++r;
    } else if (diff == 0.5) {
        if (r % 2 != 0) ++r;
    }
    return r;
}

}  // namespace zindo::common
