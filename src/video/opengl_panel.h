// TOpenGLVideoControl: the video panel on OpenGL 3.3 core. It renders on a native child window
// of its own (a QWindow in a window container, so the picture reaches the screen without the
// extra full-frame composition pass an FBO-backed widget costs), keeps the video in three
// single-channel plane textures converted to RGB in a fragment shader, and blends the snapshot,
// middle, overlay and animated-overlay layers with an overlay program; while an effect is set
// it composes into an off-screen target and draws that through the effect program. User-interface
// thread only; owns its context, window and every GL object. Drawing is in opengl_panel.cpp, the
// making of the context, programs and quads in opengl_resources.cpp.
#pragma once

#include "video/effect_shader.h"
#include "video/video_panel.h"

#include <QImage>
#include <QWindow>
#include <memory>
#include <vector>

class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;

namespace zindo::video {

class TOpenGLVideoControl;

// The native surface the panel draws on; reports exposure, resizes and its own destruction.
class OpenGLPanelSurface : public QWindow {
    Q_OBJECT
public:
    explicit OpenGLPanelSurface(TOpenGLVideoControl* panel);
    // Stops reporting to the panel (called while the panel is being destroyed).
    void Detach() { panel_ = nullptr; }

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    TOpenGLVideoControl* panel_;
};

class TOpenGLVideoControl : public TCustomVideoPanel {
    Q_OBJECT
public:
    explicit TOpenGLVideoControl(QWidget* parent = nullptr, common::Clock* clock = nullptr);
    ~TOpenGLVideoControl() override;

    void InitGraphics() override;
    void FreeGraphics() override;
    void DrawFrame() override;
    void PushFrame(PAVFrame Frame) override;
    void SetQuality(TVideoQuality Value) override;
    void SetRotation(float Value) override;
    void SetAlpha(int Value) override;
    void UpdateFrame(PAVFrame Frame) override;
    void UpdateFrameTrans(PAVFrame Frame) override;
    void Render() override;
    void ResetBuffers() override;
    void TakeSnapShot() override;
    void NewVideoPlay() override;
    void SetOverlayImage(int W, int H, const uint8_t* Data) override;
    void SetAniOverlayImage(int W, int H, const uint8_t* Data) override;
    void TransitionFade(uint8_t AFadeStart, uint8_t AFadeStep) override;
    void ShowPlayer(bool fvisible) override;

    // Creates the context and the fixed resources; nothing when initialised or while the
    // window has no native surface yet. Raises std::runtime_error with the failure messages.
    void InitGL();

    // The rotation table normalisation: 450 -> 90, -90 -> 270, 45 -> 0.
    static int NormaliseRotation(float value);

    int RotationI() const { return FRotationI; }
    bool HasSnapshot() const { return FHasSnapshot; }
    int MiddleWidth() const { return FMiddleWidth; }
    int MiddleHeight() const { return FMiddleHeight; }
    QSize ClientSizePx() const;
    // The picture a render would show now, composed into the back buffer and read back (no
    // swap). Null image when the panel cannot render.
    QImage GrabFrameImage();
    // The picture a render would show now, composed into the back buffer without presenting it
    // (measurements compare this draw with a full render). False when the panel cannot render.
    bool ComposeWithoutPresenting();
    // "No Context", "3.3" or "4.5  [Driver: ...]".
    QString VersionDescription() const;
    QWindow* Surface() const { return FDC; }
    // The off-screen scene target of the effect path (0 while none exists) and its size.
    unsigned EffectFramebuffer() const { return FFBO; }
    QSize EffectTargetSize() const { return QSize(FFBOWidth, FBOHeight); }

    // Makes the off-screen target, its texture and the effect quad; on an incomplete frame
    // buffer logs, switches the effect off and keeps nothing.
    void InitEffects();

protected:
    float UntimedEffectOffsetS(TEffectType type) const override;
    void EnsureEffectTarget() override;
    // What differs between the two panels on this back end.
    virtual EffectLook Look() const { return EffectLook::Driver1; }
    virtual bool EffectPassBlends() const { return true; }   // blending stays on in the effect pass
    virtual bool NearestAtLowQuality() const { return true; }  // vqLow samples the planes nearest
    virtual bool ResetEndsEffect() const { return true; }
    virtual void LogInitialised();  // the line that says the panel is ready
    // The size the off-screen target is made at (the client size).
    virtual QSize EffectTargetSizePx() const { return ClientSizePx(); }
    bool MakeCurrent();
    QOpenGLContext* Context() const { return HRC.get(); }
    unsigned VideoProgram() const { return FProgram; }
    unsigned VideoVAO() const { return FVAO; }

