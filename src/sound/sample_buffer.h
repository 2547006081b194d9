// Decoded sound held in memory: float samples at the mixer's rate, channels interleaved.
// Immutable once made; shared between its owner and the mixer that plays it.
#pragma once

#include <cstddef>
#include <vector>

namespace zindo::sound {

struct SampleBuffer {
    std::vector<float> samples;  // frames() x channels, interleaved, at kMixRate_hz
    int channels = 1;
    int source_rate_hz = 0;      // rate of the file before resampling (playback-rate reference)

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

}  // namespace zindo::sound
