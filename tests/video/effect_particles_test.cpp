// The lightning's and the retro fireworks' per-frame values, computed on the CPU for the effect shader, put back
// together per pixel as the shader does and compared with the reference of the formulas over a
// black scene, at many moments and pixels, on both panels' conventions. No GPU needed.
#include "effect_reference.h"
#include "video/effect_particles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zindo::video {
namespace {

using fxref::V2;
using fxref::V3;

// With every colour black, the reference's scene term c is zero, so types 8 and 9 return just
// clamp01 of their summed light, which is what the rebuilt pixels below produce; the 64x64 size is
// read only by type 10.
const fxref::Scene kBlack{[](V2) { return V3{0, 0, 0}; }, 64, 64};

V3 Clamped(V3 v) { return fxref::clamp01(v); }

// Projects pa onto ab and clamps the parameter h to [0,1], so points past either end measure to
// the nearest endpoint: a=(0,0), b=(1,0), p=(2,1) gives h=2 clamped to 1 and a distance of
// len(1,1)≈1.414.
float SegDist(V2 p, V2 a, V2 b) {
    const V2 ab = b - a, pa = p - a;
    const float h = std::clamp((pa.x * ab.x + pa.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0f, 1.0f);
    return fxref::len(pa - ab * h);
}

// Starts from the frame's shared flash colour and adds two glows per segment; matching the
// reference's core term 0.003*wf/(d+0.001)*bv*bf means each segment's weight must carry wf*bv*bf.
V3 LightningPixel(const fx::LightningFrame& frame, V2 e) {
    V3 lt{frame.flash[0], frame.flash[1], frame.flash[2]};
    for (const fx::BoltSegment& s : frame.segments) {
        const float d = SegDist(e, {s.ax, s.ay}, {s.bx, s.by});
        // Core glow: at d=0 with weight 1 it is 0.003/0.001 = 3 times (0.9,0.9,1), far past
        // saturation; at d=0.1 it falls to about 0.03.
        lt = lt + V3{0.9f, 0.9f, 1.0f} * (0.003f * s.weight / (d + 0.001f));
        // Halo: 0.0024 is the reference's 0.008 times its trailing 0.3, folded into one constant.
        lt = lt + V3{0.4f, 0.4f, 1.0f} * (0.0024f * s.weight / (d * d + 0.005f));
    }
    // Clamped once after summing, as the reference clamps lt, so overlapping segments saturate the
    // same way.
    return Clamped(lt);
}

// Strict comparisons, as in the reference's within: a point exactly on an edge is outside.
bool Within(V2 d, float hx, float hy) { return std::fabs(d.x) < hx && std::fabs(d.y) < hy; }

// The shells' shapes as the shader draws them; also checks that nothing lies outside a box.
V3 RetroPixel(const std::array<fx::RetroShell, fx::kRetroShells>& shells, V2 e, bool* outsideBox) {
    V3 fw{0, 0, 0};
    for (const fx::RetroShell& s : shells) {
        // Kind 0 slots add nothing; the second test expects every slot to be kind 0 for non-finite
        // times.
        if (s.kind == 0) continue;
        const V3 before = fw;
        if (s.kind == 1) {
            // Same 0.008 by 0.012 half-extents as the reference's rising block, so rx, ry hold its
            // interpolated position.
            if (Within(e - V2{s.rx, s.ry}, 0.008f, 0.012f)) fw = fw + V3{1, 1, 0.8f};
        } else {
            const V2 d = e - V2{s.cx, s.cy};
            // s.flash is the half-size of the burst's flash square, the reference's fs.
            if (Within(d, s.flash, s.flash)) fw = fw + V3{1, 1, 0.9f};
            // The four bars are vertical, horizontal and the two diagonals, measured in a frame
            // turned by 45 degrees (0.707 ≈ 1/√2).
            if (s.star > 0) {
                const V2 diag = V2{d.x + d.y, d.x - d.y} * 0.707f;
                for (bool in : {Within(d, 0.005f, s.star), Within(d, s.star, 0.005f), Within(diag, 0.7f * s.star, 0.004f),
                                Within(diag, 0.004f, 0.7f * s.star)})
                    if (in) fw = fw + V3{1, 1, 1};
            }
            // Same 0.01 cut-off at which the reference skips a burst's particles and ring.
            if (s.fade >= 0.01f) {
                const V3 c1{s.c1[0], s.c1[1], s.c1[2]}, c2{s.c2[0], s.c2[1], s.c2[2]};
                for (const auto& q : s.particles)
                    if (q[3] > 0 && Within(e - V2{q[0], q[1]}, q[2], q[2])) fw = fw + (q[3] < 1.5f ? c1 : c2) * s.fade;
                // Ring of half-thickness 0.004 around radius s.ring, coloured halfway between c1
                // and c2.
                if (std::fabs(fxref::len(d) - s.ring) < 0.004f) fw = fw + fxref::mix3(c1, c2, 0.5f) * (0.7f * s.fade);
            }
        }
        // Box edges are inclusive; only a change of fw made by this shell counts, because before
        // is taken per shell.
        const bool inBox = e.x >= s.box[0] && e.y >= s.box[1] && e.x <= s.box[2] && e.y <= s.box[3];
        if (!inBox && (fw.r != before.r || fw.g != before.g || fw.b != before.b)) *outsideBox = true;
    }
    return Clamped(fw);
}

float MaxDiff(V3 a, V3 b) { return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}); }

