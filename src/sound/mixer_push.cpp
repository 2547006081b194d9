// The mixer's push sources, control side: a media file's sound track pushed in blocks of
// 16-bit samples, its volume, what of it was heard, and the call-back at its end.
#include "sound/mixer.h"

#include "sound/mixer_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zindo::sound {

namespace {

// Usual speakers for an N-channel stream (FFmpeg's default layouts for 1..8 channels).
void DefaultChannelMap(int channels, float* m) {
    std::fill(m, m + kMatrixSize, 0.0f);
    // The matrix is [output][source channel] with a row stride of `channels`, not
    // kMaxSourceChannels. This matches how RenderVoice indexes it (o * ch + c).
    auto set = [&](int out, int in, float g) { m[out * channels + in] = g; };
    // h is 1/sqrt(2): a channel split equally over two speakers keeps its power.
    constexpr float h = 0.70710678f;
    switch (channels) {
    case 1: set(0, 0, 1); set(1, 0, 1); break;                                   // mono
    case 2: set(0, 0, 1); set(1, 1, 1); break;                                   // stereo
    case 3: set(0, 0, 1); set(1, 1, 1); set(2, 2, 1); break;                     // FL FR FC
    // The fourth channel (back centre) is spread over RL and RR.
    case 4: set(0, 0, 1); set(1, 1, 1); set(2, 2, 1); set(4, 3, h); set(5, 3, h); break;  // 4.0: BC
    case 5: set(0, 0, 1); set(1, 1, 1); set(2, 2, 1); set(6, 3, 1); set(7, 4, 1); break;  // 5.0 side
    case 6: for (int c = 0; c < 4; ++c) set(c, c, 1); set(6, 4, 1); set(7, 5, 1); break;  // 5.1 side
    // The fifth channel (back centre) is spread over RL and RR. The next two go to SL and SR.
    case 7: for (int c = 0; c < 4; ++c) set(c, c, 1); set(4, 4, h); set(5, 4, h);         // 6.1
            set(6, 5, 1); set(7, 6, 1); break;
    default: for (int c = 0; c < std::min(channels, 8); ++c) set(c, c, 1); break;         // 7.1
    }
}

}  // namespace

SourceId Mixer::AddPushSource(int channels) {
    if (channels < 1 || channels > kMaxSourceChannels) return 0;
    Command add;
    add.type = Command::kAddPush;
    DefaultChannelMap(channels, add.matrix);
    return AddSource(add, nullptr, channels, true);
}

bool Mixer::Push(SourceId id, const void* data, size_t bytes) {
    // A null pointer is accepted only together with zero bytes.
    if (!data && bytes > 0) return false;
    size_t frame_bytes = 0;
    size_t carry = 0;
    uint8_t carried[kMaxSourceChannels * 2];
    {
        std::lock_guard lock(control_mu_);
        Shadow* s = Find(id);
        if (!s || !s->is_push) return false;
        frame_bytes = static_cast<size_t>(s->channels) * 2;
        carry = s->carry_bytes;
        // The partial frame left over from the last push is copied out under the lock, so that
        // allocating the chunk can happen without it.
        std::memcpy(carried, s->carry, carry);
    }
    const size_t total = carry + bytes;
    // Example: stereo (4-byte frames), 3 bytes carried and 10 new bytes give 13 bytes in all: 3
    // frames and 1 byte left over. The chunk gets the 3 carried bytes and 9 new ones.
    const size_t frames = total / frame_bytes;
    const size_t rest = total - frames * frame_bytes;
    PushChunk* chunk = nullptr;
    if (frames > 0) {  // allocate and copy outside the lock
        chunk = PushChunk::Make(frames, static_cast<int>(frame_bytes / 2));
        auto* dst = reinterpret_cast<uint8_t*>(chunk->samples());
        std::memcpy(dst, carried, carry);
        std::memcpy(dst + carry, data, frames * frame_bytes - carry);
    }
    std::lock_guard lock(control_mu_);
    // The source may have been removed while the lock was free. The chunk is then freed here,
    // because the audio side never got it.
    Shadow* s = Find(id);
    if (!s) {
        if (chunk) PushChunk::Free(chunk);
        return false;
    }
    const auto* src = static_cast<const uint8_t*>(data);
    if (frames > 0) {
        // The last `rest` bytes of this push become the new carry. With no whole frame, the new
        // bytes are added to what was carried.
        std::memcpy(s->carry, src + (bytes - rest), rest);
    } else {
        std::memcpy(s->carry + carry, src, bytes);
    }
    s->carry_bytes = rest;
    if (chunk) {
        // Only whole frames count as pushed, so the partial frame left over never shows in
        // BufferedBytes.
        s->pushed_bytes += static_cast<int64_t>(frames * frame_bytes);
        Command cmd;
        cmd.type = Command::kPush;
        // The slot is the id's low kSlotBits bits.
        cmd.slot = static_cast<int>(id & kSlotMask);
        cmd.chunk = chunk;
        Enqueue(cmd);
    }
    return true;
}

bool Mixer::PushEnd(SourceId id) {
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s || !s->is_push) return false;
    Command cmd;
    cmd.type = Command::kPushEnd;
    cmd.slot = static_cast<int>(id & kSlotMask);
    // It goes through the same command ring as the pushes, so the mark reaches the voice after
    // every chunk queued before it.
    Enqueue(cmd);
    return true;
}

int64_t Mixer::BufferedBytes(SourceId id) const {
    std::lock_guard lock(control_mu_);
    const Shadow* s = Find(id);
    if (!s) return -1;
    if (!s->is_push) return 0;
    const int64_t heard = published_[id & kSlotMask].heard_frames.load(std::memory_order_acquire);
    // Example: stereo, 4000 bytes pushed, 600 frames heard gives 4000 - 2400 = 1600. The result is
    // clamped at zero.
    return std::max<int64_t>(0, s->pushed_bytes - heard * s->channels * 2);
}

int64_t Mixer::HeardFrames(SourceId id) const {
    std::lock_guard lock(control_mu_);
    if (!Find(id)) return -1;
    return published_[id & kSlotMask].heard_frames.load(std::memory_order_acquire);
}

bool Mixer::SetVolume(SourceId id, float volume) {
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s) return false;
    // NaN and infinities become 0; other values are clamped to 0..1. The shadow keeps the value
    // that Volume returns.
    s->volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    Command cmd;
    cmd.type = Command::kVolume;
    cmd.slot = static_cast<int>(id & kSlotMask);
    cmd.volume = s->volume;
    Enqueue(cmd);
    return true;
}

float Mixer::Volume(SourceId id) const {
    std::lock_guard lock(control_mu_);
    const Shadow* s = Find(id);
    return s ? s->volume : 0.0f;
}

bool Mixer::SetEndCallback(SourceId id, std::function<void()> on_end) {
    // callback_mu_ is taken before control_mu_, so replacing a call-back waits for any end
    // call-back that is running.
    std::lock_guard cb_lock(callback_mu_);
    std::lock_guard lock(control_mu_);
    Shadow* s = Find(id);
    if (!s) return false;
    s->on_end = std::move(on_end);
    return true;
}

}  // namespace zindo::sound
