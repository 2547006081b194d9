// The copy path of the OpenGL panel: a plain video frame converted to RGBA on the CPU (BT.601
// limited range, the video shader's matrix), kept in one texture and blitted to the window.
// Called on the GUI thread with the panel's context current; owns the converter, the texture and
// its read frame buffer.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
struct AVFrame;
struct SwsContext;
}

class QOpenGLFunctions_3_3_Core;

namespace zindo {

class TOpenGLBlitPath {
public:
    TOpenGLBlitPath() = default;
    TOpenGLBlitPath(const TOpenGLBlitPath&) = delete;
    TOpenGLBlitPath& operator=(const TOpenGLBlitPath&) = delete;
    ~TOpenGLBlitPath();

    // Converts a planar 4:2:0 or 4:2:2 frame and replaces the texture with it. False (and nothing
    // held) when the frame cannot be converted.
    bool Load(QOpenGLFunctions_3_3_Core* gl, const AVFrame* frame);
    // Copies the held picture texel for pixel into the frame buffer, top row first.
    void Blit(QOpenGLFunctions_3_3_Core* gl, unsigned drawFramebuffer) const;
    // Forgets the held picture (a new frame went to the shader path only).
    void Drop() { held_ = false; }
    bool Holds() const { return held_; }
    // Frees the GL objects (context current) and the converter.
    void Release(QOpenGLFunctions_3_3_Core* gl);

private:
    SwsContext* sws_ = nullptr;
    std::vector<uint8_t> rgba_;
    unsigned texture_ = 0, readFramebuffer_ = 0;
    int width_px_ = 0, height_px_ = 0, format_ = -1;
    bool held_ = false;
};

}  // namespace zindo
