// The full-screen effect pass's GLSL fragment source (drawn with the panel's quad vertex shader):
// the scene texture through one of the eleven effects chosen by uEffectType. Pure data; any thread.
#pragma once

#include <string>

namespace zindo::video {

enum class EffectLook {
    Driver1,  // the OpenGL panel: trails on the fireworks, offset side branches on the lightning
    Driver2,  // the second driver's panel: its texture space mirrors offsets vertically, no trails
};

// The fragment shader for one look. `only_effect` in 1..11 compiles just that effect's code
// (software rasterisers pay for every branch of a uniform switch), 0 none (the plain picture),
// anything else all eleven.
std::string EffectFragmentSource(EffectLook look, int only_effect);

}  // namespace zindo::video
