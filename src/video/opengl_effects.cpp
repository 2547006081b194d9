// TOpenGLVideoControl: the effect pass - the scene drawn into an off-screen target while an
// effect is set, then the effect shader from that target onto the window; the target's
// lifetime follows the window's size. GUI thread only, with the panel's context current.
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <cmath>

#include "video/effect_particles.h"
#include "video/opengl_panel.h"

#include <vector>

namespace zindo::video {

// Composes at the client size into FFBO with a transparent clear, then rebinds the window's frame
// buffer so the effect pass and later draws go to the window; with no target nothing is drawn.
void TOpenGLVideoControl::RenderSceneToFBO(QSize client) {
    if (!FFBO) return;
    ComposeScene(FFBO, client.width(), client.height(), 0.0f);
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, HRC->defaultFramebufferObject());
    if (const GLenum error = gl_->glGetError(); error != GL_NO_ERROR)
        LogMessage(QStringLiteral("FF:  RenderSceneToFBO GL Error: %1").arg(error));
}

void TOpenGLVideoControl::RenderEffectsToScreen(QSize client, const EffectUniforms& uniforms) {
    unsigned program = 0;
    try {
        // EffectProgramFor may throw: the message is logged, program stays 0 and this frame's
        // effect pass is skipped.
        program = EffectProgramFor(uniforms.type);
    } catch (const std::exception& e) {
        LogMessage(QString::fromUtf8(e.what()));
    }
    if (!program || !FEffectVAO) return;
    // Remembers the program used for this frame's effect type.
    FEffectProgram = program;
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, HRC->defaultFramebufferObject());
    gl_->glViewport(0, 0, client.width(), client.height());
    gl_->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Cleared to opaque black first, so an effect that blends composes over black rather than over
    // the last frame.
    gl_->glClear(GL_COLOR_BUFFER_BIT);
    gl_->glUseProgram(program);
    // Locations are looked up every frame because the program changes with the effect type; a name
    // the shader lacks gives -1, which the glUniform calls ignore.
    FLocEffectTex = gl_->glGetUniformLocation(program, "sceneTex");
    FLocEffectTime = gl_->glGetUniformLocation(program, "uTime");
    FLocEffectIntensity = gl_->glGetUniformLocation(program, "uIntensity");
    FLocEffectResolution = gl_->glGetUniformLocation(program, "uResolution");
    gl_->glUniform1f(FLocEffectTime, uniforms.time);
    gl_->glUniform1f(FLocEffectIntensity, uniforms.intensity);
    gl_->glUniform2f(FLocEffectResolution, static_cast<float>(client.width()), static_cast<float>(client.height()));
    gl_->glUniform1i(gl_->glGetUniformLocation(program, "uEffectType"), uniforms.type);
    // Only types 8 and 9 add particle uniforms; every other type adds nothing.
    SetParticleUniforms(program, uniforms);
    // The scene texture goes on unit 0, the unit a sampler uniform reads until it is set
    // otherwise.
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, FFBOTexture);
    GLint bound = 0;
    // The binding is read back only to log a mismatch; drawing goes on either way.
    gl_->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (static_cast<unsigned>(bound) != FFBOTexture) LogMessage(QStringLiteral("FF:  WARNING: FBO texture not bound correctly"));
    // Without blending the quad overwrites the cleared window; blending is turned back on
    // afterwards because the rest of the panel draws with it enabled.
    if (!EffectPassBlends()) gl_->glDisable(GL_BLEND);
    gl_->glBindVertexArray(FEffectVAO);
    // The four vertices of the effect quad, drawn as a fan, cover the whole viewport.
    gl_->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    gl_->glEnable(GL_BLEND);
    gl_->glBindVertexArray(0);
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    gl_->glUseProgram(0);
    if (const GLenum error = gl_->glGetError(); error != GL_NO_ERROR)
        LogMessage(QStringLiteral("FF:  RenderEffectsToScreen GL Error: %1").arg(error));
}

void TOpenGLVideoControl::SetParticleUniforms(unsigned program, const EffectUniforms& uniforms) {
    // The particle data is computed on the CPU for this frame's time and intensity and passed to
    // the shader as uniform arrays.
    const bool driver2 = Look() == EffectLook::Driver2;
    const float t = uniforms.time, I = uniforms.intensity;
    auto loc = [&](const char* name) { return gl_->glGetUniformLocation(program, name); };
    if (uniforms.type == 8) {
        const fx::LightningFrame frame = fx::LightningBolts(t, I, driver2);
        // Segments past kMaxBoltSegments are dropped, and the unused slots of the arrays stay
        // zero.
        const int count = std::min<int>(static_cast<int>(frame.segments.size()), fx::kMaxBoltSegments);
        std::vector<float> ends(4 * fx::kMaxBoltSegments, 0.0f), weights(fx::kMaxBoltSegments, 0.0f);
        for (int s = 0; s < count; ++s) {
            const fx::BoltSegment& seg = frame.segments[s];
            // Four consecutive floats starting at ax form one vec4 per segment.
            std::copy_n(&seg.ax, 4, &ends[4 * s]);
            weights[s] = seg.weight;
        }
        gl_->glUniform3f(loc("uLtFlash"), frame.flash[0], frame.flash[1], frame.flash[2]);
        gl_->glUniform1i(loc("uLtSegments"), count);
        gl_->glUniform4fv(loc("uLtSegment"), fx::kMaxBoltSegments, ends.data());
        // The weights are packed four to a vec4, so kMaxBoltSegments floats go up as
        // kMaxBoltSegments / 4 vectors.
        gl_->glUniform4fv(loc("uLtWeight"), fx::kMaxBoltSegments / 4, weights.data());
    } else if (uniforms.type == 9) {
        const auto shells = fx::RetroFireworks(t, I);
        std::vector<float> shell, sizes, boxes, c1, c2, particles;
        for (const fx::RetroShell& s : shells) {
            // Each shell's centre, its kind as a float and its fade share one vec4.
            shell.insert(shell.end(), {s.cx, s.cy, static_cast<float>(s.kind), s.fade});
            // Kind 1 sends its two radii; other kinds send flash, star and ring sizes in the same
            // slot.
            if (s.kind == 1) sizes.insert(sizes.end(), {s.rx, s.ry, 0.0f, 0.0f});
            else sizes.insert(sizes.end(), {s.flash, s.star, s.ring, 0.0f});
            boxes.insert(boxes.end(), s.box, s.box + 4);
            c1.insert(c1.end(), s.c1, s.c1 + 3);
            c2.insert(c2.end(), s.c2, s.c2 + 3);
            // The particles of each shell are appended after those of the shell before it.
            for (const auto& q : s.particles) particles.insert(particles.end(), q.begin(), q.end());
        }
        gl_->glUniform4fv(loc("uRetroShell"), fx::kRetroShells, shell.data());
        gl_->glUniform4fv(loc("uRetroSizes"), fx::kRetroShells, sizes.data());
        gl_->glUniform4fv(loc("uRetroBox"), fx::kRetroShells, boxes.data());
        gl_->glUniform3fv(loc("uRetroC1"), fx::kRetroShells, c1.data());
        gl_->glUniform3fv(loc("uRetroC2"), fx::kRetroShells, c2.data());
        gl_->glUniform4fv(loc("uRetroParticle"), fx::kRetroShells * fx::kRetroParticles, particles.data());
    }
}

