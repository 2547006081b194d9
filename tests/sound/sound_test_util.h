// Helpers shared by the sound tests: generated sound fixtures and offline rendering.
#pragma once

#include "sound/audio_engine.h"
#include "sound/mixer.h"

#include "../support/run_ffmpeg.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zindo::test {
using namespace zindo::sound;

// Runs ffmpeg with a lavfi audio source expression into `path` (WAV unless the name says
// otherwise). Example: MakeSound(p, "aevalsrc=0.5:s=48000:d=0.2").
inline bool MakeSound(const QString& path, const QString& lavfi, const QStringList& extra = {}) {
    QStringList args{"-f", "lavfi", "-i", lavfi};
    args += extra;
    args << path;
    return zindo::testing::RunFfmpeg(args);
}

// Renders `frames` frames of a mixer (8 interleaved channels).
inline std::vector<float> RenderMixer(Mixer& mixer, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * kMixChannels);
    mixer.Render(out.data(), frames);
    return out;
}

inline std::vector<float> RenderEngine(AudioEngine& engine, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * static_cast<size_t>(engine.speaker_count()));
    engine.RenderOffline(out.data(), frames);
    return out;
}

inline float Sample(const std::vector<float>& buf, int frame, int channel, int channels = kMixChannels) {
    return buf[static_cast<size_t>(frame) * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
}

// Largest difference between neighbouring samples of one channel.
inline float MaxStep(const std::vector<float>& buf, int channel, int channels = kMixChannels) {
    float worst = 0;
    const size_t frames = buf.size() / static_cast<size_t>(channels);
    for (size_t i = 1; i < frames; ++i) {
        const float d = buf[i * channels + channel] - buf[(i - 1) * channels + channel];
        worst = std::max(worst, std::fabs(d));
    }
    return worst;
}

}  // namespace zindo::test
