// The effect pass's shaders. Effect coordinates e run from (0, 0) at the bottom-left of the
// picture to (1, 1) at the top-right; c is the pixel's scene colour.
#include "video/effect_shader.h"

namespace zindo::video {

namespace {

// Fragment shader body shared by both looks. main samples the scene at vTexCoord and, when
// uEffectType matches one effect's number, replaces the colour with that effect's result; any
// other number leaves the scene colour unchanged, and the scene's alpha is always kept. ZND_HAS
// removes every effect other than ZND_ONLY from compilation, and ZND_DRIVER2 flips vertical
// sampling offsets and drops the fireworks' trails. The fireworks launch a shell every 0.7 time
// units and look back at most eight: at t = 2.0, newest = 2, so shells 2, 1 and 0 are 0.6, 1.3 and
// 2.0 old. Each rises for 0.4, then bursts three times 0.08 apart.
const char* const kEffectBody = R"(
in vec2 vTexCoord;
out vec4 FragColor;
uniform sampler2D sceneTex;
uniform float uTime;
uniform float uIntensity;
uniform int uEffectType;
uniform vec2 uResolution;

// The scene at the pixel's own position plus an offset in effect coordinates.
vec4 S(vec2 o) {
#if ZND_DRIVER2
    return texture(sceneTex, vTexCoord + vec2(o.x, -o.y));
#else
    return texture(sceneTex, vTexCoord + o);
#endif
}

float hash(vec2 p) { return fract(sin(p.x * 12.9898 + p.y * 78.233) * 43758.5453); }
float hash2(float a, float b) { return hash(vec2(a, b)); }

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash(i), b = hash(i + vec2(1.0, 0.0)), c = hash(i + vec2(0.0, 1.0)), d = hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 4; i++) {
        v += a * noise(p);
        p *= 2.0;
        a *= 0.5;
    }
    return v;
}

float segDist(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float h = clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
    return length(p - a - ab * h);
}

vec3 smoke(vec2 e, vec3 c, float t, float I) {
    vec2 q = 3.0 * e + vec2(0.15 * t, 0.08 * t);
    float s = fbm(q) + 0.5 * fbm(2.0 * q - vec2(0.2 * t));
    s = smoothstep(0.3, 0.8, s) * 0.6 * I;
    return mix(c, vec3(0.9, 0.92, 1.0), s);
}

vec3 explosion(vec2 e, float t, float I) {
    float T = 4.0 * t;
    vec2 d = e - vec2(0.5);
    float dist = length(d);
    vec2 dir = normalize(d + vec2(0.0001));
    float ring = abs(dist - mod(1.5 * T, 1.5));
    float shock = (1.0 - smoothstep(0.0, 0.15, ring)) * (1.0 - 0.5 * dist);
    float pb = 0.5 * sin(0.7 * T) + 0.5;
    float pulse = pb * pb * pb * pb;
    float radial = 1.0 - smoothstep(0.0, 1.0, 1.2 * dist);
    float flash = pulse * radial * I;
    vec2 off = dir * (0.08 * shock + 0.03 * flash);
    float split = 0.025 * flash;
    vec3 col = vec3(S(off + dir * split).r, S(off).g, S(off - dir * split * 0.5).b);
    col = mix(col, vec3(1.0, 0.4, 0.05), 0.6 * flash);
    col += vec3(1.0, 0.95, 0.7) * 1.5 * flash;
    col += vec3(0.8, 0.7, 0.5) * shock * I;
    return col * (1.0 + 1.5 * flash);
}

vec3 heatHaze(vec2 e, float t, float I) {
    float w = 0.002 * I * sin(20.0 * e.y + 5.0 * t) + 0.001 * I * sin(35.0 * e.y - 3.0 * t);
    return S(vec2(w, 0.0)).rgb;
}

vec3 filmGrain(vec2 e, vec3 c, float t, float I) {
    vec3 col = c + 0.1 * I * hash(e + vec2(t));
    float vig = 1.0 - smoothstep(0.3, 1.0, distance(e, vec2(0.5)));
    return col * mix(1.0, vig, I);
}

