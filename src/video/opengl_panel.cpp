/*
 * Draws decoded planar YUV video with OpenGL 3.3 core into a native window embedded in a Qt
 * widget. It composes a fade snapshot, the video, a middle layer and two overlays, in that order,
 * onto the window or onto the effect target. OpenGLPanelSurface forwards expose, resize and
 * surface-destruction events to TOpenGLVideoControl. The control creates the context and GL
 * objects on the first exposure (InitGL) and frees them in ReleaseGL. Frames arrive through
 * UpdateFrame as a luma texture and an interleaved chroma texture, and Render composes them
 * through DrawPicture and swaps. Every GL call needs the panel's context current, which
 * MakeCurrent gives, and FInitialized gates all drawing and uploading.
 */
#include "video/opengl_panel.h"

#include <QExposeEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QPlatformSurfaceEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zindo::video {

namespace {

bool IsPlanarYuvFormat(int format) {
    // 4:2:0 and 4:2:2 planar, also in their full-range variants (drawn with the same matrix).
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUVJ420P ||
           format == AV_PIX_FMT_YUVJ422P;
}

// Writes the two chroma rows as pairs u0 v0 u1 v1 and so on, the layout of a GL_RG8 row: for count
// 3, out receives 6 bytes.
void InterleaveRow(const uint8_t* u, const uint8_t* v, uint8_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        out[2 * i] = u[i];
        out[2 * i + 1] = v[i];
    }
}

