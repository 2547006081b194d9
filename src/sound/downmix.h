// Folding the mixer's eight channels (FL FR C LFE RL RR SL SR) onto a device with fewer
// speakers. Pure functions; the table is made once per device, applied on the audio thread.
#pragma once

#include <array>

namespace zindo::sound {

// coefficients[out][in] for a device with `channels` speakers in SDL's channel order.
struct DownmixTable {
    int channels = 8;
    std::array<std::array<float, 8>, 8> coefficients{};
};

DownmixTable MakeDownmixTable(int device_channels);

// in: frames x 8 interleaved; out: frames x table.channels interleaved. Samples are limited to
// -1..1 and anything not finite becomes silence.
void ApplyDownmix(const DownmixTable& table, const float* in, float* out, int frames);

}  // namespace zindo::sound