vec3 fire(vec2 e, vec3 c, float t, float I) {
    float fade, ft;
    if (t > 1.0) {
        fade = 1.0;
        ft = 3.0 * t;
    } else {
        float p = clamp(t, 0.0, 1.0);
        fade = 1.0 - smoothstep(0.7, 1.0, p);
        ft = 3.0 * p;
    }
    float mask = 1.0 - smoothstep(0.0, 0.7 * I, e.y);
    if (!(mask > 0.0 && fade > 0.0)) return c;
    vec2 q = vec2(3.0 * e.x, e.y - 1.2 * ft);
    float f = fbm(2.0 * q + vec2(0.0, -0.4 * ft)) + 0.5 * fbm(4.0 * q);
    f = f * mask * fade;
    f = f * f;
    f = smoothstep(0.3, 0.9, f);
    vec3 fc = mix(vec3(0.8, 0.0, 0.0), vec3(1.0, 0.5, 0.0), smoothstep(0.0, 0.5, f));
    fc = mix(fc, vec3(1.0, 0.9, 0.2), smoothstep(0.4, 1.0, f));
    return c + fc * f * I;
}

// The lightning's and the retro fireworks' per-frame values come from the CPU
// (effect_particles.h): per pixel only what depends on the pixel is left. (The fireworks keep
// their per-particle values in the shader: on a software rasteriser reading hundreds of points
// from uniform storage per pixel costs more than computing them.)

vec2 particlePos(vec2 C, float angle, float speed, float age) {
    vec2 p = C + vec2(cos(angle), sin(angle)) * speed * (1.0 - exp(-2.0 * age)) / 2.0;
    p.y -= 0.18 * age * age;
    return p;
}

vec3 fireworks(vec2 e, vec3 c, float t, float I) {
    vec3 fw = vec3(0.0);
    float newest = floor(t / 0.7);
    for (int i = 0; i < 8; i++) {
        float k = newest - float(i);
        if (k < 0.0) break;
#if !ZND_DRIVER2
        if (0.7 * k > 100.0) continue;
#endif
        float age = t - 0.7 * k;
        if (age > 3.5) continue;
        float seed = k + 0.5;
        vec2 B = vec2(0.15 + 0.7 * hash2(seed, 1.0), 0.4 + 0.35 * hash2(seed, 2.0));
        vec2 from = vec2(B.x, -0.05);
        if (age < 0.4) {
            float rf = age / 0.4;
            fw += vec3(1.0, 0.9, 0.7) * 0.005 / (distance(e, mix(from, B, rf * rf)) + 0.001);
#if !ZND_DRIVER2
            for (int n = 1; n <= 7; n++) {
                float rn = rf - 0.015 * float(n);
                if (rn < 0.0) continue;
                vec2 pt = mix(from, B, rn * rn) + vec2(0.003 * sin(40.0 * rn), 0.0);
                fw += vec3(1.0, 0.7, 0.3) * (1.0 - float(n) / 8.0) * 0.002 / (distance(e, pt) + 0.002);
            }
#endif
            continue;
        }
        float ba = age - 0.4;
        float h = 6.28318 * hash2(seed, 4.0);
        for (int b = 0; b < 3; b++) {
            float fb = float(b);
            float bAge = ba - 0.08 * fb;
            if (bAge < 0.0 || bAge > 2.5) continue;
            vec2 C = B + 0.03 * vec2(hash2(seed, 10.0 * fb + 20.0) - 0.5, hash2(seed, 10.0 * fb + 21.0) - 0.5);
            fw += vec3(1.0, 1.0, 0.9) * exp(-15.0 * bAge) * 0.01 / (distance(e, C) + 0.002);
            float hs = 0.8 * (fb - 1.0);
            vec3 bc = vec3(0.55 + 0.45 * cos(h + hs), 0.55 + 0.45 * cos(h + hs + 2.094), 0.55 + 0.45 * cos(h + hs + 4.188));
            float lf = bAge / 2.5;
            float fade = (1.0 - lf) * (1.0 - lf);
            vec3 pc = mix(bc, vec3(1.0, 0.35, 0.05), 0.7 * lf);
            for (int p = 0; p < 12; p++) {
                float fp = float(p);
                float angle = 2.39996 * fp + 0.52 * fb + 0.3 * hash2(seed, fp + 100.0 * fb);
                float speed = I * (0.8 + 0.4 * hash2(seed, fp + 100.0 * fb + 50.0));
                float twinkle = 0.6 + 0.4 * sin(25.0 * bAge + 5.3 * fp);
                float glow = 0.0025 / (distance(e, particlePos(C, angle, speed, bAge)) + 0.0015) * fade * twinkle;
                fw += pc * glow;
#if !ZND_DRIVER2
                for (int n = 1; n <= 2; n++) {
                    float ta = bAge - 0.025 * float(n);
                    if (ta < 0.0) continue;
                    float g = 0.0012 / (distance(e, particlePos(C, angle, speed, ta)) + 0.002) * fade * (1.0 - float(n) / 3.0);
                    fw += pc * g * 0.4;
                }
#endif
            }
        }
    }
    return c + clamp(fw, 0.0, 1.0);
}