// Whether any pixel of a BGRA picture has non-zero alpha: a layer without one blends to nothing.
bool AnyVisiblePixel(const uint8_t* bgra, int width_px, int height_px, int rowLength_px) {
    for (int y = 0; y < height_px; ++y) {
        // rowLength_px counts four-byte pixels, so with a row length of 2048, each row starts 8192
        // bytes after the one before.
        const uint8_t* row = bgra + size_t(y) * size_t(rowLength_px) * 4;
        uint8_t alphas = 0;
        // Alpha bytes are ORed across a whole row and tested once per row, so the scan stops at
        // the first row with a visible pixel and reads every pixel only when none is visible.
        for (int x = 0; x < width_px; ++x) alphas |= row[4 * x + 3];
        if (alphas) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

OpenGLPanelSurface::OpenGLPanelSurface(TOpenGLVideoControl* panel) : panel_(panel) {
    // Set in the constructor, before the native window exists, so the context can later be made
    // current on it.
    setSurfaceType(QSurface::OpenGLSurface);
}

void OpenGLPanelSurface::exposeEvent(QExposeEvent*) {
    // Expose events also arrive when the window stops being exposed; those are not passed on.
    if (panel_ && isExposed()) panel_->OnSurfaceExposed();
}

void OpenGLPanelSurface::resizeEvent(QResizeEvent*) {
    if (panel_) panel_->OnSurfaceResized();
}

bool OpenGLPanelSurface::event(QEvent* event) {
    if (panel_ && event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        // The native window still exists at this point, so ReleaseGL can make the context current
        // on it and delete the GL objects.
        panel_->OnSurfaceAboutToBeDestroyed();
    }
    return QWindow::event(event);
}

// ---------------------------------------------------------------------------------------------

TOpenGLVideoControl::TOpenGLVideoControl(QWidget* parent, common::Clock* clock) : TCustomVideoPanel(parent, clock) {
    FEffectIntensity = 0.5f;
    FEffectTime_s = 0.0f;
    // FDC is the native window the context draws on; FContainer embeds it in this widget.
    FDC = new OpenGLPanelSurface(this);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(0);  // presentation does not wait for vertical sync
    FDC->setFormat(format);
    FContainer = QWidget::createWindowContainer(FDC, this);
    FContainer->setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    // With zero margins the container fills the whole panel, so the client size is the window's
    // size.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FContainer);
}

TOpenGLVideoControl::~TOpenGLVideoControl() {
    // GL objects are freed first, while FDC still has a native window to make the context current
    // on.
    FreeGraphics();
    FDC->Detach();
}

QSize TOpenGLVideoControl::ClientSizePx() const {
    if (!FDC) return {};
    // Sizes are in device pixels: 800x600 logical at a ratio of 1.25 gives 1000x750, each rounded
    // to nearest.
    const qreal dpr = FDC->devicePixelRatio();
    return QSize(static_cast<int>(std::lround(FDC->width() * dpr)), static_cast<int>(std::lround(FDC->height() * dpr)));
}

void TOpenGLVideoControl::OnSurfaceExposed() {
    // Once set up, an exposure redraws at once so the exposed area shows the current scene.
    if (FInitialized) {
        update();
        Render();
        return;
    }
    // After a failed InitGL, later exposures do not try again; a successful InitGL clears the
    // flag.
    if (FInitFailed) return;
    try {
        InitGL();
    } catch (const std::exception& e) {
        FInitFailed = true;
        LogMessage(QString::fromUtf8(e.what()));
    }
}

void TOpenGLVideoControl::OnSurfaceResized() {
    // The window's old contents are undefined at the new size: show the scene again at once.
    if (!FInitialized) return;
    // The effect target follows the new size before the scene is drawn into it.
    ResizeEffectTarget();
    Render();
}

void TOpenGLVideoControl::OnSurfaceAboutToBeDestroyed() { FreeGraphics(); }

bool TOpenGLVideoControl::MakeCurrent() {
    // Without a context, a surface or a native window there is nothing to make current.
    if (!HRC || !FDC || !FDC->handle()) {
        LogMessage(QStringLiteral("FF:  wglMakeCurrent failed"));
        return false;
    }
    // When the context is already current on this surface the driver call is skipped; this check
    // runs on every draw and upload.
    if (QOpenGLContext::currentContext() == HRC.get() && HRC->surface() == FDC) return true;
    if (!HRC->makeCurrent(FDC)) {
        LogMessage(QStringLiteral("FF:  wglMakeCurrent failed"));
        return false;
    }
    return true;
}

QString TOpenGLVideoControl::VersionDescription() const {
    // The version is read from the context, so it is reported only while HRC is the current
    // context.
    if (!HRC || QOpenGLContext::currentContext() != HRC.get()) return QStringLiteral("No Context");
    const QPair<int, int> version = ContextVersion();
    const auto* raw = HRC->functions()->glGetString(GL_VERSION);
    const QString versionString = raw ? QString::fromLatin1(reinterpret_cast<const char*>(raw)) : QString();
    // A major version of 0 means neither the query nor the string gave a number.
    if (version.first <= 0) return versionString.isEmpty() ? QStringLiteral("Unknown") : versionString;
    if (versionString.isEmpty()) return QStringLiteral("%1.%2").arg(version.first).arg(version.second);
    return QStringLiteral("%1.%2  [Driver: %3]").arg(version.first).arg(version.second).arg(versionString);
}

QPair<int, int> TOpenGLVideoControl::ContextVersion() const {
    // Asked from the driver itself: some platforms report the requested format, not the one made.
    QOpenGLFunctions* f = HRC->functions();
    // Drains up to 16 earlier errors so that the glGetError below reports only on the two queries;
    // the bound stops the loop on a context that keeps reporting errors.
    for (int i = 0; i < 16 && f->glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint major = 0, minor = 0;
    f->glGetIntegerv(GL_MAJOR_VERSION, &major);
    f->glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (f->glGetError() == GL_NO_ERROR && major > 0) return {major, minor};
    // Before 3.0 the numbers exist only in the version string ("2.1 Mesa ...").
    const auto* raw = f->glGetString(GL_VERSION);
    const QString text = raw ? QString::fromLatin1(reinterpret_cast<const char*>(raw)) : QString();
    // A string like 2.1 Mesa gives 2.1 before the first space, then 2 and 1; an empty or
    // unparsable string gives 0 and 0.
    const QStringList parts = text.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('.'));
    return {parts.value(0).toInt(), parts.value(1).toInt()};
}

void TOpenGLVideoControl::InitGL() {
    if (FInitialized) return;
    // Without a native window there is nothing to draw on yet; the first exposure retries.
    if (!FDC || !FDC->handle()) return;

    // CreateContext is outside the try, so what it throws reaches the caller without ReleaseGL
    // running.
    CreateContext();
    try {
        LoadFunctions();
        CreatePrograms();
        CreateQuads();

        // Fixed state.
        gl_->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl_->glDisable(GL_DEPTH_TEST);
        // Blending is on by default; passes that need it off disable it and enable it again after
        // their draw.
        gl_->glEnable(GL_BLEND);
        gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } catch (...) {
        // Leave nothing half made: the panel stays uninitialised.
        FInitialized = true;  // let ReleaseGL delete what exists
        ReleaseGL();
        // Rethrown so that the caller, OnSurfaceExposed or ResetBuffers, records the failure.
        throw;
    }

    // -1 and 0 match no frame, so the first UpdateFrame redefines the plane textures.
    FLastWidth = -1;
    FLastHeight = -1;
    FChromaDivisor = 0;
    // Effect time starts counting from initialisation.
    FEffectStartTime = TickCountMs();
    FInitialized = true;
    FInitFailed = false;
    // An effect set before the panel could draw gets its target now.
    if (FEffectType != TEffectType::etNone) InitEffects();
    LogInitialised();
}

void TOpenGLVideoControl::LogInitialised() {
    LogMessage(QStringLiteral("FF:  FFMPEG *****  OpenGL: ") + VersionDescription());
}

void TOpenGLVideoControl::ReleaseGL() {
    // When nothing was made there is nothing to free, which also makes a second call harmless.
    if (!FInitialized) return;
    // GL names are deleted only when the context can be made current on a live window; they are
    // zeroed below in any case, so the next InitGL starts from none.
    if (HRC && gl_ && FDC && FDC->handle() && HRC->makeCurrent(FDC)) {
        auto delTex = [this](unsigned& t) {
            if (t) gl_->glDeleteTextures(1, &t);
            t = 0;
        };
        auto delBuf = [this](unsigned& b) {
            if (b) gl_->glDeleteBuffers(1, &b);
            b = 0;
        };
        auto delVao = [this](unsigned& a) {
            if (a) gl_->glDeleteVertexArrays(1, &a);
            a = 0;
        };
        auto delProg = [this](unsigned& p) {
            if (p) gl_->glDeleteProgram(p);
            p = 0;
        };
        // The effect target's frame buffer and texture go first, then the effect programs and
        // quad.
        ReleaseEffectTarget();
        for (unsigned& program : FEffectPrograms) delProg(program);
        delVao(FEffectVAO);
        delBuf(FEffectVBO);
        delBuf(FEffectEBO);
        delTex(FTexY);
        delTex(FTexUV);
        delTex(FTexOverlay);
        delTex(FTexAniOverlay);
        delTex(FTexSnapshot);
        delTex(FTexMiddle);
        delProg(FProgram);
        delProg(FSharpenProgram);
        delProg(FOverlayProgram);
        delBuf(FVBO);
        delBuf(FEBO);
        delVao(FVAO);
        delBuf(FSnapshotVBO);
        delBuf(FSnapshotEBO);
        delVao(FSnapshotVAO);
    }
    // The context is destroyed whether or not its objects could be deleted.
    ReleaseContext();
    FProgram = FVertexShader = FFragmentShader = FSharpenProgram = 0;
    FOverlayProgram = FOverlayVertexShader = FOverlayFragmentShader = 0;
    FTexY = FTexUV = FTexOverlay = FTexAniOverlay = FTexMiddle = FTexSnapshot = 0;
    FVAO = FVBO = FEBO = FSnapshotVAO = FSnapshotVBO = FSnapshotEBO = 0;
    FFBO = FFBOTexture = FEffectProgram = FEffectVAO = FEffectVBO = FEffectEBO = 0;
    for (unsigned& program : FEffectPrograms) program = 0;
    FFBOWidth = FBOHeight = 0;
    FHasSnapshot = false;
    FInitialized = false;
}

void TOpenGLVideoControl::ReleaseContext() {
    // doneCurrent is called only when HRC is current, so another context current on this thread is
    // left alone.
    if (HRC && QOpenGLContext::currentContext() == HRC.get()) HRC->doneCurrent();
    gl_ = nullptr;
    HRC.reset();
}

void TOpenGLVideoControl::InitGraphics() { InitGL(); }
void TOpenGLVideoControl::FreeGraphics() { ReleaseGL(); }
void TOpenGLVideoControl::DrawFrame() { Render(); }
void TOpenGLVideoControl::PushFrame(PAVFrame Frame) { UpdateFrame(Frame); }
void TOpenGLVideoControl::ShowPlayer(bool) {}

void TOpenGLVideoControl::ApplyPlaneFilter() {
    // Both planes are sampled nearest only at low quality and when NearestAtLowQuality allows it,
    // and linear otherwise.
    const GLint filter = FQuality == TVideoQuality::vqLow && NearestAtLowQuality() ? GL_NEAREST : GL_LINEAR;
    for (unsigned tex : {FTexY, FTexUV}) {
        if (!tex) continue;
        gl_->glBindTexture(GL_TEXTURE_2D, tex);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    // The luma filter is recorded so MatchLumaFilter changes it only when it differs.
    FLumaFilter = filter;
}

void TOpenGLVideoControl::MatchLumaFilter(int width_px, int height_px) {
    // When every pixel of the target sits on the centre of one luma texel, linear filtering gives
    // that texel unchanged: sampling it nearest is the same picture for a quarter of the work.
    const bool turned = FRotationI == 90 || FRotationI == 270;
    // A frame turned by 90 or 270 degrees shows its height across: 1920x1080 rotated 90 fills a
    // 1080x1920 target exactly.
    const int shownW = turned ? FLastHeight : FLastWidth, shownH = turned ? FLastWidth : FLastHeight;
    const bool exact = shownW == width_px && shownH == height_px;
    const GLint qualityFilter = FQuality == TVideoQuality::vqLow && NearestAtLowQuality() ? GL_NEAREST : GL_LINEAR;
    const GLint filter = exact ? GL_NEAREST : qualityFilter;
    // Texture parameters change only when the filter changes, not on every frame; FTexY is left
    // bound on the active unit.
    if (filter == FLumaFilter || !FTexY) return;
    gl_->glBindTexture(GL_TEXTURE_2D, FTexY);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    FLumaFilter = filter;
}

void TOpenGLVideoControl::UpdateFrame(PAVFrame Frame) {
    if (!FInitialized || !Frame) return;
    const int width = Frame->width, height = Frame->height;
    if (width <= 0 || height <= 0 || !IsPlanarYuvFormat(Frame->format)) return;
    // 4:2:2 keeps the full chroma height (divisor 1) and 4:2:0 halves it: 1920x1080 gives 960x540
    // chroma planes at 4:2:0 and 960x1080 at 4:2:2.
    const int divisor = (Frame->format == AV_PIX_FMT_YUV422P || Frame->format == AV_PIX_FMT_YUVJ422P) ? 1 : 2;
    const int chromaW = width / 2, chromaH = height / divisor;
    // Every plane must be present and hold at least one row of its width per line.
    for (int p = 0; p < 3; ++p) {
        const int planeW = p == 0 ? width : chromaW;
        // A linesize below the plane width, negative ones included, rejects the whole frame.
        if (!Frame->data[p] || Frame->linesize[p] < planeW) return;
    }
    if (!MakeCurrent()) return;

    // Rows of one- and two-byte texels need not be four-byte aligned; the default of 4 is restored
    // at the end.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Textures are recreated when the size or the chroma layout changes; otherwise the same
    // storage is overwritten with glTexSubImage2D.
    const bool redefine = width != FLastWidth || height != FLastHeight || divisor != FChromaDivisor || !FTexY;
    if (redefine) {
        for (unsigned* t : {&FTexY, &FTexUV}) {
            // New names drop the old storage; clamping to the edge keeps filtering at the borders
            // from pulling in texels from the opposite side.
            if (*t) gl_->glDeleteTextures(1, t);
            gl_->glGenTextures(1, t);
            gl_->glBindTexture(GL_TEXTURE_2D, *t);
            gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        FLastWidth = width;
        FLastHeight = height;
        FChromaDivisor = divisor;
        // New textures take the filter of the quality now set.
        ApplyPlaneFilter();
    }
    // The two chroma planes go into one two-channel texture: one filtered read per pixel for both.
    FChromaPairs.resize(size_t(chromaW) * 2 * size_t(std::max(chromaH, 0)));
    for (int y = 0; y < chromaH; ++y)
        InterleaveRow(Frame->data[1] + size_t(y) * Frame->linesize[1], Frame->data[2] + size_t(y) * Frame->linesize[2],
                      FChromaPairs.data() + size_t(y) * chromaW * 2, chromaW);
    const struct {
        unsigned texture;
        int w, h, rowLength;
        unsigned internal, format;
        const uint8_t* data;
    } planes[2] = {{FTexY, width, height, Frame->linesize[0], GL_R8, GL_RED, Frame->data[0]},
                   {FTexUV, chromaW, chromaH, chromaW, GL_RG8, GL_RG, FChromaPairs.data()}};
    for (int p = 0; p < 2; ++p) {
        // Luma goes to unit 0 and chroma to unit 1, the units ComposeScene binds them to.
        gl_->glActiveTexture(GL_TEXTURE0 + p);
        gl_->glBindTexture(GL_TEXTURE_2D, planes[p].texture);
        gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, planes[p].rowLength);
        // A frame of width 1 has zero-width chroma, so that upload is skipped.
        if (planes[p].w <= 0 || planes[p].h <= 0) continue;
        if (redefine)
            gl_->glTexImage2D(GL_TEXTURE_2D, 0, planes[p].internal, planes[p].w, planes[p].h, 0, planes[p].format,
                              GL_UNSIGNED_BYTE, planes[p].data);
        else
            gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, planes[p].w, planes[p].h, planes[p].format, GL_UNSIGNED_BYTE,
                                 planes[p].data);
    }
    // Unpack state goes back to the GL defaults, and unit 0 is left active.
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_->glActiveTexture(GL_TEXTURE0);
}

// Returns a linear, edge-clamped texture with no storage yet, left bound so the caller can
// allocate it.
unsigned TOpenGLVideoControl::CreateLayerTexture() {
    GLuint tex = 0;
    gl_->glGenTextures(1, &tex);
    gl_->glBindTexture(GL_TEXTURE_2D, tex);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

void TOpenGLVideoControl::UploadLayer(unsigned& texture, int& storedW, int& storedH, bool& visible, int W, int H,
                                      const uint8_t* Data, int rowLength_px) {
    if (!texture) {
        texture = CreateLayerTexture();
        // A new texture has no storage, and a stored size of zero forces glTexImage2D below.
        storedW = storedH = 0;
    }
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, texture);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A row length of 0 means rows are packed at W pixels.
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength_px);
    // The same size reuses the storage; any other size reallocates it.
    if (W == storedW && H == storedH) {
        gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, Data);
    } else {
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, Data);
        storedW = W;
        storedH = H;
    }
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    // The visibility scan runs on the CPU for every upload, so ComposeScene can skip a fully
    // transparent layer.
    visible = AnyVisiblePixel(Data, W, H, rowLength_px > 0 ? rowLength_px : W);
}

