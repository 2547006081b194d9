/*
 * Lets the OpenGL video control skip its video shader for plain frames. Load converts a planar
 * 4:2:0 or 4:2:2 frame to BGRA on the CPU, bottom row first, and uploads it into a texture
 * attached to a read framebuffer. Blit then copies it one to one into the window's framebuffer.
 * LoadCopyFrame loads only when the mode allows it and PlainFrameFits holds, and otherwise drops
 * the path. DrawCopiedFrame checks both conditions again at draw time. The renderer check is
 * cached in software_ until Release.
 */
#include "video/opengl_blit_path.h"

#include "video/opengl_panel.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

extern "C" {
#include <libavutil/frame.h>
}

#include "video/yuv_to_rgba.h"

namespace zindo {

namespace {

// Mesa's software rasterisers: every fragment the video shader shades costs CPU there.
bool SoftwareRenderer(QOpenGLFunctions_3_3_Core* gl) {
    // A null renderer string counts as a hardware renderer. The name is lowercased before the
    // substring tests.
    const auto* raw = gl->glGetString(GL_RENDERER);
    const QByteArray renderer = raw ? QByteArray(reinterpret_cast<const char*>(raw)).toLower() : QByteArray();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast");
}

}  // namespace

bool TOpenGLBlitPath::Enabled(QOpenGLFunctions_3_3_Core* gl, TPlainFrameCopy mode) {
    // Always and Never decide without asking the driver. Auto queries the renderer once per
    // context: software_ is -1 until then, afterwards 0 or 1.
    if (mode != TPlainFrameCopy::Auto) return mode == TPlainFrameCopy::Always;
    if (software_ < 0) software_ = SoftwareRenderer(gl) ? 1 : 0;
    return software_ == 1;
}

bool TOpenGLBlitPath::Load(QOpenGLFunctions_3_3_Core* gl, const AVFrame* frame) {
    // It is cleared first, so any rejected or failed load leaves nothing to blit.
    held_ = false;
    const int w = frame->width, h = frame->height;
    const bool fullHeightChroma = frame->format == AV_PIX_FMT_YUV422P || frame->format == AV_PIX_FMT_YUVJ422P;
    const bool halfHeightChroma = frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P;
    // Odd sizes put the chroma texels off the quarter positions the conversion assumes.
    if (w <= 0 || h <= 0 || w % 2 != 0 || !(fullHeightChroma || (halfHeightChroma && h % 2 == 0))) return false;
    const bool resized = w != width_px_ || h != height_px_ || !texture_;
    YuvPlanes planes;
    for (int p = 0; p < 3; ++p) {
        planes.data[p] = frame->data[p];
        planes.linesize[p] = frame->linesize[p];
    }
    planes.width_px = w;
    planes.height_px = h;
    planes.chromaFullHeight = fullHeightChroma;
    // Bottom row first in the window's own byte order: the blit is then a straight copy.
    pixels_.resize(size_t(w) * size_t(h) * 4);
    const ptrdiff_t stride = ptrdiff_t(w) * 4;
    // The destination starts at the last row and steps back one row each time, so source row 0
    // lands at the bottom. At 1920 x 1080 the stride is 7680 bytes and writing starts 1079 * 7680
    // bytes in.
    ConvertYuvToColour(planes, pixels_.data() + (h - 1) * stride, -stride, PixelOrder::Bgra);

    if (resized) {
        if (!texture_) gl->glGenTextures(1, &texture_);
        gl->glBindTexture(GL_TEXTURE_2D, texture_);
        // The filters are nearest because the blit is unscaled. Without a non-mipmap minifying
        // filter, a texture with only level 0 would be incomplete.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        if (!readFramebuffer_) gl->glGenFramebuffers(1, &readFramebuffer_);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const bool complete = gl->glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Release frees both objects and also resets the cached renderer check, so Auto queries it
        // again next time.
        if (!complete) {
            Release(gl);
            return false;
        }
        // The size is recorded only after success, so a failed resize reallocates again on the
        // next load.
        width_px_ = w;
        height_px_ = h;
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, texture_);
    // Rows are w * 4 bytes with no padding, which alignment 4 and row length 0 describe exactly.
    // BGRA with 8_8_8_8_REV reads the bytes in the B, G, R, A order they were written.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels_.data());
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    held_ = true;
    return true;
}

void TOpenGLBlitPath::Blit(QOpenGLFunctions_3_3_Core* gl, unsigned drawFramebuffer) const {
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    // Both hold the picture bottom row first.
    gl->glBlitFramebuffer(0, 0, width_px_, height_px_, 0, 0, width_px_, height_px_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds both the read and the draw framebuffer back to the window's, so later drawing and
    // reads do not go through the texture's framebuffer.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
}

void TOpenGLBlitPath::Release(QOpenGLFunctions_3_3_Core* gl) {
    // gl may be null, for example once the context is gone; the names are then only forgotten.
    if (gl && readFramebuffer_) gl->glDeleteFramebuffers(1, &readFramebuffer_);
    if (gl && texture_) gl->glDeleteTextures(1, &texture_);
    readFramebuffer_ = texture_ = 0;
    width_px_ = height_px_ = 0;
    held_ = false;
    software_ = -1;  // the next context may be another renderer
}

// On a software rasteriser the video shader's per-pixel work dominates a frame; converting on the
// CPU and copying the result is cheaper whenever the picture is nothing but the video, unscaled.
bool TOpenGLVideoControl::PlainFrameFits(QSize client) const {
    // Effects, rotation, partial opacity, the high-quality modes and any visible extra layer all
    // need the shader path.
    if (FCopyMode == TPlainFrameCopy::Never || !CopiesPlainFrames() || FEffectType != TEffectType::etNone) return false;
    if (FRotationI != 0 || FAlpha < 255 || FQuality == TVideoQuality::vqHigh || FQuality == TVideoQuality::vqUltra)
        return false;
    if ((FHasMiddleLayer && FTexMiddle && FMiddleVisible) || (FHasOverlay && FTexOverlay && FOverlayVisible) ||
        (FHasAniOverlay && FTexAniOverlay && FAniOverlayVisible))
        return false;
    // The last frame size must equal the client size, so the blit is one to one.
    return FTexY && FLastWidth > 0 && FLastWidth == client.width() && FLastHeight == client.height();
}

void TOpenGLVideoControl::LoadCopyFrame(PAVFrame Frame) {
    // Enabled is tested first because it is cached. Any failed condition calls Drop, so a frame
    // from earlier conditions is not blitted.
    if (!FBlitPath.Enabled(gl_, FCopyMode) || !PlainFrameFits(ClientSizePx()) || !FBlitPath.Load(gl_, Frame)) FBlitPath.Drop();
}

bool TOpenGLVideoControl::DrawCopiedFrame(QSize client) {
    // The fit is checked again with the size at draw time, since the window or its layers may have
    // changed since the load; false tells the caller to draw the usual way.
    if (!FBlitPath.Holds() || !PlainFrameFits(client)) return false;
    FBlitPath.Blit(gl_, HRC->defaultFramebufferObject());
    ++FCopiedFrames;
    return true;
}

}  // namespace zindo
