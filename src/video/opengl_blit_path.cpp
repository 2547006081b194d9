#include "video/opengl_blit_path.h"

#include "video/opengl_panel.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace zindo {

namespace {

// Chroma interpolated at full resolution with exact rounding and no dither, as the shader's
// filtered chroma read gives it; limited-range BT.601. Null when the format cannot be converted.
SwsContext* MakeConverter(int w, int h, int format) {
    SwsContext* sws = sws_alloc_context();
    if (!sws) return nullptr;
    av_opt_set_int(sws, "srcw", w, 0);
    av_opt_set_int(sws, "srch", h, 0);
    av_opt_set_int(sws, "src_format", format, 0);
    av_opt_set_int(sws, "dstw", w, 0);
    av_opt_set_int(sws, "dsth", h, 0);
    av_opt_set_int(sws, "dst_format", AV_PIX_FMT_RGBA, 0);
    av_opt_set_int(sws, "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, 0);
    av_opt_set(sws, "sws_dither", "none", 0);
    // Chroma samples sit between their luma samples, as a texture's texel centres do.
    av_opt_set_int(sws, "src_h_chr_pos", 128, 0);
    av_opt_set_int(sws, "src_v_chr_pos", 128, 0);
    if (sws_init_context(sws, nullptr, nullptr) < 0) {
        sws_freeContext(sws);
        return nullptr;
    }
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(sws, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    return sws;
}

}  // namespace

TOpenGLBlitPath::~TOpenGLBlitPath() { sws_freeContext(sws_); }

bool TOpenGLBlitPath::Load(QOpenGLFunctions_3_3_Core* gl, const AVFrame* frame) {
    held_ = false;
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0) return false;
    const bool resized = w != width_px_ || h != height_px_ || frame->format != format_ || !texture_;
    if (resized || !sws_) {
        sws_freeContext(sws_);
        sws_ = MakeConverter(w, h, frame->format);
        if (!sws_) return false;
    }
    rgba_.resize(size_t(w) * size_t(h) * 4);
    uint8_t* dst[4] = {rgba_.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {w * 4, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, h, dst, dstStride) != h) return false;

    if (resized) {
        if (!texture_) gl->glGenTextures(1, &texture_);
        gl->glBindTexture(GL_TEXTURE_2D, texture_);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (!readFramebuffer_) gl->glGenFramebuffers(1, &readFramebuffer_);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const bool complete = gl->glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (!complete) {
            Release(gl);
            return false;
        }
        width_px_ = w;
        height_px_ = h;
        format_ = frame->format;
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, texture_);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    held_ = true;
    return true;
}

void TOpenGLBlitPath::Blit(QOpenGLFunctions_3_3_Core* gl, unsigned drawFramebuffer) const {
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    // The texture's first row is the picture's top; the frame buffer's first row is its bottom.
    gl->glBlitFramebuffer(0, 0, width_px_, height_px_, 0, height_px_, width_px_, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
}

void TOpenGLBlitPath::Release(QOpenGLFunctions_3_3_Core* gl) {
    if (gl && readFramebuffer_) gl->glDeleteFramebuffers(1, &readFramebuffer_);
    if (gl && texture_) gl->glDeleteTextures(1, &texture_);
    readFramebuffer_ = texture_ = 0;
    width_px_ = height_px_ = 0;
    format_ = -1;
    held_ = false;
    sws_freeContext(sws_);
    sws_ = nullptr;
}

// On a software rasteriser the video shader's per-pixel work dominates a frame; converting on the
// CPU and copying the result is cheaper whenever the picture is nothing but the video, unscaled.
bool TOpenGLVideoControl::PlainFrameFits(QSize client) const {
    if (!FCopyEnabled || !CopiesPlainFrames() || FEffectType != TEffectType::etNone) return false;
    if (FRotationI != 0 || FAlpha < 255 || FQuality == TVideoQuality::vqHigh || FQuality == TVideoQuality::vqUltra)
        return false;
    if ((FHasMiddleLayer && FTexMiddle && FMiddleVisible) || (FHasOverlay && FTexOverlay && FOverlayVisible) ||
        (FHasAniOverlay && FTexAniOverlay && FAniOverlayVisible))
        return false;
    return FTexY && FLastWidth > 0 && FLastWidth == client.width() && FLastHeight == client.height();
}

void TOpenGLVideoControl::LoadCopyFrame(PAVFrame Frame) {
    // Full-range frames are drawn with the limited-range matrix by the shader: they stay on it.
    const bool limited = Frame->format == AV_PIX_FMT_YUV420P || Frame->format == AV_PIX_FMT_YUV422P;
    if (!limited || !PlainFrameFits(ClientSizePx()) || !FBlitPath.Load(gl_, Frame)) FBlitPath.Drop();
}

bool TOpenGLVideoControl::DrawCopiedFrame(QSize client) {
    if (!FBlitPath.Holds() || !PlainFrameFits(client)) return false;
    FBlitPath.Blit(gl_, HRC->defaultFramebufferObject());
    ++FCopiedFrames;
    return true;
}

}  // namespace zindo