void TOpenGLVideoControl::UpdateFrameTrans(PAVFrame Frame) {
    if (!FInitialized || !Frame || !Frame->data[0]) return;
    const int width = Frame->width, height = Frame->height;
    // Each row needs four bytes per pixel; linesize / 4 gives the row length in pixels, so 7680
    // bytes gives 1920.
    if (width <= 0 || height <= 0 || Frame->linesize[0] < width * 4) return;
    if (!MakeCurrent()) return;
    UploadLayer(FTexMiddle, FMiddleWidth, FMiddleHeight, FMiddleVisible, width, height, Frame->data[0], Frame->linesize[0] / 4);
    SetHasMiddleLayer(true);
}

void TOpenGLVideoControl::SetOverlayImage(int W, int H, const uint8_t* Data) {
    if (!FInitialized || !MakeCurrent()) return;
    // An empty size or missing data hides the overlay; its texture is kept for the next image.
    if (W > 0 && H > 0 && Data) {
        if (!FTexOverlay) FOverlayWidth = FOverlayHeight = 0;
        UploadLayer(FTexOverlay, FOverlayWidth, FOverlayHeight, FOverlayVisible, W, H, Data, 0);
        SetHasOverlayImage(true);
    } else {
        SetHasOverlayImage(false);
    }
}

