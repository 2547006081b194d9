// Decodes a whole sound file (any format FFmpeg reads; WAV in practice) into float samples at
// the mixer's rate. Runs on the calling thread and touches no shared state.
#pragma once

#include "sound/sample_buffer.h"

#include <QString>
#include <memory>

namespace zindo::sound {

struct DecodeOptions {
    bool mono = true;              // mix every channel down to one
    double max_seconds = 600.0;    // longer sounds are cut here to bound memory
};

// Null when the file cannot be opened, has no audio stream or decodes to nothing.
std::shared_ptr<const SampleBuffer> DecodeSoundFile(const QString& path, const DecodeOptions& options = {});

}  // namespace zindo::sound
