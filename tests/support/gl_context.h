// Whether the display can make an OpenGL 3.3 core context (Xvfb with Mesa can): the GPU panel
// tests skip themselves without one. Test thread only, once the Qt application exists; the
// answer is worked out once per test program.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace zindo::testing {

inline bool CanMakeGl33Context() {
    static const bool ok = [] {
        QSurfaceFormat fmt;
        fmt.setVersion(3, 3);
        fmt.setProfile(QSurfaceFormat::CoreProfile);
        QOpenGLContext ctx;
        ctx.setFormat(fmt);
        if (!ctx.create() || ctx.format().version() < qMakePair(3, 3)) return false;
        QOffscreenSurface surface;
        surface.setFormat(ctx.format());
        surface.create();
        return ctx.makeCurrent(&surface);
    }();
    return ok;
}

}  // namespace zindo::testing
