// The copy path of the OpenGL panel: a plain video frame converted on the CPU to the bytes the
// video shader would give, kept in one texture and blitted to the window. Called on the GUI
// thread with the panel's context current; owns the converted picture, the texture and its read
// frame buffer.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
struct AVFrame;
}

class QOpenGLFunctions_3_3_Core;

namespace zindo {

// Auto: where the renderer is a software rasteriser, on which converting on the CPU costs a
// fraction of shading every pixel; on a GPU the shader is cheaper.
enum class TPlainFrameCopy { Auto, Always, Never };

class TOpenGLBlitPath {
public:
    TOpenGLBlitPath() = default;
    TOpenGLBlitPath(const TOpenGLBlitPath&) = delete;
    TOpenGLBlitPath& operator=(const TOpenGLBlitPath&) = delete;

    // Whether frames take the copy path in this mode on the current context's renderer.
    bool Enabled(QOpenGLFunctions_3_3_Core* gl, TPlainFrameCopy mode);
    // Converts a planar 4:2:0 or 4:2:2 frame of even width (and height, for 4:2:0) and replaces
    // the texture with it. False (and nothing held) for any other frame.
    bool Load(QOpenGLFunctions_3_3_Core* gl, const AVFrame* frame);
    // Copies the held picture texel for pixel into the frame buffer, top row first.
    void Blit(QOpenGLFunctions_3_3_Core* gl, unsigned drawFramebuffer) const;
    // Forgets the held picture (a new frame went to the shader path only).
    void Drop() { held_ = false; }
    bool Holds() const { return held_; }
    // Frees the GL objects (context current) and the picture.
    void Release(QOpenGLFunctions_3_3_Core* gl);

private:
    std::vector<uint8_t> pixels_;  // the converted picture, bottom row first
    unsigned texture_ = 0, readFramebuffer_ = 0;
    int width_px_ = 0, height_px_ = 0;
    int software_ = -1;  // the renderer is a software rasteriser: 1, not: 0, not asked yet: -1
    bool held_ = false;
};

}  // namespace zindo
