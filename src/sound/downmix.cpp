/*
 * Builds a per-device table that folds the mixer's eight channels onto 1 to 8 speakers, then
 * applies it frame by frame. MakeDownmixTable clamps the speaker count into 1..8 and fills only
 * the rows that device uses, so every other weight stays zero. ApplyDownmix forms each output
 * sample as a weighted sum over the eight inputs of one frame and skips the zero weights.
 */
#include "sound/downmix.h"

#include <algorithm>
#include <cmath>

namespace zindo::sound {

namespace {
enum In { FL, FR, C, LFE, RL, RR, SL, SR };
// 1/sqrt(2), a -3 dB gain: a channel folded on at h adds half its power to that speaker.
constexpr float h = 0.70710678f;
}  // namespace

DownmixTable MakeDownmixTable(int device_channels) {
    DownmixTable t;
    t.channels = std::clamp(device_channels, 1, 8);
    auto& k = t.coefficients;
    // Front-left and front-right always come first; what has no speaker of its own goes to the
    // nearest ones at -3 dB.
    auto fronts = [&](bool fold_rear, bool fold_side) {
        k[0][FL] = 1; k[0][C] = h;
        k[1][FR] = 1; k[1][C] = h;
        if (fold_rear) { k[0][RL] = h; k[1][RR] = h; }
        if (fold_side) { k[0][SL] = h; k[1][SR] = h; }
    };
    switch (t.channels) {
    case 1:
        // In mono, centre is at full gain, the fronts at -3 dB and rears and sides at 0.5; LFE has
        // no weight, so it is dropped.
        for (int in : {FL, FR}) k[0][in] = h;
        for (int in : {C}) k[0][in] = 1;
        for (int in : {RL, RR, SL, SR}) k[0][in] = 0.5f;
        break;
    case 2: fronts(true, true); break;
    case 3: fronts(true, true); k[2][LFE] = 1; break;                                    // FL FR LFE
    case 4: fronts(false, false); k[2][RL] = 1; k[2][SL] = h; k[3][RR] = 1; k[3][SR] = h; break;  // quad
    case 5: fronts(false, false); k[2][LFE] = 1; k[3][RL] = 1; k[3][SL] = h;            // 4.1
            k[4][RR] = 1; k[4][SR] = h; break;
    case 6: for (int c = 0; c < 4; ++c) k[c][c] = 1;                                    // 5.1
            k[4][SL] = 1; k[4][RL] = h; k[5][SR] = 1; k[5][RR] = h; break;
    case 7: for (int c = 0; c < 4; ++c) k[c][c] = 1;                                    // 6.1: BC
            k[4][RL] = h; k[4][RR] = h; k[5][SL] = 1; k[6][SR] = 1; break;
    // Eight speakers, including any count clamped up to 8, pass each channel straight through.
    default: for (int c = 0; c < 8; ++c) k[c][c] = 1; break;                            // 7.1
    }
    return t;
}

void ApplyDownmix(const DownmixTable& table, const float* in, float* out, int frames) {
    const int n = table.channels;
    for (int i = 0; i < frames; ++i) {
        const float* s = in + static_cast<long>(i) * 8;
        float* d = out + static_cast<long>(i) * n;
        for (int o = 0; o < n; ++o) {
            const auto& row = table.coefficients[static_cast<size_t>(o)];
            float acc = 0;
            for (int c = 0; c < 8; ++c) {
                if (row[static_cast<size_t>(c)] != 0.0f) acc += row[static_cast<size_t>(c)] * s[c];
            }
            // Folding can go past full scale: on two speakers, FL = 1 and C = 1 give 1 + 0.707 =
            // 1.707, which is clamped to 1.
            d[o] = std::isfinite(acc) ? std::clamp(acc, -1.0f, 1.0f) : 0.0f;
        }
    }
}

}  // namespace zindo::sound