    // Compiles one shader; raises "Shader compile failed: %s" with the compiler's log.
    unsigned CompileShader(unsigned type, const char* source);

private:
    friend class OpenGLPanelSurface;
    void OnSurfaceExposed();
    void OnSurfaceResized();
    void OnSurfaceAboutToBeDestroyed();

    QPair<int, int> ContextVersion() const;  // of the current context
    // Initialisation steps (opengl_resources.cpp); each raises std::runtime_error on failure.
    void CreateContext();  // a 3.3 core context, else any profile
    void LoadFunctions();  // makes it current, checks for 3.3 and loads the entry points
    unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, unsigned& vs, unsigned& fs);
    void CreatePrograms();  // the plain and sharpening video programs and the overlay program
    void CreateQuads();     // the video and snapshot quads
    void CreateQuad(unsigned& vao, unsigned& vbo, unsigned& ebo, const float* vertices, unsigned usage);
    void WriteVideoQuad();
    // The layers into a frame buffer, cleared to black of the given opacity first.
    void ComposeScene(unsigned framebuffer, int width_px, int height_px, float clear_alpha);
    // The whole picture of one render into the window's back buffer: direct, or through the
    // off-screen target and the effect pass while an effect is set.
    void DrawPicture(QSize client);
    void RenderSceneToFBO(QSize client);
    void RenderEffectsToScreen(QSize client, const EffectUniforms& uniforms);
    unsigned EffectProgramFor(int type);  // built at its first use
    // The particle effects' per-frame values (computed on the CPU) into the effect program.
    void SetParticleUniforms(unsigned program, const EffectUniforms& uniforms);
    void ResizeEffectTarget();
    void ReleaseEffectTarget();
    void DrawLayer(unsigned texture, float alpha);
    void ApplyPlaneFilter();
    void MatchLumaFilter(int width_px, int height_px);  // nearest luma when drawn texel for pixel
    unsigned CreateLayerTexture();
    void UploadLayer(unsigned& texture, int& storedW, int& storedH, bool& visible, int W, int H, const uint8_t* Data,
                     int rowLength_px);
    void ReleaseGL();
    void ReleaseContext();

    OpenGLPanelSurface* FDC = nullptr;               // the panel's native window
    QWidget* FContainer = nullptr;                    // its place among the widgets
    std::unique_ptr<QOpenGLContext> HRC;              // the rendering context
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;         // entry points, valid with HRC
    unsigned FProgram = 0, FVertexShader = 0, FFragmentShader = 0;
    unsigned FTexY = 0, FTexUV = 0;  // luma; both chroma planes as one two-channel texture
    std::vector<uint8_t> FChromaPairs;  // the chroma planes interleaved for the upload
    unsigned FVAO = 0, FVBO = 0, FEBO = 0;
    unsigned FSnapshotVAO = 0, FSnapshotVBO = 0, FSnapshotEBO = 0;
    int FRotationI = 0;
    int FAlphaLoc = -1;
    unsigned FTexOverlay = 0;
    unsigned FOverlayProgram = 0, FOverlayVertexShader = 0, FOverlayFragmentShader = 0;
    unsigned FTexAniOverlay = 0, FTexMiddle = 0;
    int FMiddleWidth = 0, FMiddleHeight = 0;
    unsigned FTexSnapshot = 0;
    bool FHasSnapshot = false;
    // Own bookkeeping.
    int FChromaDivisor = 0;
    bool FMiddleVisible = false, FOverlayVisible = false, FAniOverlayVisible = false;  // any non-zero alpha
    int FLumaFilter = 0;  // the luma texture's filter as last set
    int FSharpenLoc = -1, FTexSizeLoc = -1, FOverlayAlphaLoc = -1;
    unsigned FSharpenProgram = 0;  // the video program with the sharpen compiled in
    int FSharpenAlphaLoc = -1, FSharpenSharpenLoc = -1, FSharpenTexSizeLoc = -1;
    unsigned FEffectEBO = 0;
    unsigned FEffectPrograms[12] = {};  // per effect number; 0 draws the plain picture
    bool FInitFailed = false;  // the last automatic initialisation failed; not retried per expose
};

}  // namespace zindo::video
