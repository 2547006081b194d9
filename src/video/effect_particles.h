// What the lightning and the retro fireworks need per frame, computed once
// on the CPU from the effect time so the effect shader does per pixel only the work that depends
// on the pixel: bolt segments, retro shells and their squares with bounding boxes.
// The formulas are the shader's own, step for step. Pure functions; any thread.
#pragma once

#include <array>
#include <vector>

namespace zindo::video::fx {

// The shader's hash: fract(sin(x * 12.9898 + y * 78.233) * 43758.5453).
float Hash(float x, float y);

// One bolt segment of the lightning, from a to b; weight = width x brightness factor x the
// bolt's brightness.
struct BoltSegment {
    float ax, ay, bx, by, weight;
};
constexpr int kMaxBoltSegments = 3 * 3 * 16;
struct LightningFrame {
    float flash[3] = {0, 0, 0};  // the sky flashes of every strike, added to every pixel
    std::vector<BoltSegment> segments;
};
LightningFrame LightningBolts(float t, float I, bool driver2);

// One shell of the retro fireworks.
constexpr int kRetroShells = 6, kRetroParticles = 24;
struct RetroShell {
    int kind = 0;               // 0 none, 1 rising rocket, 2 burst
    float cx = 0, cy = 0;       // burst centre
    float fade = 0;             // of the particles and the ring
    float rx = 0, ry = 0;       // rocket position while rising
    float flash = 0;            // half size of the centre flash
    float star = 0;             // half length of the star's bars (0: no star)
    float ring = 0;             // ring radius
    float c1[3] = {}, c2[3] = {};
    float box[4] = {};          // min x, min y, max x, max y: nothing of the shell lies outside
    // Particle squares: x, y, half size, 0 hidden / 1 first colour / 2 second colour.
    std::array<std::array<float, 4>, kRetroParticles> particles{};
};
std::array<RetroShell, kRetroShells> RetroFireworks(float t, float I);

}  // namespace zindo::video::fx