void TOpenGLVideoControl::SetAniOverlayImage(int W, int H, const uint8_t* Data) {
    if (!FInitialized || !MakeCurrent()) return;
    if (W > 0 && H > 0 && Data) {
        if (!FTexAniOverlay) FAniOverlayWidth = FAniOverlayHeight = 0;
        UploadLayer(FTexAniOverlay, FAniOverlayWidth, FAniOverlayHeight, FAniOverlayVisible, W, H, Data, 0);
        SetHasAniOverlay(true);
    } else {
        SetHasAniOverlay(false);
    }
}

// Layers are drawn on FVAO, the video's quad, through the overlay program at the given opacity.
void TOpenGLVideoControl::DrawLayer(unsigned texture, float alpha) {
    gl_->glUseProgram(FOverlayProgram);
    gl_->glUniform1f(FOverlayAlphaLoc, alpha);
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, texture);
    gl_->glBindVertexArray(FVAO);
    gl_->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
}

void TOpenGLVideoControl::ComposeScene(unsigned framebuffer, int width_px, int height_px, float clear_alpha) {
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_->glViewport(0, 0, width_px, height_px);
    // The opaque video replaces every pixel (blending is off for it): no clear needed under it.
    const bool videoCovers = FTexY && FLastWidth > 0 && FAlpha >= 255;
    if (!videoCovers) {
        // clear_alpha is 0 when drawing into the effect target and 1 when drawing to the window.
        gl_->glClearColor(0.0f, 0.0f, 0.0f, clear_alpha);
        gl_->glClear(GL_COLOR_BUFFER_BIT);
    }
    const float alpha = FAlpha / 255.0f;

    // The snapshot shows only during a fade, under the video as it fades in: its opacity is 1 at
    // FAlpha 0, about 0.6 at 128 and about 0.2 at 254.
    if (FHasSnapshot && FTexSnapshot && FAlpha < 255) {
        gl_->glUseProgram(FOverlayProgram);
        gl_->glUniform1f(FOverlayAlphaLoc, (255.0f - FAlpha * 0.8f) / 255.0f);
        gl_->glActiveTexture(GL_TEXTURE0);
        gl_->glBindTexture(GL_TEXTURE_2D, FTexSnapshot);
        gl_->glBindVertexArray(FSnapshotVAO);
        gl_->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }
    // No video before the first frame: empty planes would show as a green field.
    if (FTexY && FLastWidth > 0) {
        // High gives a sharpen of 1, Ultra 2, and other qualities 0 with the plain program; each
        // program has its own uniform locations.
        const float sharpen =
            FQuality == TVideoQuality::vqHigh ? 1.0f : FQuality == TVideoQuality::vqUltra ? 2.0f : 0.0f;
        const bool sharpening = sharpen > 0.0f;
        gl_->glActiveTexture(GL_TEXTURE0);
        // May switch the luma filter to nearest for an exact fit before the draw samples it.
        MatchLumaFilter(width_px, height_px);
        gl_->glUseProgram(sharpening ? FSharpenProgram : FProgram);
        gl_->glUniform2f(sharpening ? FSharpenTexSizeLoc : FTexSizeLoc, static_cast<float>(FLastWidth),
                         static_cast<float>(FLastHeight));
        gl_->glUniform1f(sharpening ? FSharpenSharpenLoc : FSharpenLoc, sharpen);
        gl_->glUniform1f(sharpening ? FSharpenAlphaLoc : FAlphaLoc, alpha);
        gl_->glActiveTexture(GL_TEXTURE0);
        gl_->glBindTexture(GL_TEXTURE_2D, FTexY);
        gl_->glActiveTexture(GL_TEXTURE1);
        gl_->glBindTexture(GL_TEXTURE_2D, FTexUV);
        gl_->glBindVertexArray(FVAO);
        // At full opacity blending gives the source unchanged: skip the read of the target.
        if (FAlpha >= 255) gl_->glDisable(GL_BLEND);
        gl_->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        // Blending is turned back on for the layers drawn after the video.
        gl_->glEnable(GL_BLEND);
        gl_->glActiveTexture(GL_TEXTURE0);
    }
    // A layer with nothing visible, or drawn at zero opacity, leaves the target as it is.
    if (FHasMiddleLayer && FTexMiddle && FMiddleVisible) DrawLayer(FTexMiddle, 1.0f);
    if (FHasOverlay && FTexOverlay && FOverlayVisible && FAlpha > 0) DrawLayer(FTexOverlay, alpha);
    if (FHasAniOverlay && FTexAniOverlay && FAniOverlayVisible && FAlpha > 0) DrawLayer(FTexAniOverlay, alpha);
    gl_->glBindVertexArray(0);
    gl_->glUseProgram(0);
}