float TOpenGLVideoControl::UntimedEffectOffsetS(TEffectType type) const {
    return type == TEffectType::etExplosion || type == TEffectType::etFire ? 1.0f : 0.0f;
}

void TOpenGLVideoControl::EnsureEffectTarget() {
    // Creates the target only when none exists; InitEffects itself returns early when GL is not
    // ready.
    if (!FFBO) InitEffects();
}

void TOpenGLVideoControl::InitEffects() {
    // With the panel not initialised, no client size or no context, no target is made, and
    // DrawPicture tries again on the next frame.
    if (!FInitialized || ClientSizePx().isEmpty() || !MakeCurrent()) return;
    const QSize size = EffectTargetSizePx();
    if (FFBO) return;
    gl_->glGenFramebuffers(1, &FFBO);
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, FFBO);
    // The new texture is linear, edge-clamped and left bound, and it gets storage without data at
    // the target size.
    FFBOTexture = CreateLayerTexture();
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FFBOTexture, 0);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    // Fragment output 0 is written to the attached texture.
    gl_->glDrawBuffers(1, &drawBuffer);
    const GLenum status = gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The window's buffer is rebound before the status is acted on, so a failure also leaves the
    // window bound.
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, HRC->defaultFramebufferObject());
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        LogMessage(QStringLiteral("FF:  FBO Incomplete! Status: %1").arg(status, 0, 16));
        // Clearing the effect type stops DrawPicture from retrying on every frame.
        FEffectType = TEffectType::etNone;
        // Nothing half made is kept: the next effect tries again.
        ReleaseEffectTarget();
        // All pending errors are drained so that later checks report only their own.
        while (gl_->glGetError() != GL_NO_ERROR) {
        }
        return;
    }
    // ResizeEffectTarget compares the client size against this recorded size.
    FFBOWidth = size.width();
    FBOHeight = size.height();
    // The quad survives ReleaseEffectTarget and is deleted only by ReleaseGL, so it is made once
    // per GL initialisation.
    if (!FEffectVAO) {
        // (-1, -1) uv (0, 0), (1, -1) uv (1, 0), (1, 1) uv (1, 1), (-1, 1) uv (0, 1), drawn as a fan.
        static const float kEffectQuad[20] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
        CreateQuad(FEffectVAO, FEffectVBO, FEffectEBO, kEffectQuad, GL_STATIC_DRAW);
        gl_->glBindVertexArray(0);
        gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (const GLenum error = gl_->glGetError(); error != GL_NO_ERROR)
        LogMessage(QStringLiteral("FF: GL Error during effect setup: %1").arg(error));
}

void TOpenGLVideoControl::ReleaseEffectTarget() {
    // Deletes only names that exist and zeroes them all, so a second call does nothing; the quad
    // and programs are kept.
    if (FFBO) gl_->glDeleteFramebuffers(1, &FFBO);
    if (FFBOTexture) gl_->glDeleteTextures(1, &FFBOTexture);
    FFBO = FFBOTexture = 0;
    FFBOWidth = FBOHeight = 0;
}

void TOpenGLVideoControl::ResizeEffectTarget() {
    const QSize size = EffectTargetSizePx();
    // Nothing happens without a target, with an empty or unchanged size, or without a context.
    if (!FFBOTexture || size.isEmpty() || size == QSize(FFBOWidth, FBOHeight) || !MakeCurrent()) return;
    gl_->glBindTexture(GL_TEXTURE_2D, FFBOTexture);
    // New storage for the same texture name keeps it attached to FFBO; its contents are undefined
    // until the next scene is drawn into it.
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    FFBOWidth = size.width();
    FBOHeight = size.height();
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, FFBO);
    // The status is checked again after the storage changes; a failure is only logged.
    const GLenum status = gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, HRC->defaultFramebufferObject());
    if (status != GL_FRAMEBUFFER_COMPLETE) LogMessage(QStringLiteral("FF:  FBO became incomplete after resize"));
}

}  // namespace zindo::video
