#include "sound/speaker_matrix.h"

#include <algorithm>
#include <cmath>

namespace zindo::sound {

SpeakerGains SpeakerMatrix(float x, float z, float lfe, float vol, bool front_muted) {
    constexpr float kPi = 3.14159265358979f;
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(z)) z = 0;
    if (!std::isfinite(lfe)) lfe = 0;
    if (!std::isfinite(vol)) vol = 0;
    const float lr = std::clamp((x + 10.0f) / 20.0f, 0.0f, 1.0f);
    const float back = std::clamp(-z / 10.0f, 0.0f, 1.0f);
    const float front = 1.0f - back;
    const float side = std::sin(back * kPi);
    const float left = 1.0f - lr;
    const float centre = std::max(0.0f, front * (1.0f - 2.0f * std::fabs(lr - 0.5f)));
    const float v = std::clamp(vol / 100.0f, 0.0f, 1.0f);

    SpeakerGains g{};
    g[0] = front * left * v;
    g[1] = front * lr * v;
    g[2] = centre * v * 0.5f;
    g[3] = lfe / 100.0f * 0.25f * v;
    g[4] = back * left * v;
    g[5] = back * lr * v;
    g[6] = side * left * v;
    g[7] = side * lr * v;
    if (front_muted) g[0] = g[1] = g[2] = 0.0f;

    // The loudest speaker plays at v. Magnitudes are compared so that a negative LFE gain (a
    // ball rolling backwards) cannot blow the others up.
    float m = 0.0f;
    for (float gain : g) m = std::max(m, std::fabs(gain));
    if (m > 0.0f) {
        for (float& gain : g) gain = gain / m * v;
    }
    return g;
}

}  // namespace zindo::sound