void TOpenGLVideoControl::Render() {
    if (!FInitialized) return;
    const QSize client = ClientSizePx();
    // Nothing is drawn to a hidden window, and nothing is swapped.
    if (client.isEmpty() || !FDC->isExposed() || !MakeCurrent()) return;
    DrawPicture(client);
    HRC->swapBuffers(FDC);
}

void TOpenGLVideoControl::DrawPicture(QSize client) {
    // An effect set while the target could not be made, for example before there was a client
    // size, gets its target here.
    if (FEffectType != TEffectType::etNone && !FFBO && client.width() > 0) InitEffects();
    if (FEffectType != TEffectType::etNone && FFBO) {
        // The window's resize may not have been reported yet: the target follows the client.
        ResizeEffectTarget();
        const EffectUniforms uniforms = AdvanceEffect();
        RenderSceneToFBO(client);
        RenderEffectsToScreen(client, uniforms);
        return;
    }
    // With no effect, the scene goes straight to the window, cleared to opaque black when the
    // video does not cover it.
    ComposeScene(HRC->defaultFramebufferObject(), client.width(), client.height(), 1.0f);
}

// Works like Render but checks neither exposure nor swaps, leaving the picture in the back buffer
// for the caller.
bool TOpenGLVideoControl::ComposeWithoutPresenting() {
    if (!FInitialized) return false;
    const QSize client = ClientSizePx();
    if (client.isEmpty() || !MakeCurrent()) return false;
    DrawPicture(client);
    return true;
}

