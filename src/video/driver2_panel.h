// TDX11VideoControl: the panel of video driver 2. It keeps the look and behaviour that packs
// tuned for that driver expect - its effect conventions (vertical offsets mirrored, no effect
// time offset, side branches of the lightning from the bolt, no firework trails, an effect pass
// that replaces instead of blending), linear plane sampling at every quality, effects kept
// across ResetBuffers, and its diagnostic dump in the log - on the OpenGL back end of
// TOpenGLVideoControl. User-interface thread only; owns what its base owns.
#pragma once

#include "video/opengl_panel.h"

namespace zindo::video {

class TDX11VideoControl : public TOpenGLVideoControl {
    Q_OBJECT
public:
    explicit TDX11VideoControl(QWidget* parent = nullptr, common::Clock* clock = nullptr);

    // The "=== DX11 DIAG DUMP ===" lines, through LogMessage.
    void DiagDump();

protected:
    float UntimedEffectOffsetS(TEffectType) const override { return 0.0f; }
    EffectLook Look() const override { return EffectLook::Driver2; }
    bool EffectPassBlends() const override { return false; }
    bool NearestAtLowQuality() const override { return false; }
    bool ResetEndsEffect() const override { return false; }
    void LogInitialised() override;
};

}  // namespace zindo::video