// Lightning: the sky flashes together, and the bolt segments (a, b) with their weights, four to
// a vector.
uniform vec3 uLtFlash;
uniform int uLtSegments;
uniform vec4 uLtSegment[144];
uniform vec4 uLtWeight[36];

vec3 lightning(vec2 e, vec3 c) {
    vec3 lt = uLtFlash;
    for (int s = 0; s < uLtSegments; s++) {
        vec4 seg = uLtSegment[s];
        float w = uLtWeight[s / 4][s % 4];
        float d = segDist(e, seg.xy, seg.zw);
        lt += vec3(0.9, 0.9, 1.0) * 0.003 * w / (d + 0.001);
        lt += vec3(0.4, 0.4, 1.0) * 0.0024 * w / (d * d + 0.005);
    }
    return c + clamp(lt, 0.0, 1.0);
}

bool within(vec2 d, vec2 hs) { return abs(d.x) < hs.x && abs(d.y) < hs.y; }

// Retro fireworks, per shell: (centre, kind 0 none / 1 rocket / 2 burst, fade); the rocket's
// position or (flash half size, star half length, ring radius); a box nothing of the shell
// leaves; the two palette colours; its particle squares (position, half size, 0 hidden / 1 first
// colour / 2 second colour).
uniform vec4 uRetroShell[6];
uniform vec4 uRetroSizes[6];
uniform vec4 uRetroBox[6];
uniform vec3 uRetroC1[6];
uniform vec3 uRetroC2[6];
uniform vec4 uRetroParticle[144];

vec3 retroFireworks(vec2 e, vec3 c) {
    vec3 fw = vec3(0.0);
    for (int i = 0; i < 6; i++) {
        vec4 sh = uRetroShell[i];
        if (sh.z == 0.0) continue;
        vec4 box = uRetroBox[i];
        if (e.x < box.x || e.y < box.y || e.x > box.z || e.y > box.w) continue;
        vec4 sz = uRetroSizes[i];
        if (sh.z == 1.0) {
            if (within(e - sz.xy, vec2(0.008, 0.012))) fw += vec3(1.0, 1.0, 0.8);
            continue;
        }
        vec2 d = e - sh.xy;
        if (within(d, vec2(sz.x))) fw += vec3(1.0, 1.0, 0.9);
        if (sz.y > 0.0) {
            float s = sz.y;
            vec2 diag = vec2(d.x + d.y, d.x - d.y) * 0.707;
            if (within(d, vec2(0.005, s))) fw += vec3(1.0);
            if (within(d, vec2(s, 0.005))) fw += vec3(1.0);
            if (within(diag, vec2(0.7 * s, 0.004))) fw += vec3(1.0);
            if (within(diag, vec2(0.004, 0.7 * s))) fw += vec3(1.0);
        }
        float fade = sh.w;
        if (fade < 0.01) continue;
        vec3 c1 = uRetroC1[i], c2 = uRetroC2[i];
        for (int p = 0; p < 24; p++) {
            vec4 q = uRetroParticle[i * 24 + p];
            if (q.w > 0.0 && within(e - q.xy, vec2(q.z))) fw += (q.w < 1.5 ? c1 : c2) * fade;
        }
        if (abs(length(d) - sz.z) < 0.004) fw += mix(c1, c2, 0.5) * 0.7 * fade;
    }
    return c + clamp(fw, 0.0, 1.0);
}

