// The per-frame values of the particle effects, ported from the effect shader's loops in float
// arithmetic with the shading language's helper semantics (mix, smoothstep, mod, fract).
#include "video/effect_particles.h"

#include <algorithm>
#include <cmath>

namespace zindo::video::fx {

namespace {

// Floor-based like the shader's fract, so negative input stays in [0,1): Fract(-0.25) = 0.75.
float Fract(float x) { return x - std::floor(x); }
float Mix(float a, float b, float t) { return a * (1 - t) + b * t; }
// The shader's mod, whose result takes the sign of y: ModG(-1, 3) = 2, where std::fmod gives -1.
float ModG(float x, float y) { return x - y * std::floor(x / y); }
// Needs a != b. Outside [a,b] it returns 0 or 1, and the midpoint gives 0.5.
float SmoothStep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

// Deterministic for equal inputs, so a bolt or shell with a given seed is drawn the same on every
// frame it is alive.
float Hash(float x, float y) { return Fract(std::sin(x * 12.9898f + y * 78.233f) * 43758.5453f); }

namespace {

// Branch 0 is the main bolt, running from the top (y 1) down to endY at boltX with full width and
// brightness. Later branches start at a height between 0.4 and 0.8, drop 0.15 to 0.35, and get
// half the width and 0.6 of the brightness. Each uses the seed sd + 7·br.
void Branch(LightningFrame& frame, float sd, int br, float boltX, float endY, float bv, float I, bool driver2) {
    const float bs = sd + 7.0f * static_cast<float>(br);
    float y0 = 1.0f, y1 = endY, x = boltX, wf = 1.0f, bf = 1.0f;
    if (br > 0) {
        y0 = 0.4f + 0.4f * Hash(bs, 10.0f);
        y1 = y0 - (0.15f + 0.2f * Hash(bs, 11.0f));
        wf = 0.5f;
        bf = 0.6f;
        // Other drivers shift the branch start by the random jitter terms of the eight steps n
        // whose height 1 - n/8 is at or above y0, then by ±0.02. Driver 2 starts every branch at
        // boltX.
        if (!driver2) {
            for (int n = 0; n < 8; ++n)
                if (1.0f - n / 8.0f >= y0) x += (Hash(sd, 3.0f * n + 100.0f) - 0.5f) * 0.06f;
            x += Hash(bs, 12.0f) > 0.5f ? 0.02f : -0.02f;
        }
    }
    float px = x, py = y0;
    // Sixteen steps, with y moving linearly from y0 to y1. Steps shorter than 0.001 add no segment
    // but still move the pen.
    for (int s = 1; s <= 16; ++s) {
        const float fs = static_cast<float>(s);
        x += (Hash(bs, 3.0f * fs + 100.0f) - 0.5f) * 0.07f * I + 0.015f * std::sin(2.3f * fs + 5.0f * sd);
        const float cy = Mix(y0, y1, fs / 16.0f);
        if (std::hypot(x - px, cy - py) >= 0.001f) frame.segments.push_back({px, py, x, cy, wf * bv * bf});
        px = x;
        py = cy;
    }
}

}  // namespace

// A bolt starts every 1.2 s, and the newest three are examined. For t = 2.5, k = 2 has age 0.1 and
// is drawn, while k = 1 has age 1.3 > 0.8 and is skipped.
LightningFrame LightningBolts(float t, float I, bool driver2) {
    LightningFrame frame;
    if (!std::isfinite(t) || !std::isfinite(I)) return frame;
    const float newest = std::floor(t / 1.2f);
    for (int i = 0; i < 3; ++i) {
        const float k = newest - static_cast<float>(i);
        if (k < 0.0f) break;
        const float age = t - 1.2f * k;
        if (age > 0.8f) continue;
        const float sd = k + 0.5f;
        // Three decaying sky pulses start at ages 0, 0.08 and 0.2 s. At age 0.1, f1 ≈ 0.165, f2 ≈
        // 0.303 and f3 = 0. The flashes of overlapping bolts add up.
        const float f1 = std::exp(-18.0f * age);
        const float f2 = age >= 0.08f ? 0.5f * std::exp(-25.0f * (age - 0.08f)) : 0.0f;
        const float f3 = age >= 0.2f ? 0.3f * std::exp(-30.0f * (age - 0.2f)) : 0.0f;
        const float sky = (f1 + f2 + f3) * I * 0.25f;
        frame.flash[0] += 0.7f * sky;
        frame.flash[1] += 0.75f * sky;
        frame.flash[2] += 1.0f * sky;
        const float bv = (std::exp(-5.0f * age) + (age >= 0.08f ? 0.6f * std::exp(-15.0f * (age - 0.08f)) : 0.0f)) * I;
        // A faded bolt still lights the sky but draws no segments.
        if (bv < 0.01f) continue;
        const float boltX = 0.15f + 0.7f * Hash(sd, 1.0f);
        const float endY = 0.05f + 0.3f * Hash(sd, 2.0f);
        // Hash stays below 1, so this is 2 or 3 branches.
        const int branches = 2 + static_cast<int>(std::floor(2.0f * Hash(sd, 3.0f)));
        for (int br = 0; br < 3 && br < branches; ++br) Branch(frame, sd, br, boltX, endY, bv, I, driver2);
    }
    return frame;
}

namespace {

// The box is min x, min y, max x, max y. It starts inverted, so the first Grow sets it.
void Grow(float box[4], float x, float y, float hx, float hy) {
    box[0] = std::min(box[0], x - hx);
    box[1] = std::min(box[1], y - hy);
    box[2] = std::max(box[2], x + hx);
    box[3] = std::max(box[3], y + hy);
}

void Palette(int pal, float c1[3], float c2[3]) {
    static const float kPal[5][2][3] = {{{0.0f, 1.0f, 0.3f}, {0.0f, 0.6f, 1.0f}},
                                        {{1.0f, 0.0f, 1.0f}, {0.3f, 0.3f, 1.0f}},
                                        {{1.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}},
                                        {{0.0f, 0.8f, 1.0f}, {1.0f, 1.0f, 1.0f}},
                                        {{1.0f, 0.1f, 0.2f}, {1.0f, 0.8f, 0.0f}}};
    // An out-of-range index falls back to the nearest end palette.
    pal = std::clamp(pal, 0, 4);
    std::copy(kPal[pal][0], kPal[pal][0] + 3, c1);
    std::copy(kPal[pal][1], kPal[pal][1] + 3, c2);
}

// With 3 to 6 arms, perArm is 8, 6, 4.8 or 4, so with 5 arms the arms get uneven counts. Speed
// grows with a particle's place m in its arm. Gravity pulls each particle down by 0.12·ba².
void RetroParticles(RetroShell& shell, float sd, float ba, float I) {
    const float arms = 3.0f + std::floor(4.0f * Hash(sd, 6.0f));
    const float perArm = 24.0f / arms;
    for (int p = 0; p < kRetroParticles; ++p) {
        const float fp = static_cast<float>(p);
        const float arm = std::floor(fp / perArm);
        const float armAngle = arm * 6.28318f / arms + Hash(sd, 20.0f);
        const float m = ModG(fp, perArm);
        const float speed = I * (0.05f + 0.03f * m);
        const float angle = armAngle + 0.4f * (Hash(sd, fp + 30.0f) - 0.5f);
        const float x = shell.cx + std::cos(angle) * speed * ba;
        const float y = shell.cy + std::sin(angle) * speed * ba - 0.12f * ba * ba;
        const float hsz = 0.006f + 0.003f * Hash(sd, fp + 50.0f);
        const bool shown = std::sin(20.0f * ba + 3.7f * fp) >= 0.0f;
        // The fourth field is 0 for a hidden particle, which leaves the box unchanged, and
        // otherwise 1 or 2 by the parity of floor(m).
        shell.particles[p] = {x, y, hsz, shown ? (ModG(m, 2.0f) < 1.0f ? 1.0f : 2.0f) : 0.0f};
        if (shown) Grow(shell.box, x, y, hsz, hsz);
    }
}

}  // namespace

// A shell is launched every 0.9 s. Slot i holds the i-th newest and stays kind 0 when that shell
// is not launched or older than 2.5 s. For its first 0.3 s a shell is a rising rocket of kind 1,
// going straight up from -0.05 to cy with an ease of rf².
std::array<RetroShell, kRetroShells> RetroFireworks(float t, float I) {
    std::array<RetroShell, kRetroShells> shells{};
    if (!std::isfinite(t) || !std::isfinite(I)) return shells;
    const float newest = std::floor(t / 0.9f);
    for (int i = 0; i < kRetroShells; ++i) {
        const float k = newest - static_cast<float>(i);
        if (k < 0.0f) break;
        const float age = t - 0.9f * k;
        if (age > 2.5f) continue;
        RetroShell& shell = shells[i];
        const float sd = k + 0.5f;
        shell.cx = 0.15f + 0.7f * Hash(sd, 1.0f);
        shell.cy = 0.35f + 0.35f * Hash(sd, 2.0f);
        shell.box[0] = shell.box[1] = 1e30f;
        shell.box[2] = shell.box[3] = -1e30f;
        if (age < 0.3f) {
            const float rf = age / 0.3f;
            shell.kind = 1;
            shell.rx = Mix(shell.cx, shell.cx, rf * rf);
            shell.ry = Mix(-0.05f, shell.cy, rf * rf);
            Grow(shell.box, shell.rx, shell.ry, 0.008f, 0.012f);
            continue;
        }
        shell.kind = 2;
        const float ba = age - 0.3f;
        Palette(static_cast<int>(std::floor(5.0f * Hash(sd, 5.0f))), shell.c1, shell.c2);
        shell.flash = 0.06f * std::exp(-8.0f * ba) * I;
        Grow(shell.box, shell.cx, shell.cy, shell.flash, shell.flash);
        if (ba < 0.3f) {
            shell.star = 0.12f * (1.0f - ba / 0.3f) * I;
            // The bars and the diagonals (half length 0.7 s along the diagonal) stay within s + 0.01.
            Grow(shell.box, shell.cx, shell.cy, shell.star + 0.01f, shell.star + 0.01f);
        }
        // The fade is 1 until ba reaches 1.5 and 0 at 2.2. Once it drops below 0.01, the particles
        // stay zeroed and there is no ring.
        shell.fade = 1.0f - SmoothStep(1.5f, 2.2f, ba);
        if (shell.fade < 0.01f) continue;
        RetroParticles(shell, sd, ba, I);
        shell.ring = 0.4f * ba * I;
        Grow(shell.box, shell.cx, shell.cy, std::fabs(shell.ring) + 0.004f, std::fabs(shell.ring) + 0.004f);
    }
    // A little room for the last bits of rounding in the shader's comparisons.
    for (RetroShell& shell : shells)
        if (shell.kind != 0) {
            shell.box[0] -= 0.002f;
            shell.box[1] -= 0.002f;
            shell.box[2] += 0.002f;
            shell.box[3] += 0.002f;
        }
    return shells;
}

}  // namespace zindo::video::fx