QImage TOpenGLVideoControl::GrabFrameImage() {
    if (!FInitialized) return {};
    const QSize client = ClientSizePx();
    if (client.isEmpty() || !MakeCurrent()) return {};
    DrawPicture(client);
    // Reads the picture just drawn, before any swap.
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, HRC->defaultFramebufferObject());
    QImage image(client, QImage::Format_RGBA8888);
    // RGBA8888 rows are width * 4 bytes, which alignment 4 packs without padding, matching
    // QImage's rows.
    gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_->glReadPixels(0, 0, client.width(), client.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL rows run bottom up, and mirroring vertically puts the top row first.
    return image.mirrored(false, true);
}

void TOpenGLVideoControl::TakeSnapShot() {
    if (!FInitialized || !MakeCurrent()) return;
    const QSize client = ClientSizePx();
    if (client.isEmpty()) return;
    // The texture is created once and kept; glCopyTexImage2D below redefines its size each time.
    if (!FTexSnapshot) {
        gl_->glGenTextures(1, &FTexSnapshot);
        gl_->glBindTexture(GL_TEXTURE_2D, FTexSnapshot);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The picture on screen is the scene as last composed: compose it again into the back
    // buffer (whose contents are undefined after a swap) and copy that.
    ComposeScene(HRC->defaultFramebufferObject(), client.width(), client.height(), 1.0f);
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, FTexSnapshot);
    // Copies from the default frame buffer left bound by ComposeScene, so the snapshot never
    // includes an effect.
    gl_->glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, client.width(), client.height(), 0);
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    FHasSnapshot = true;
}