vec3 dotMatrix(vec2 e, float I, bool amber) {
    float ds = 4.0 + 8.0 * I;
    vec2 res = amber ? vec2(1920.0, 1080.0) : vec2(textureSize(sceneTex, 0));
    vec2 g = e * res / ds;
    vec2 centre = floor(g) * ds / res + 0.5 * ds / res;
    vec3 smp = texture(sceneTex, centre).rgb;
    float brightness = 0.299 * smp.r + 0.587 * smp.g + 0.114 * smp.b;
    if (distance(fract(g), vec2(0.5)) >= 0.45 * brightness + 0.05) return vec3(0.0);
    return amber ? vec3(1.0, 0.7, 0.1) * brightness : smp;
}

#define ZND_HAS(n) (ZND_ONLY == -1 || ZND_ONLY == n)

void main() {
    vec2 e = vTexCoord;
    vec4 c = texture(sceneTex, vTexCoord);
    float t = uTime, I = uIntensity;
    vec3 col = c.rgb;
#if ZND_HAS(1)
    if (uEffectType == 1) col = smoke(e, c.rgb, t, I);
#endif
#if ZND_HAS(2)
    if (uEffectType == 2) col = explosion(e, t, I);
#endif
#if ZND_HAS(3)
    if (uEffectType == 3) col = heatHaze(e, t, I);
#endif
#if ZND_HAS(4)
    if (uEffectType == 4) col = filmGrain(e, c.rgb, t, I);
#endif
#if ZND_HAS(5)
    if (uEffectType == 5) col = fire(e, c.rgb, t, I);
#endif
#if ZND_HAS(6)
    if (uEffectType == 6) col = fireworks(e, c.rgb, t, I);
#endif
#if ZND_HAS(7)
    if (uEffectType == 7) {
        float k = 0.03 * I;
        vec2 o = vec2(sin(73.1 * t) * cos(43.7 * t) * k, sin(57.3 * t) * cos(89.3 * t) * k);
#if ZND_DRIVER2
        o.y = -o.y;
#endif
        col = texture(sceneTex, clamp(vTexCoord + o, 0.0, 1.0)).rgb;
    }
#endif
#if ZND_HAS(8)
    if (uEffectType == 8) col = lightning(e, c.rgb);
#endif
#if ZND_HAS(9)
    if (uEffectType == 9) col = retroFireworks(e, c.rgb);
#endif
#if ZND_HAS(10)
    if (uEffectType == 10) col = dotMatrix(e, I, false);
#endif
#if ZND_HAS(11)
    if (uEffectType == 11) col = dotMatrix(e, I, true);
#endif
    FragColor = vec4(col, c.a);
}
)";

}  // namespace

// The caller sets the uniforms the body reads: uTime, uIntensity and uEffectType, and for effects
// 8 and 9 the per-frame arrays. uLtWeight packs four weights to a vector, so segment s's weight is
// uLtWeight[s / 4][s % 4], and 144 segments (kMaxBoltSegments, 3 * 3 * 16) fill exactly 36
// vectors. Retro particle p of shell i sits at uRetroParticle[i * 24 + p], so 6 shells of 24
// particles fill the 144 entries.
std::string EffectFragmentSource(EffectLook look, int only_effect) {
    // Values outside 0..11 become -1, which makes ZND_HAS true for every effect. 0 keeps no effect
    // branch, since none is numbered 0, so main just copies the scene. Example: 12 becomes -1 and
    // compiles all eleven; 5 compiles only fire.
    if (only_effect < 0 || only_effect > 11) only_effect = -1;
    // The GLSL version line must come first, and both defines must come before the body because
    // its #if lines test them. Example: Driver1 with effect 8 gives "#version 330 core", "#define
    // ZND_DRIVER2 0" and "#define ZND_ONLY 8" on separate lines, followed by the body.
    return std::string("#version 330 core\n#define ZND_DRIVER2 ") + (look == EffectLook::Driver2 ? "1" : "0") +
           "\n#define ZND_ONLY " + std::to_string(only_effect) + "\n" + kEffectBody;
}

}  // namespace zindo::video
