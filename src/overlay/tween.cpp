/*
 * Implements the classic easing equations with the duration fixed at 100, so the percent given to
 * TweenValue is used directly as elapsed time. TweenValue maps an unknown type to linear and turns
 * start and end into the start value and change the curves take.
 */
#include "overlay/tween.h"

#include <cmath>

namespace zindo::overlay {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The fixed duration every curve divides by.
constexpr double d = 100.0;

// Each curve: t elapsed, b start, c change.
double ease(TweenType type, double t, double b, double c) {
    switch (type) {
    case TweenType::Linear: return c * t / d + b;
    case TweenType::QuadIn: t /= d; return c * t * t + b;
    case TweenType::QuadOut: t /= d; return -c * t * (t - 2) + b;
    case TweenType::QuadInOut:
        // In-out curves rescale time to 0..2 over the whole run: the first half eases in up to b +
        // c/2, the second eases out. QuadInOut at t 50 with b 0 and c 10: t becomes 1, then 0,
        // giving -5*(0*(0-2)-1) = 5.
        t /= d / 2;
        if (t < 1) return c / 2 * t * t + b;
        t -= 1;
        return -c / 2 * (t * (t - 2) - 1) + b;
    case TweenType::CubicIn: t /= d; return c * t * t * t + b;
    case TweenType::CubicOut: t = t / d - 1; return c * (t * t * t + 1) + b;
    case TweenType::CubicInOut:
        t /= d / 2;
        if (t < 1) return c / 2 * t * t * t + b;
        t -= 2;
        return c / 2 * (t * t * t + 2) + b;
    case TweenType::QuartIn: t /= d; return c * t * t * t * t + b;
    case TweenType::QuartOut: t = t / d - 1; return -c * (t * t * t * t - 1) + b;
    case TweenType::QuartInOut:
        t /= d / 2;
        if (t < 1) return c / 2 * t * t * t * t + b;
        t -= 2;
        return -c / 2 * (t * t * t * t - 2) + b;
    case TweenType::QuintIn: t /= d; return c * t * t * t * t * t + b;
    case TweenType::QuintOut: t = t / d - 1; return c * (t * t * t * t * t + 1) + b;
    case TweenType::QuintInOut:
        t /= d / 2;
        if (t < 1) return c / 2 * t * t * t * t * t + b;
        t -= 2;
        return c / 2 * (t * t * t * t * t + 2) + b;
    case TweenType::SineIn: return -c * std::cos(t / d * (kPi / 2)) + c + b;
    case TweenType::SineOut: return c * std::sin(t / d * (kPi / 2)) + b;
    case TweenType::SineInOut: return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
    // The expo curves return the exact ends because 2^(-10) is not zero: without the test ExpoIn
    // at t 0 would give b + c/1024.
    case TweenType::ExpoIn: return t == 0 ? b : c * std::pow(2.0, 10 * (t / d - 1)) + b;
    case TweenType::ExpoOut: return t == d ? b + c : c * (-std::pow(2.0, -10 * t / d) + 1) + b;
    case TweenType::ExpoInOut:
        if (t == 0) return b;
        if (t == d) return b + c;
        t /= d / 2;
        if (t < 1) return c / 2 * std::pow(2.0, 10 * (t - 1)) + b;
        t -= 1;
        return c / 2 * (-std::pow(2.0, -10 * t) + 2) + b;
    case TweenType::CircIn: t /= d; return -c * (std::sqrt(1 - t * t) - 1) + b;
    case TweenType::CircOut: t = t / d - 1; return c * std::sqrt(1 - t * t) + b;
    case TweenType::CircInOut:
        t /= d / 2;
        if (t < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
        t -= 2;
        return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
    }
    // Reached only with a value outside the enum's members.
    return c * t / d + b;
}

}  // namespace

double TweenValue(double start, double end, double percent, int type) {
    // TweenValue(10, 30, 50, 1) eases QuadIn: t becomes 0.5 and the result is 20*0.25 + 10 = 15.
    const TweenType tt = type >= 0 && type < kTweenTypeCount ? static_cast<TweenType>(type) : TweenType::Linear;
    return ease(tt, percent, start, end - start);
}

}  // namespace zindo::overlay
