// A CPU reference of the effect formulas, written out independently of the shader, for golden
// pictures in the panel tests: float arithmetic with the shading language's helper semantics.
// Test-only; any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

namespace zindo::fxref {

// Plain aggregates; the operators below work per component.
struct V2 {
    float x, y;
};
struct V3 {
    float r, g, b;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline V3 operator+(V3 a, V3 b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline V3 operator*(V3 a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// GLSL fract: fract(-0.25) = 0.75, unlike a truncating fractional part.
inline float fract(float x) { return x - std::floor(x); }
// GLSL mod, floored: fmodg(-1, 1.5) = -1 - 1.5*floor(-0.667) = 0.5, where std::fmod would give -1.
inline float fmodg(float x, float y) { return x - y * std::floor(x / y); }
// Linear blend; t outside [0,1] extrapolates.
inline float mixf(float a, float b, float t) { return a * (1 - t) + b * t; }
inline V2 mix2(V2 a, V2 b, float t) { return {mixf(a.x, b.x, t), mixf(a.y, b.y, t)}; }
inline V3 mix3(V3 a, V3 b, float t) { return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t)}; }
// GLSL smoothstep: clamp, then the Hermite curve 3t²-2t³; sstep(0.3, 0.8, 0.55) gives t=0.5 and
// returns 0.5.
inline float sstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
inline float len(V2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline float dist(V2 a, V2 b) { return len(a - b); }
inline V3 clamp01(V3 a) {
    return {std::clamp(a.r, 0.0f, 1.0f), std::clamp(a.g, 0.0f, 1.0f), std::clamp(a.b, 0.0f, 1.0f)};
}

// Fractional part of a scaled sine, so the value lies between 0 and 1; equal inputs always give
// equal outputs, which is what makes per-seed layouts repeatable.
inline float hash(float x, float y) { return fract(std::sin(x * 12.9898f + y * 78.233f) * 43758.5453f); }
// Value noise: hashes at the four surrounding integer corners, blended with smoothstep-shaped
// weights.
inline float noise(V2 p) {
    const float ix = std::floor(p.x), iy = std::floor(p.y);
    float fx = fract(p.x), fy = fract(p.y);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    return mixf(mixf(hash(ix, iy), hash(ix + 1, iy), fx), mixf(hash(ix, iy + 1), hash(ix + 1, iy + 1), fx), fy);
}
inline float fbm(V2 p) {
    float v = 0, a = 0.5f;
    for (int i = 0; i < 4; ++i, p = p * 2.0f, a *= 0.5f) v += a * noise(p);
    return v;
}

// The scene as the effect pass sees it: a colour at a texture position (bilinear, clamped),
// and its size in pixels.
struct Scene {
    // Called with texture positions; width_px and height_px matter only to type 10.
    std::function<V3(V2 uv)> at;
    int width_px, height_px;
};

// One pixel of effect `type` at effect coordinates e (texture positions are effect coordinates
// in this back end). mirrored: the second driver's texture space, where an offset's vertical
// part acts mirrored; it also has no trails and starts side branches at the bolt.
inline V3 EffectPixel(const Scene& scene, int type, V2 e, float t, float I, bool mirrored) {
    // Samples at e plus an offset whose vertical part flips sign on the mirrored convention.
    auto S = [&](V2 o) { return scene.at({e.x + o.x, e.y + (mirrored ? -o.y : o.y)}); };
    const V3 c = scene.at(e);
    switch (type) {
    case 1: {
        const V2 q = e * 3.0f + V2{0.15f * t, 0.08f * t};
        float s = fbm(q) + 0.5f * fbm(q * 2.0f - V2{0.2f * t, 0.2f * t});
        s = sstep(0.3f, 0.8f, s) * 0.6f * I;
        return mix3(c, {0.9f, 0.92f, 1.0f}, s);
    }
    case 2: {
        // T = 4t; the ring radius fmodg(1.5T, 1.5) repeats from 0 to 1.5: t=0.3 gives T=1.2 and a
        // radius of 1.8 mod 1.5 = 0.3.
        const float T = 4 * t;
        const V2 d = e - V2{0.5f, 0.5f};
        const float dl = len(d);
        // The small nudge keeps the direction finite at the exact centre, where d is zero.
        const V2 dd = d + V2{0.0001f, 0.0001f};
        const V2 dir = dd * (1.0f / len(dd));
        const float ring = std::fabs(dl - fmodg(1.5f * T, 1.5f));
        const float shock = (1 - sstep(0, 0.15f, ring)) * (1 - 0.5f * dl);
        // pulse lies in [0,1]; the fourth power keeps it near 0 except close to the sine's peaks.
        const float pulse = std::pow(0.5f * std::sin(0.7f * T) + 0.5f, 4.0f);
        const float flash = pulse * (1 - sstep(0, 1, 1.2f * dl)) * I;
        const V2 off = dir * (0.08f * shock + 0.03f * flash);
        const float split = 0.025f * flash;
        // Red is pushed outward by split and blue inward by half of it, while green takes the
        // plain offset.
        V3 col{S(off + dir * split).r, S(off).g, S(off - dir * (split * 0.5f)).b};
        col = mix3(col, {1, 0.4f, 0.05f}, 0.6f * flash);
        col = col + V3{1, 0.95f, 0.7f} * (1.5f * flash);
        col = col + V3{0.8f, 0.7f, 0.5f} * (shock * I);
        // The final gain of up to 2.5 is not clamped here.
        return col * (1 + 1.5f * flash);
    }
    case 3: {
        const float w = 0.002f * I * std::sin(20 * e.y + 5 * t) + 0.001f * I * std::sin(35 * e.y - 3 * t);
        return S({w, 0});
    }
    case 4: {
        // The same grain value goes into all three channels; the vignette is blended in by I, so
        // I=0 leaves a factor of 1.
        const float g = 0.1f * I * hash(e.x + t, e.y + t);
        const V3 col{c.r + g, c.g + g, c.b + g};
        const float vig = 1 - sstep(0.3f, 1.0f, dist(e, {0.5f, 0.5f}));
        return col * mixf(1, vig, I);
    }
    case 5: {
        float fade = 1, ft = 3 * t;
        // Times up to 1, and NaN, since !(t>1) is true for it, count as a burst's progress: t=0.85
        // gives fade 1-sstep(0.7,1,0.85) = 0.5. Larger t runs continuously.
        if (!(t > 1)) {
            const float p = std::clamp(t, 0.0f, 1.0f);
            fade = 1 - sstep(0.7f, 1.0f, p);
            ft = 3 * p;
        }
        // Flames reach from the bottom edge up to e.y = 0.7*I.
        const float mask = 1 - sstep(0, 0.7f * I, e.y);
        // Pixels outside the mask, or a burst that has faded fully, return the scene untouched.
        if (!(mask > 0 && fade > 0)) return c;
        const V2 q{3 * e.x, e.y - 1.2f * ft};
        float f = fbm(q * 2.0f + V2{0, -0.4f * ft}) + 0.5f * fbm(q * 4.0f);
        f = f * mask * fade;
        f = sstep(0.3f, 0.9f, f * f);
        V3 fire = mix3({0.8f, 0, 0}, {1, 0.5f, 0}, sstep(0, 0.5f, f));
        fire = mix3(fire, {1, 0.9f, 0.2f}, sstep(0.4f, 1, f));
        return c + fire * (f * I);
    }
    case 6: {
        V3 fw{0, 0, 0};
        for (int i = 0; i < 8; ++i) {
            // One launch every 0.7 s; i walks back from the newest of eight launches.
            const float k = std::floor(t / 0.7f) - i;
            if (k < 0) break;
            if (!mirrored && 0.7f * k > 100) continue;
            const float age = t - 0.7f * k;
            if (age > 3.5f) continue;
            // The launch index seeds every hash, so each shell looks the same on every frame: x
            // between 0.15 and 0.85, burst height between 0.4 and 0.75.
            const float seed = k + 0.5f;
            const V2 B{0.15f + 0.7f * hash(seed, 1), 0.4f + 0.35f * hash(seed, 2)};
            const V2 from{B.x, -0.05f};
            // For the first 0.4 s a rocket climbs from just below the bottom edge, along rf² so it
            // speeds up.
            if (age < 0.4f) {
                const float rf = age / 0.4f;
                fw = fw + V3{1, 0.9f, 0.7f} * (0.005f / (dist(e, mix2(from, B, rf * rf)) + 0.001f));
                // Seven trail points, each 0.015 of rise behind, dimming by 1-n/8; the mirrored
                // convention draws none.
                if (!mirrored)
                    for (int n = 1; n <= 7; ++n) {
                        const float rn = rf - 0.015f * n;
                        if (rn < 0) continue;
                        const V2 pt = mix2(from, B, rn * rn) + V2{0.003f * std::sin(40 * rn), 0};
                        fw = fw + V3{1, 0.7f, 0.3f} * ((1 - n / 8.0f) * 0.002f / (dist(e, pt) + 0.002f));
                    }
                continue;
            }
            const float ba = age - 0.4f, h = 6.28318f * hash(seed, 4);
            // Three bursts per shell, 0.08 s apart, each living 2.5 s.
            for (int b = 0; b < 3; ++b) {
                const float bAge = ba - 0.08f * b;
                if (bAge < 0 || bAge > 2.5f) continue;
                const V2 C = B + V2{hash(seed, 10.0f * b + 20) - 0.5f, hash(seed, 10.0f * b + 21) - 0.5f} * 0.03f;
                fw = fw + V3{1, 1, 0.9f} * (std::exp(-15 * bAge) * 0.01f / (dist(e, C) + 0.002f));
                const float hs = 0.8f * (b - 1);
                // Cosine palette around the shell's hue angle h, with channels a third of a turn
                // apart; each channel lies between 0.1 and 1.
                const V3 bc{0.55f + 0.45f * std::cos(h + hs), 0.55f + 0.45f * std::cos(h + hs + 2.094f),
                            0.55f + 0.45f * std::cos(h + hs + 4.188f)};
                // lf runs from 0 to 1 over the burst's life; the fade is (1-lf)², so it is 0.25 at
                // mid-life.
                const float lf = bAge / 2.5f, fade = (1 - lf) * (1 - lf);
                const V3 pc = mix3(bc, {1, 0.35f, 0.05f}, 0.7f * lf);
                for (int p = 0; p < 12; ++p) {
                    const float angle = 2.39996f * p + 0.52f * b + 0.3f * hash(seed, p + 100.0f * b);
                    const float speed = I * (0.8f + 0.4f * hash(seed, p + 100.0f * b + 50));
                    auto pos = [&](float a) {
                        // Radial travel approaches speed/2 as exp(-2a) falls away; gravity then
                        // drops the point by 0.18a².
                        V2 q = C + V2{std::cos(angle), std::sin(angle)} * (speed * (1 - std::exp(-2 * a)) / 2);
                        q.y -= 0.18f * a * a;
                        return q;
                    };
                    const float twinkle = 0.6f + 0.4f * std::sin(25 * bAge + 5.3f * p);
                    fw = fw + pc * (0.0025f / (dist(e, pos(bAge)) + 0.0015f) * fade * twinkle);
                    if (!mirrored)
                        for (int n = 1; n <= 2; ++n) {
                            const float ta = bAge - 0.025f * n;
                            if (ta < 0) continue;
                            fw = fw + pc * (0.0012f / (dist(e, pos(ta)) + 0.002f) * fade * (1 - n / 3.0f) * 0.4f);
                        }
                }
            }
        }
        // Only the light is clamped; added to a bright scene the result can exceed 1.
        return c + clamp01(fw);
    }
    case 7: {
        const float k = 0.03f * I;
        V2 p{e.x + std::sin(73.1f * t) * std::cos(43.7f * t) * k,
             e.y + (mirrored ? -1.0f : 1.0f) * std::sin(57.3f * t) * std::cos(89.3f * t) * k};
        return scene.at({std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)});
    }
    case 8: {
        V3 lt{0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            // One strike every 1.2 s; the three most recent are looked at, each visible for 0.8 s.
            const float k = std::floor(t / 1.2f) - i;
            if (k < 0) break;
            const float age = t - 1.2f * k;
            if (age > 0.8f) continue;
            const float sd = k + 0.5f;
            // Three flashes, starting at 0, 0.08 and 0.2 s, each decaying exponentially.
            const float f1 = std::exp(-18 * age);
            const float f2 = age >= 0.08f ? 0.5f * std::exp(-25 * (age - 0.08f)) : 0;
            const float f3 = age >= 0.2f ? 0.3f * std::exp(-30 * (age - 0.2f)) : 0;
            // The flash is the same at every pixel.
            lt = lt + V3{0.7f, 0.75f, 1} * ((f1 + f2 + f3) * I * 0.25f);
            const float bv = (std::exp(-5 * age) + (age >= 0.08f ? 0.6f * std::exp(-15 * (age - 0.08f)) : 0)) * I;
            // A dim strike still keeps the flash added above.
            if (bv < 0.01f) continue;
            const float boltX = 0.15f + 0.7f * hash(sd, 1), endY = 0.05f + 0.3f * hash(sd, 2);
            // Two or three branches; the br<3 check caps the count at three should the hash reach
            // 1.
            const int branches = 2 + static_cast<int>(std::floor(2 * hash(sd, 3)));
            for (int br = 0; br < branches && br < 3; ++br) {
                const float bs = sd + 7.0f * br;
                float y0 = 1, y1 = endY, x = boltX, wf = 1, bf = 1;
                // Side branches start between y 0.4 and 0.8, run 0.15 to 0.35 downward, and draw
                // at half width and 0.6 brightness.
                if (br > 0) {
                    y0 = 0.4f + 0.4f * hash(bs, 10);
                    y1 = y0 - (0.15f + 0.2f * hash(bs, 11));
                    wf = 0.5f;
                    bf = 0.6f;
                    if (!mirrored) {
                        // The non-mirrored convention moves the branch start by main-bolt hash
                        // steps for each n with 1-n/8 ≥ y0, then by ±0.02; the mirrored one starts
                        // at boltX.
                        for (int n = 0; n < 8; ++n)
                            if (1 - n / 8.0f >= y0) x += (hash(sd, 3.0f * n + 100) - 0.5f) * 0.06f;
                        x += hash(bs, 12) > 0.5f ? 0.02f : -0.02f;
                    }
                }
                V2 prev{x, y0};
                for (int s = 1; s <= 16; ++s) {
                    x += (hash(bs, 3.0f * s + 100) - 0.5f) * 0.07f * I + 0.015f * std::sin(2.3f * s + 5 * sd);
                    const V2 cur{x, mixf(y0, y1, s / 16.0f)};
                    const V2 ab = cur - prev;
                    // Steps shorter than 0.001 draw nothing, which keeps the projection away from
                    // 0/0; prev still advances.
                    if (len(ab) >= 0.001f) {
                        const V2 ap = e - prev;
                        const float hh = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0f, 1.0f);
                        const float d = len(ap - ab * hh);
                        lt = lt + V3{0.9f, 0.9f, 1} * (0.003f * wf / (d + 0.001f) * bv * bf);
                        lt = lt + V3{0.4f, 0.4f, 1} * (0.008f * wf / (d * d + 0.005f) * bv * bf * 0.3f);
                    }
                    prev = cur;
                }
            }
        }
        return c + clamp01(lt);
    }
    case 9: {
        V3 fw{0, 0, 0};
        auto within = [](V2 d, float hx, float hy) { return std::fabs(d.x) < hx && std::fabs(d.y) < hy; };
        for (int i = 0; i < 6; ++i) {
            // One shell every 0.9 s; up to six of them, each alive for 2.5 s.
            const float k = std::floor(t / 0.9f) - i;
            if (k < 0) break;
            const float age = t - 0.9f * k;
            if (age > 2.5f) continue;
            const float sd = k + 0.5f;
            const V2 ctr{0.15f + 0.7f * hash(sd, 1), 0.35f + 0.35f * hash(sd, 2)};
            if (age < 0.3f) {
                const float rf = age / 0.3f;
                // Rises for 0.3 s as a 0.016 by 0.024 block along rf².
                if (within(e - mix2({ctr.x, -0.05f}, ctr, rf * rf), 0.008f, 0.012f)) fw = fw + V3{1, 1, 0.8f};
                continue;
            }
            const float ba = age - 0.3f;
            static const V3 kPalette[5][2] = {{{0, 1, 0.3f}, {0, 0.6f, 1}},
                                              {{1, 0, 1}, {0.3f, 0.3f, 1}},
                                              {{1, 0.5f, 0}, {1, 1, 0}},
                                              {{0, 0.8f, 1}, {1, 1, 1}},
                                              {{1, 0.1f, 0.2f}, {1, 0.8f, 0}}};
            // The clamp keeps the index at 4 should the hash reach 1.
            const int pal = std::clamp(static_cast<int>(std::floor(5 * hash(sd, 5))), 0, 4);
            const V3 c1 = kPalette[pal][0], c2 = kPalette[pal][1];
            const V2 d = e - ctr;
            const float fs = 0.06f * std::exp(-8 * ba) * I;
            if (within(d, fs, fs)) fw = fw + V3{1, 1, 0.9f};
            if (ba < 0.3f) {
                const float s = 0.12f * (1 - ba / 0.3f) * I;
                const V2 dg = V2{d.x + d.y, d.x - d.y} * 0.707f;
                if (within(d, 0.005f, s)) fw = fw + V3{1, 1, 1};
                if (within(d, s, 0.005f)) fw = fw + V3{1, 1, 1};
                if (within(dg, 0.7f * s, 0.004f)) fw = fw + V3{1, 1, 1};
                if (within(dg, 0.004f, 0.7f * s)) fw = fw + V3{1, 1, 1};
            }
            // Full until 1.5 s after the burst and gone by 2.2 s.
            const float fade = 1 - sstep(1.5f, 2.2f, ba);
            if (fade < 0.01f) continue;
            // Three to six arms for hash values below 1; perArm can be fractional: 5 arms give
            // 4.8.
            const float arms = 3 + std::floor(4 * hash(sd, 6)), perArm = 24 / arms;
            for (int p = 0; p < 24; ++p) {
                // With 4 arms perArm is 6, so p=10 gives arm 1 and m=4.
                const float arm = std::floor(p / perArm);
                const float m = fmodg(static_cast<float>(p), perArm);
                const float angle = arm * 6.28318f / arms + hash(sd, 20) + 0.4f * (hash(sd, p + 30.0f) - 0.5f);
                // Distance grows linearly with ba, faster for larger m; gravity then pulls by
                // 0.12ba².
                V2 pos = ctr + V2{std::cos(angle), std::sin(angle)} * (I * (0.05f + 0.03f * m) * ba);
                pos.y -= 0.12f * ba * ba;
                const float hsz = 0.006f + 0.003f * hash(sd, p + 50.0f);
                // The particle blinks: it is drawn only while the sine is non-negative.
                if (std::sin(20 * ba + 3.7f * p) >= 0 && within(e - pos, hsz, hsz))
                    fw = fw + (fmodg(m, 2) < 1 ? c1 : c2) * fade;
            }
            // Ring of radius 0.4*ba*I.
            if (std::fabs(len(d) - 0.4f * ba * I) < 0.004f) fw = fw + mix3(c1, c2, 0.5f) * (0.7f * fade);
        }
        return c + clamp01(fw);
    }
    case 10:
    case 11: {
        // Dot pitch in pixels: 4 at I=0, 12 at I=1.
        const float ds = 4 + 8 * I;
        // Type 10 uses the scene's own pixel size; type 11 uses a fixed 1920x1080.
        const V2 res = type == 10 ? V2{float(scene.width_px), float(scene.height_px)} : V2{1920, 1080};
        const V2 g{e.x * res.x / ds, e.y * res.y / ds};
        // Each cell samples the scene once, at the cell's centre.
        const V2 centre{std::floor(g.x) * ds / res.x + 0.5f * ds / res.x, std::floor(g.y) * ds / res.y + 0.5f * ds / res.y};
        const V3 smp = scene.at(centre);
        const float brightness = 0.299f * smp.r + 0.587f * smp.g + 0.114f * smp.b;
        // The dot radius grows from 0.05 to 0.5 of a cell with the BT.601 luma; outside it the
        // pixel is black.
        if (dist({fract(g.x), fract(g.y)}, {0.5f, 0.5f}) >= 0.45f * brightness + 0.05f) return {0, 0, 0};
        return type == 11 ? V3{1, 0.7f, 0.1f} * brightness : smp;
    }
    // Unknown types return the scene unchanged.
    default:
        return c;
    }
}

}  // namespace zindo::video::fxref
