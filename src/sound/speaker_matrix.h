// Gains of one effect sound on the eight speakers of a cabinet, from its position. Pure.
#pragma once

#include <array>

namespace zindo::sound {

// Output order: front-left, front-right, centre, LFE, rear-left, rear-right, side-left,
// side-right.
using SpeakerGains = std::array<float, 8>;

// x: -10 (left) .. 10 (right); z: 0 (front) .. -10 (back) after the depth adjust; lfe: 100
// for effects, the ball speed for ball-roll sounds; vol: 0..100. front_muted silences the
// front-left, front-right and centre speakers. The loudest speaker plays at vol / 100.
SpeakerGains SpeakerMatrix(float x, float z, float lfe, float vol, bool front_muted);

}  // namespace zindo::sound
