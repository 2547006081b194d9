// The mixer's audio side mixing: each period it carries out the queued commands, then mixes
// every playing source into the eight output channels block by block, with its gain ramps and
// the fading tails of cut sounds. This is the audio thread's hot path: no locks, no allocation;
// its loops are written for the compiler to vectorise (see CMakeLists.txt).
#include "sound/mixer.h"

#include "sound/mixer_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zindo::sound {

bool Mixer::Render(float* out, int frames) {
    // Chunks and releases that found the return ring full earlier go back first. Then every queued
    // command is carried out, so updates take effect from the first frame of this period.
    GiveBackGraveyard();  // what could not be given back earlier
    RetryReleases();
    Command cmd;
    while (commands_.TryPop(cmd)) Execute(cmd);

    // On a device, frames consumed up to the last period are published before this period's mixing
    // adds more. Otherwise PublishProgress publishes after mixing.
    if (options_.previous_period_heard) PublishHeardFrames();
    // Any entry in active_ takes the mixing path, including voices that are waiting for their
    // release.
    const bool sounding = !active_.empty();
    if (!sounding) {
        // Nothing playing (the usual state of an idle cabinet): silence without the mixing loop.
        std::fill(out, out + static_cast<size_t>(frames) * kMixChannels, 0.0f);
        // Even when idle, progress is published and the returns pushed in this period are
        // published to the service side.
        PublishProgress();
        returns_.Publish();
        return false;
    }
    int done = 0;
    while (done < frames) {
        // The mix goes in blocks of at most kBlock frames. Example: 600 frames give 256, 256 and
        // 88.
        const int n = std::min(kBlock, frames - done);
        // acc_ holds one plane per output channel and is cleared for each block. Voices add into
        // it, and it is then interleaved into out.
        for (auto& plane : acc_) std::fill(plane, plane + n, 0.0f);
        for (int slot : active_) {
            Voice& v = voices_[static_cast<size_t>(slot)];
            if (v.live) RenderVoice(v, n);
        }
        float* dst = out + static_cast<size_t>(done) * kMixChannels;
        for (int i = 0; i < n; ++i) {
            for (int o = 0; o < kMixChannels; ++o) dst[i * kMixChannels + o] = acc_[o][i];
        }
        done += n;
    }
    PublishProgress();
    returns_.Publish();
    return true;
}

int Mixer::ProduceSamples(Voice& v, int frames) {
    // The plain copy serves only step 1 from a whole-frame position. A fractional position left by
    // an earlier rate change keeps interpolating even at step 1.
    const int produced = v.step == 1.0 && v.pos == std::floor(v.pos) ? CopySamples(v, frames) : InterpolateSamples(v, frames);
    // Running short ends a non-looping sound. A looping one always fills the request.
    if (produced < frames && !v.loop) v.ended = true;
    return produced;
}

// At the sound's own rate from a whole-frame position: a plain copy.
int Mixer::CopySamples(Voice& v, int frames) {
    const int ch = v.channels;
    const long n_frames = static_cast<long>(v.frames);
    const float* data = v.data;
    int produced = 0;
    // Example: 100 frames, looping, pos 90 and 256 requested: copies 10, wraps, copies 100, 100,
    // then 46, and ends at pos 46.
    long p = static_cast<long>(v.pos);
    while (produced < frames) {
        if (p >= n_frames) {
            if (!v.loop) break;
            p = 0;
        }
        // Each run stops at the end of the sound, so the inner loop has no wrap check.
        const int n = static_cast<int>(std::min<long>(frames - produced, n_frames - p));
        for (int c = 0; c < ch; ++c) {
            float* dst = src_[c] + produced;
            const float* s = data + p * ch + c;
            // De-interleaves source channel c into its own plane of src_.
            for (int i = 0; i < n; ++i) dst[i] = s[static_cast<long>(i) * ch];
        }
        produced += n;
        p += n;
    }
    v.pos = static_cast<double>(p);
    return produced;
}

// Four-point cubic (Catmull-Rom) interpolation for rates other than 1.
int Mixer::InterpolateSamples(Voice& v, int frames) {
    const int ch = v.channels;
    const long n_frames = static_cast<long>(v.frames);
    const float* data = v.data;
    auto at = [&](long i, int c) -> float {
        // Neighbours outside the sound are silence for a one-shot sound; for a loop they wrap to
        // the other end.
        if (i < 0 || i >= n_frames) {
            if (!v.loop) return 0.0f;
            i %= n_frames;
            if (i < 0) i += n_frames;
        }
        return data[i * ch + c];
    };
    int produced = 0;
    double pos = v.pos;
    for (; produced < frames; ++produced) {
        if (pos >= static_cast<double>(n_frames)) {
            if (!v.loop) break;
            // fmod also copes with a step that jumps past the end by more than one length.
            pos = std::fmod(pos, static_cast<double>(n_frames));
        }
        const long i = static_cast<long>(pos);
        const float f = static_cast<float>(pos - static_cast<double>(i));
        for (int c = 0; c < ch; ++c) {
            float y0, y1, y2, y3;
            // Fast path: all four neighbours y0..y3 lie inside the sound and are read directly.
            if (i >= 1 && i + 2 < n_frames) {
                const float* s = data + (i - 1) * ch + c;
                y0 = s[0];
                y1 = s[ch];
                y2 = s[2 * ch];
                y3 = s[3 * ch];
            } else {
                y0 = at(i - 1, c);
                y1 = at(i, c);
                y2 = at(i + 1, c);
                y3 = at(i + 2, c);
            }
            // The polynomial gives y1 at f = 0 and y2 at f = 1.
            const float a = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
            const float b = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
            const float cc = -0.5f * y0 + 0.5f * y2;
            src_[c][produced] = ((a * f + b) * f + cc) * f + y1;
        }
        pos += v.step;
    }
    v.pos = pos;
    return produced;
}