void TOpenGLVideoControl::TransitionFade(uint8_t AFadeStart, uint8_t AFadeStep) {
    // The base class sets up the fade first; the snapshot then holds the scene that ComposeScene
    // draws under the fading video.
    TCustomVideoPanel::TransitionFade(AFadeStart, AFadeStep);
    TakeSnapShot();
}

void TOpenGLVideoControl::NewVideoPlay() {
    // A new video drops the old snapshot and restarts effect time.
    FHasSnapshot = false;
    FEffectStartTime = TickCountMs();
}

int TOpenGLVideoControl::NormaliseRotation(float value) {
    // NaN, infinity and magnitudes over 2e9 all give 0.
    if (!std::isfinite(value) || std::fabs(value) > 2.0e9f) return 0;
    float result = value;
    // 450 gives 90, and 450.5 is truncated to 90 too; -90 gives -90 % 360 + 360 = 270; -360 gives
    // 360 and 45.5 stays 45.5, and both fall through to 0.
    if (value >= 360.0f) {
        result = static_cast<float>(static_cast<int64_t>(value) % 360);
    } else if (value < 0.0f) {
        result = static_cast<float>(static_cast<int64_t>(value) % 360 + 360);
    }
    // Only right angles are kept; any other angle draws unrotated.
    if (result == 0.0f || result == 90.0f || result == 180.0f || result == 270.0f) return static_cast<int>(result);
    return 0;
}

