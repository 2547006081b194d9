// Easing curves for label animations: TweenValue(start, end, percent, type) with the 22 classic
// in/out curves (linear, quad, cubic, quart, quint, sine, expo, circ) over a duration of 100.
// Pure functions; any thread.
#pragma once

namespace zindo::overlay {

enum class TweenType {
    Linear = 0,
    QuadIn, QuadOut, QuadInOut,
    CubicIn, CubicOut, CubicInOut,
    QuartIn, QuartOut, QuartInOut,
    QuintIn, QuintOut, QuintInOut,
    SineIn, SineOut, SineInOut,
    ExpoIn, ExpoOut, ExpoInOut,
    CircIn, CircOut, CircInOut,
};
constexpr int kTweenTypeCount = 22;

// The eased value between start (percent 0) and end (percent 100). The percent is not clamped:
// below 0 or above 100 the curve is extended (circ curves have no value there and give NaN).
// Types outside 0-21 ease linearly.
double TweenValue(double start, double end, double percent, int type);

}  // namespace zindo::overlay