int Mixer::ProducePush(Voice& v, int frames) {
    const int ch = v.channels;
    int produced = 0;
    // Maps -32768 to -1.0 and 32767 to just under 1.0.
    constexpr float kScale = 1.0f / 32768.0f;
    while (produced < frames && v.head) {
        PushChunk* c = v.head;
        const size_t avail = c->frames - v.head_offset;
        const int n = static_cast<int>(std::min<size_t>(avail, static_cast<size_t>(frames - produced)));
        const int16_t* s = c->samples() + v.head_offset * static_cast<size_t>(ch);
        for (int k = 0; k < ch; ++k) {
            float* dst = src_[k] + produced;
            for (int i = 0; i < n; ++i) dst[i] = static_cast<float>(s[static_cast<size_t>(i) * ch + k]) * kScale;
        }
        produced += n;
        v.head_offset += static_cast<size_t>(n);
        // A fully played chunk goes back for freeing on the service thread, through the return
        // ring or the graveyard.
        if (v.head_offset == c->frames) {
            v.head = c->next;
            v.head_offset = 0;
            if (!v.head) v.tail = nullptr;
            GiveBackChunk(c);
        }
    }
    v.consumed += produced;
    // The stream has ended only when it runs dry after the end mark. Without one, running dry is
    // only a gap.
    if (!v.head && v.end_mark) v.ended = true;
    return produced;
}

void Mixer::RenderTails(Voice& v, int frames) {
    const long n_frames = static_cast<long>(v.frames);
    for (auto& t : v.tails) {
        if (t.fade <= 0.0f) continue;
        const float fade_step = 1.0f / kTailFrames;
        int i = 0;
        // Tails are mono: each frame reads one sample at data[p]. They add into the block from its
        // first frame, whatever the voice itself does.
        for (; i < frames && t.fade > 0.0f; ++i) {
            long p = static_cast<long>(t.pos);
            if (p >= n_frames) {
                if (!v.loop) {
                    t.fade = 0.0f;
                    break;
                }
                t.pos = std::fmod(t.pos, static_cast<double>(n_frames));
                p = static_cast<long>(t.pos);
            }
            const float x = v.data[p] * t.fade;
            for (int o = 0; o < kMixChannels; ++o) acc_[o][i] += t.gain[o] * x;
            t.pos += t.step;
            t.fade -= fade_step;
        }
    }
}

void Mixer::RenderVoice(Voice& v, int frames) {
    // Tails still fade out while the voice is paused or ended.
    if (!v.is_push) RenderTails(v, frames);
    if (v.paused || !v.live) return;
    if (v.ended) {
        // An ended push stream keeps asking ReportEnd each block until its report fits into the
        // return ring.
        if (v.is_push) ReportEnd(v);
        return;
    }
    const int ch = v.channels;
    int done = 0;
    while (done < frames) {
        // Each segment stops where the gain ramp ends. Example: ramp_left 96 in a 256-frame block
        // gives a 96-frame ramped segment and then 160 frames at the target gains.
        const int n = v.ramp_left > 0 ? std::min(frames - done, v.ramp_left) : frames - done;
        const int produced = v.is_push ? ProducePush(v, n) : ProduceSamples(v, n);
        const float vol0 = v.vol_cur;
        const float vol1 = v.vol_target;
        const float inv_n = 1.0f / static_cast<float>(n);
        for (int o = 0; o < kMixChannels; ++o) {
            float* __restrict out = acc_[o] + done;
            for (int c = 0; c < ch; ++c) {
                const int k = o * ch + c;
                const float start = v.cur[k];
                const float end = v.ramp_left > 0 ? start + v.delta[k] * static_cast<float>(n) : start;
                // Each gain combines the matrix entry with the volume. The volume glides from
                // vol_cur to vol_target across the first segment.
                const float g0 = start * vol0;
                const float g1 = end * vol1;
                // Skipping zero gains keeps silent matrix entries free.
                if (g0 == 0.0f && g1 == 0.0f) continue;
                const float* __restrict x = src_[c];
                if (g0 == g1) {
#pragma GCC ivdep
                    for (int i = 0; i < produced; ++i) out[i] += g0 * x[i];
                } else {
                    // The per-frame step is (g1 - g0) / n. The next segment starts exactly at g1.
                    const float dg = (g1 - g0) * inv_n;
#pragma GCC ivdep
                    for (int i = 0; i < produced; ++i) out[i] += (g0 + dg * static_cast<float>(i)) * x[i];
                }
            }
        }
        v.vol_cur = vol1;
        // The ramp counter and gains move on by the full segment length, even when fewer frames
        // were produced.
        if (v.ramp_left > 0) {
            v.ramp_left -= n;
            if (v.ramp_left == 0) {
                std::memcpy(v.cur, v.target, sizeof(v.cur));
            } else {
                for (int k = 0; k < kMixChannels * ch; ++k) v.cur[k] += v.delta[k] * static_cast<float>(n);
            }
        }
        done += n;
        // The rest of the block stays silent for this voice.
        if (produced < n) break;  // ran out: a non-looping sound ended or a push stream starved
    }
}

}  // namespace zindo::sound