// Moments covering rising rockets, fresh and old bursts, several strikes, both intensities.
struct Moment {
    float t, I;
};
// The last moment has intensity 0, where the reference's bolt brightness bv is 0 and no bolt is
// drawn.
const Moment kMoments[] = {{0.1f, 1.0f}, {0.35f, 0.6f}, {1.0f, 1.0f}, {1.25f, 0.8f}, {1.9f, 1.0f},
                           {2.3f, 1.0f}, {3.0f, 0.5f},  {5.15f, 0.6f}, {7.7f, 1.0f}, {0.3f, 0.0f}};

TEST(EffectParticles, PerFrameValuesRebuildTheFormulasAtEveryPixel) {
    for (const Moment& m : kMoments)
        for (bool driver2 : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "t " << m.t << " I " << m.I << " driver2 " << driver2);
            // Only the bolts take the driver flag; the reference's type 9 ignores mirrored.
            const auto bolts = fx::LightningBolts(m.t, m.I, driver2);
            const auto shells = fx::RetroFireworks(m.t, m.I);
            ASSERT_LE(static_cast<int>(bolts.segments.size()), fx::kMaxBoltSegments);
            float worst = 0;
            int retroMisses = 0;
            bool outsideBox = false;
            for (int y = 0; y < 45; ++y)
                for (int x = 0; x < 80; ++x) {
                    // Samples an 80x45 grid at pixel centres, e.g. x=0 gives 0.5/80 = 0.00625.
                    const V2 e{(x + 0.5f) / 80, (y + 0.5f) / 45};
                    worst = std::max(worst, MaxDiff(LightningPixel(bolts, e),
                                                    fxref::EffectPixel(kBlack, 8, e, m.t, m.I, driver2)));
                    // Hard-edged squares: a particle exactly on an edge may land either side.
                    if (MaxDiff(RetroPixel(shells, e, &outsideBox), fxref::EffectPixel(kBlack, 9, e, m.t, m.I, driver2)) > 0.01f)
                        ++retroMisses;
                }
            // Lightning must match everywhere to within two 8-bit steps.
            EXPECT_LT(worst, 2.0f / 255) << "lightning";
            EXPECT_LE(retroMisses, 3) << "retro fireworks";
            EXPECT_FALSE(outsideBox) << "a retro shell drew outside its box";
        }
}

TEST(EffectParticles, BadTimesAndIntensitiesGiveNothingOrBoundedLists) {
    // NaN and both infinities, as time or as intensity, must give no segments and no live shells.
    for (float v : {std::nanf(""), INFINITY, -INFINITY}) {
        EXPECT_TRUE(fx::LightningBolts(1, v, false).segments.empty());
        EXPECT_TRUE(fx::LightningBolts(v, 1, false).segments.empty());
        for (const fx::RetroShell& s : fx::RetroFireworks(v, 1)) EXPECT_EQ(s.kind, 0);
    }
    // Negative intensity and extreme times only have to keep the count bounded; at 3e9 adjacent
    // floats are 256 apart, so floor and fract there see no fraction at all.
    for (float t : {-5.0f, 0.0f, 1e6f, 3e9f}) {
        EXPECT_LE(static_cast<int>(fx::LightningBolts(t, -3, true).segments.size()), fx::kMaxBoltSegments);
    }
}

}  // namespace
}  // namespace zindo::video