void TOpenGLVideoControl::SetRotation(float Value) {
    const int rotation = NormaliseRotation(Value);
    // An unchanged angle does not rewrite the quad.
    if (rotation == FRotationI) return;
    FRotationI = rotation;
    FRotation = static_cast<float>(rotation);
    // The video quad is rewritten only when the context is ready; FRotationI also steers
    // MatchLumaFilter's exact-fit test.
    if (FInitialized && MakeCurrent()) WriteVideoQuad();
}

// Clamped so that 255 is opaque and 0 also hides both overlays.
void TOpenGLVideoControl::SetAlpha(int Value) { FAlpha = std::clamp(Value, 0, 255); }

void TOpenGLVideoControl::SetQuality(TVideoQuality Value) {
    if (Value == FQuality) return;
    FQuality = Value;
    if (FInitialized && MakeCurrent()) {
        // Existing plane textures are refiltered here; later ones get the filter from
        // UpdateFrame's call to ApplyPlaneFilter.
        ApplyPlaneFilter();
        update();
    }
}

void TOpenGLVideoControl::ResetBuffers() {
    if (!FInitialized) return;
    // ReleaseGL clears FInitialized, so InitGL below builds everything anew with a new context.
    ReleaseGL();
    FLastWidth = -1;
    FLastHeight = -1;
    if (ResetEndsEffect()) {
        FEffectType = TEffectType::etNone;
        FEffectRunning = false;
    }
    // Called from the display-change handler: a failed re-initialisation is reported and leaves
    // the panel uninitialised (it draws nothing) instead of escaping into the event loop.
    try {
        InitGL();
    } catch (const std::exception& e) {
        FInitFailed = true;
        LogMessage(QString::fromUtf8(e.what()));
    }
}

}  // namespace zindo::video
