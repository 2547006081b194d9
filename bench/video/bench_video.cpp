// Video output figures, each as a ratio against a baseline measured in the same run:
//   rotate90.1080p.vs_memcpy   RotateCopy90 of a 1920 x 1080 frame / memcpy of the same bytes
//   blend.1080p.vs_memcpy      BlendImage32 of a 1920 x 1080 frame (every alpha value) / memcpy
//   gl.frame.1080p.vs_upload   panel upload + render of a 1080p 4:2:0 frame / plain upload of
//                              the same planes into three textures
//   gl.window_frame.1080p.vs_panel_draw  the panel's frame presented on its native window
//                              (upload, compose, swap) / the same upload and composition into
//                              the back buffer without presenting: what reaching the screen
//                              costs on top of the panel's own drawing
//   gl.widget_frame.1080p.vs_panel_frame  the same frame drawn by an FBO-backed QOpenGLWidget
//                              (the rejected design) / the panel's frame: above 1 the panel's
//                              own window is that much cheaper (for reading, no target)
// The three ratios the targets name are timed interleaved with their baseline (fastest round of
// each); the plain figures in ms come from the Google Benchmark runs.
// Prints "BENCH <name> <value> <unit>" lines.
#include "common/clock.h"
#include "video/driver2_panel.h"
#include "video/opengl_panel.h"
#include "video/picture_routines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// kFrameBytes is 1920 * 1080 * 4 = 8,294,400 bytes, one 32-bit pixel each.
constexpr int kW = 1920, kH = 1080;
constexpr size_t kFrameBytes = size_t{kW} * kH * 4;

// Built once on first use and shared by the Google Benchmark runs and main's interleaved ratios.
// The top byte is i * 7 mod 256; since 7 is odd, every 256 consecutive pixels hold all 256 alpha
// values.
std::vector<uint32_t>& Src() {
    static std::vector<uint32_t> v = [] {
        std::vector<uint32_t> p(size_t{kW} * kH);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = (static_cast<uint32_t>(i * 7 % 256) << 24) | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
        return p;
    }();
    return v;
}

// DoNotOptimize and ClobberMemory keep the compiler from dropping a copy whose result is never
// read.
void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> dst(Src().size());
    for (auto _ : state) {
        std::memcpy(dst.data(), Src().data(), kFrameBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

void BM_Rotate90(benchmark::State& state) {
    std::vector<uint32_t> dst(Src().size());
    for (auto _ : state) {
        zindo::video::RotateCopy90(Src().data(), dst.data(), kW, kH);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

void BM_Blend(benchmark::State& state) {
    // Pre-filled with one opaque colour so the first blend reads defined pixels.
    std::vector<uint32_t> dst(Src().size(), 0xFF204060u);
    for (auto _ : state) {
        zindo::video::BlendImage32(reinterpret_cast<const uint8_t*>(Src().data()), kW, kH,
                            reinterpret_cast<uint8_t*>(dst.data()), kW, kH, 0, 0, kW, kH);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// ---- OpenGL ------------------------------------------------------------------------------------

struct FrameFree {
    // av_frame_free takes the address of the pointer, so the deleter passes that of its own copy.
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Chroma planes are half height for 4:2:0. Rows are filled up to linesize, which may be padded
// past the width by the 64-byte alignment, so the padding is written too; values wrap at 256.
std::unique_ptr<AVFrame, FrameFree> MakeYuvFrame() {
    std::unique_ptr<AVFrame, FrameFree> f(av_frame_alloc());
    f->width = kW;
    f->height = kH;
    f->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(f.get(), 64);
    for (int p = 0; p < 3; ++p) {
        const int h = p == 0 ? kH : kH / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < f->linesize[p]; ++x) f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>(x + y * 3 + p * 50);
    }
    return f;
}

// Set by main only after the panel initialised; the GL benchmarks read them since a benchmark
// function receives only its State.
zindo::video::TOpenGLVideoControl* g_panel = nullptr;
AVFrame* g_frame = nullptr;

// Resolves 3.3 core entry points for the current context, so callers must make the panel's or the
// widget's context current first.
QOpenGLFunctions_3_3_Core* CurrentGl() {
    return QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(QOpenGLContext::currentContext());
}

// Baseline: the three planes replaced in three textures of the panel's context, then finished.
void BM_GlPlainUpload(benchmark::State& state) {
    g_panel->GrabFrameImage();  // makes the panel's context current
    QOpenGLFunctions_3_3_Core* gl = CurrentGl();
    // Textures are created and sized once with no data, so the loop times only the sub-image
    // replacement.
    GLuint tex[3];
    gl->glGenTextures(3, tex);
    const int pw[3] = {kW, kW / 2, kW / 2}, ph[3] = {kH, kH / 2, kH / 2};
    // Alignment 1 and a row length of linesize let the R8 planes be read straight from the frame's
    // padded rows; at one byte per texel the two lengths agree.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int p = 0; p < 3; ++p) {
        gl->glBindTexture(GL_TEXTURE_2D, tex[p]);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, pw[p], ph[p], 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    }
    for (auto _ : state) {
        for (int p = 0; p < 3; ++p) {
            gl->glBindTexture(GL_TEXTURE_2D, tex[p]);
            gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, g_frame->linesize[p]);
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pw[p], ph[p], GL_RED, GL_UNSIGNED_BYTE, g_frame->data[p]);
        }
        // glFinish waits for the GPU, so each iteration covers the transfer and not just queued
        // commands.
        gl->glFinish();
    }
    // Restores the default unpack state so later uploads by the panel start from it.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glDeleteTextures(3, tex);
}

// Subject of gl.frame; the two after it time its calls apart and appear only in the console table.
void BM_GlPanelFrame(benchmark::State& state) {
    for (auto _ : state) {
        g_panel->UpdateFrame(g_frame);
        g_panel->Render();
        CurrentGl()->glFinish();
    }
}

void BM_GlPanelUpdateOnly(benchmark::State& state) {
    for (auto _ : state) {
        g_panel->UpdateFrame(g_frame);
        CurrentGl()->glFinish();
    }
}

void BM_GlPanelRenderOnly(benchmark::State& state) {
    for (auto _ : state) {
        g_panel->Render();
        CurrentGl()->glFinish();
    }
}

// The rejected design: the picture drawn into a QOpenGLWidget, which renders into an FBO that Qt
// then composes into the window.
class WidgetPanel : public QOpenGLWidget {
public:
    // The vertex shader maps corners to texture coordinates with y flipped: p = (-1, -1) gives t =
    // (0, 1).
    void initializeGL() override {
        gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context());
        gl->initializeOpenGLFunctions();
        gl->glGenTextures(3, tex);
        const char* vs = "#version 330 core\nlayout(location=0) in vec2 p; out vec2 t;"
                         "void main(){ t = p * vec2(0.5, -0.5) + 0.5; gl_Position = vec4(p, 0, 1); }";
        const char* fs = "#version 330 core\nin vec2 t; out vec4 c; uniform sampler2D y, u, v;"
                         "void main(){ float Y = (texture(y,t).r - 0.0625) * 1.164; float U = texture(u,t).r - 0.5;"
                         " float V = texture(v,t).r - 0.5; c = vec4(Y + 1.596*V, Y - 0.391*U - 0.813*V, Y + 2.018*U, 1); }";
        program = gl->glCreateProgram();
        for (auto [type, src] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, {GLenum(GL_FRAGMENT_SHADER), fs}}) {
            GLuint s = gl->glCreateShader(type);
            gl->glShaderSource(s, 1, &src, nullptr);
            gl->glCompileShader(s);
            gl->glAttachShader(program, s);
        }
        gl->glLinkProgram(program);
        gl->glUseProgram(program);
        // u reads unit 1 and v unit 2, matching GL_TEXTURE0 + p below; y keeps the default unit 0.
        gl->glUniform1i(gl->glGetUniformLocation(program, "u"), 1);
        gl->glUniform1i(gl->glGetUniformLocation(program, "v"), 2);
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        gl->glGenVertexArrays(1, &vao);
        gl->glBindVertexArray(vao);
        gl->glGenBuffers(1, &vbo);
        gl->glBindBuffer(GL_ARRAY_BUFFER, vbo);
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        // Stride 8 is two floats per vertex; four corners as a triangle strip cover the viewport.
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        gl->glEnableVertexAttribArray(0);
        const int pw[3] = {kW, kW / 2, kW / 2}, ph[3] = {kH, kH / 2, kH / 2};
        for (int p = 0; p < 3; ++p) {
            gl->glActiveTexture(GL_TEXTURE0 + p);
            gl->glBindTexture(GL_TEXTURE_2D, tex[p]);
            // With the default mipmap filter a texture holding only level 0 would be incomplete,
            // so a linear filter is set.
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, pw[p], ph[p], 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    // Uploads all three planes before drawing, so the widget frame carries the same upload work as
    // the panel frame; paints shows the benchmark that a paint ran.
    void paintGL() override {
        ++paints;
        const int pw[3] = {kW, kW / 2, kW / 2}, ph[3] = {kH, kH / 2, kH / 2};
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int p = 0; p < 3; ++p) {
            gl->glActiveTexture(GL_TEXTURE0 + p);
            gl->glBindTexture(GL_TEXTURE_2D, tex[p]);
            gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, g_frame->linesize[p]);
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pw[p], ph[p], GL_RED, GL_UNSIGNED_BYTE, g_frame->data[p]);
        }
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl->glUseProgram(program);
        gl->glBindVertexArray(vao);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    int paints = 0;
    QOpenGLFunctions_3_3_Core* gl = nullptr;
    GLuint tex[3] = {}, program = 0, vao = 0, vbo = 0;
};

// Pumps events in slices of up to 50 ms until done() holds or 10 s pass, then tests once more, so
// a condition met at the last moment still counts.
template <typename Fn>
bool WaitFor(Fn done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// Each iteration: a repaint request, paintGL into the FBO, Qt's composition into the window.
void BM_GlWidgetFrame(benchmark::State& state) {
    // The panel is hidden while the widget takes the same 1920 x 1080 area, and is shown again at
    // the end.
    g_panel->hide();
    WidgetPanel widget;
    widget.setGeometry(0, 0, kW, kH);
    widget.show();
    // Waiting for the first paint keeps context creation and initializeGL out of the timing.
    if (!WaitFor([&] { return widget.isValid() && widget.paints > 0; })) {
        state.SkipWithError("QOpenGLWidget did not start");
        return;
    }
    for (auto _ : state) {
        const int before = widget.paints;
        widget.update();
        // update() only schedules a paint; waiting for the counter to move ties each iteration to
        // one real paint.
        if (!WaitFor([&] { return widget.paints != before; })) {
            state.SkipWithError("QOpenGLWidget stopped painting");
            return;
        }
        QCoreApplication::processEvents();  // the composition pass follows the paint
        // glFinish in the widget's own context waits for its GPU work before the next iteration.
        widget.makeCurrent();
        CurrentGl()->glFinish();
        widget.doneCurrent();
    }
    widget.hide();
    g_panel->show();
}

// Interleaved baseline and subject, timed in alternation so that load from other processes hits
// both alike; the fastest round of each is compared.
template <typename Base, typename Subject>
double InterleavedRatio(int rounds, Base base, Subject subject) {
    // 1e300 lets the first round set both minima. Best copy 2.0 ms and best rotate 5.0 ms give
    // 2.5.
    double bestBase = 1e300, bestSubject = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        base();
        bestBase = std::min(bestBase, static_cast<double>(t.nsecsElapsed()));
        t.restart();
        subject();
        bestSubject = std::min(bestSubject, static_cast<double>(t.nsecsElapsed()));
    }
    return bestSubject / bestBase;
}

// Collects the real time per iteration of each run by name.
class Collector : public benchmark::ConsoleReporter {
public:
    // A plain table: no terminal colour codes in front of the BENCH lines that follow it.
    Collector() : ConsoleReporter(OO_Tabular) {}
    // Keys are full run names with suffixes such as /min_time:0.500/real_time, which main looks up
    // verbatim; failed or skipped runs are left out. Times are per iteration in the run's unit,
    // nanoseconds by default, hence main divides by 1e6.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication: with an X display it picks xcb, the only platform on which the
    // panel is built below.
    if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Runs after QApplication, which reads its own arguments first; Initialize then reads the
    // benchmark flags.
    benchmark::Initialize(&argc, argv);

    // MinTime(0.5) puts min_time:0.500 into the run name main looks up later; the GL runs give
    // min_time:1.000 the same way.
    benchmark::RegisterBenchmark("memcpy.1080p", BM_Memcpy)->UseRealTime()->MinTime(0.5);
    benchmark::RegisterBenchmark("rotate90.1080p", BM_Rotate90)->UseRealTime()->MinTime(0.5);
    benchmark::RegisterBenchmark("blend.1080p", BM_Blend)->UseRealTime()->MinTime(0.5);

    auto frame = MakeYuvFrame();
    // main owns the frame for the whole run; g_frame only borrows it.
    g_frame = frame.get();
    std::unique_ptr<zindo::video::TOpenGLVideoControl> panel;
    // Effects are measured at a fixed moment: 3 s in, when every particle effect is in full swing.
    zindo::common::ManualClock effectClock;
    bool gl = false;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        panel = std::make_unique<zindo::video::TOpenGLVideoControl>(nullptr, &effectClock);
        panel->SetLogSink([](const QString&) {});
        panel->setGeometry(0, 0, kW, kH);
        panel->show();
        // True only when the panel initialised within WaitFor's 10 s; otherwise no GL benchmark is
        // registered and every GL figure below is skipped.
        gl = WaitFor([&] { return panel->Initialized(); });
        if (gl) {
            g_panel = panel.get();
            benchmark::RegisterBenchmark("gl.upload.1080p", BM_GlPlainUpload)->UseRealTime()->MinTime(1.0);
            benchmark::RegisterBenchmark("gl.frame.1080p", BM_GlPanelFrame)->UseRealTime()->MinTime(1.0);
            benchmark::RegisterBenchmark("gl.update_only.1080p", BM_GlPanelUpdateOnly)->UseRealTime()->MinTime(1.0);
            benchmark::RegisterBenchmark("gl.render_only.1080p", BM_GlPanelRenderOnly)->UseRealTime()->MinTime(1.0);
            benchmark::RegisterBenchmark("gl.widget_frame.1080p", BM_GlWidgetFrame)->UseRealTime()->MinTime(1.0);
        }
    }
    if (!gl) std::fprintf(stderr, "bench_video: no X server with OpenGL 3.3; OpenGL figures skipped\n");

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // Figures: interleaved ratios (the console table above is for reading only).
    std::vector<uint32_t> dst(Src().size(), 0xFF204060u);
    auto copy = [&] {
        std::memcpy(dst.data(), Src().data(), kFrameBytes);
        benchmark::DoNotOptimize(dst.data());
    };
    auto rotate = [&] {
        zindo::video::RotateCopy90(Src().data(), dst.data(), kW, kH);
        benchmark::DoNotOptimize(dst.data());
    };
    auto blend = [&] {
        zindo::video::BlendImage32(reinterpret_cast<const uint8_t*>(Src().data()), kW, kH,
                            reinterpret_cast<uint8_t*>(dst.data()), kW, kH, 0, 0, kW, kH);
        benchmark::DoNotOptimize(dst.data());
    };
    // 60 alternating rounds; 2.50 would mean 2.5 times the copy's time.
    std::printf("BENCH rotate90.1080p.vs_memcpy %.2f ratio\n", InterleavedRatio(60, copy, rotate));
    std::printf("BENCH blend.1080p.vs_memcpy %.2f ratio\n", InterleavedRatio(60, copy, blend));
    auto& ns = collector.ns;
    if (ns.count("memcpy.1080p/min_time:0.500/real_time"))
        std::printf("BENCH memcpy.1080p %.3f ms\n", ns["memcpy.1080p/min_time:0.500/real_time"] / 1e6);
    if (gl) {
        QOpenGLFunctions_3_3_Core* glf = nullptr;
        GLuint tex[3];
        const int pw[3] = {kW, kW / 2, kW / 2}, ph[3] = {kH, kH / 2, kH / 2};
        // BM_GlWidgetFrame hid and re-showed the panel, so this waits until it is visible and
        // exposed again.
        WaitFor([&] { return panel->isVisible() && panel->Surface()->isExposed(); });
        g_panel->GrabFrameImage();  // the panel's context current
        glf = CurrentGl();
        glf->glGenTextures(3, tex);
        for (int p = 0; p < 3; ++p) {
            glf->glBindTexture(GL_TEXTURE_2D, tex[p]);
            glf->glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, pw[p], ph[p], 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        }
        // Restores the unpack state within each call because the panel's frame runs between calls.
        auto upload = [&] {
            glf = CurrentGl();
            glf->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            for (int p = 0; p < 3; ++p) {
                glf->glBindTexture(GL_TEXTURE_2D, tex[p]);
                glf->glPixelStorei(GL_UNPACK_ROW_LENGTH, g_frame->linesize[p]);
                glf->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pw[p], ph[p], GL_RED, GL_UNSIGNED_BYTE, g_frame->data[p]);
            }
            glf->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glf->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glf->glFinish();
        };
        auto frame = [&] {
            g_panel->UpdateFrame(g_frame);
            g_panel->Render();
            CurrentGl()->glFinish();
        };
        std::printf("BENCH gl.frame.1080p.vs_upload %.1f ratio\n", InterleavedRatio(15, upload, frame));
        auto drawOnly = [&] {
            g_panel->UpdateFrame(g_frame);
            g_panel->ComposeWithoutPresenting();
            CurrentGl()->glFinish();
        };
        // frame is the subject here: presenting on the window over composing without presenting.
        std::printf("BENCH gl.window_frame.1080p.vs_panel_draw %.2f ratio\n", InterleavedRatio(15, drawOnly, frame));
        glf->glDeleteTextures(3, tex);
        if (ns.count("gl.upload.1080p/min_time:1.000/real_time"))
            std::printf("BENCH gl.upload.1080p %.3f ms\n", ns["gl.upload.1080p/min_time:1.000/real_time"] / 1e6);
        if (ns.count("gl.frame.1080p/min_time:1.000/real_time"))
            std::printf("BENCH gl.frame.1080p %.2f ms\n", ns["gl.frame.1080p/min_time:1.000/real_time"] / 1e6);
        // Needs both runs; a widget run skipped with an error leaves no entry, so no line.
        if (ns.count("gl.widget_frame.1080p/min_time:1.000/real_time") && ns.count("gl.frame.1080p/min_time:1.000/real_time"))
            std::printf("BENCH gl.widget_frame.1080p.vs_panel_frame %.2f ratio\n",
                        ns["gl.widget_frame.1080p/min_time:1.000/real_time"] / ns["gl.frame.1080p/min_time:1.000/real_time"]);

        // Each effect's frame against the plain frame, interleaved in the same run.
        static const char* const kEffectNames[12] = {"none", "smoke", "explosion", "heat_haze", "film_grain", "fire",
                                                     "fireworks", "shake", "lightning", "fireworks2", "dmd", "dmd_old"};
        for (int type = 1; type <= 11; ++type) {
            const auto effect = static_cast<zindo::video::TEffectType>(type);
            // The effect starts before the clock moves 3000 ms; the clock is never rewound, so it
            // keeps growing from one effect to the next.
            g_panel->StartEffectType(effect, 1.0f, 0);
            effectClock.advance(3000);
            // Both sides set the effect type before each frame, so they share one started effect
            // and differ only in whether it is drawn.
            auto plain = [&] {
                g_panel->SetEffectType(zindo::video::TEffectType::etNone);
                frame();
            };
            auto withEffect = [&] {
                g_panel->SetEffectType(effect);
                frame();
            };
            std::printf("BENCH effect.%s.1080p.vs_plain %.2f ratio\n", kEffectNames[type], InterleavedRatio(5, plain, withEffect));
            std::fflush(stdout);
        }
        // Effects off, so frame draws a plain picture in the driver comparison.
        g_panel->DisableEffects();

        // The driver-2 panel's plain frame against the driver-1 panel's.
        zindo::video::TDX11VideoControl panel2;
        panel2.SetLogSink([](const QString&) {});
        panel2.setGeometry(0, 0, kW, kH);
        panel2.show();
        // Compared only if the driver-2 panel is ready and exposed within 10 s; its frame over
        // driver 1's, so above 1 means driver 2 is slower.
        if (WaitFor([&] { return panel2.Initialized() && panel2.Surface()->isExposed(); })) {
            auto frame2 = [&] {
                panel2.UpdateFrame(g_frame);
                panel2.Render();
                CurrentGl()->glFinish();
            };
            std::printf("BENCH panel.driver2.vs_driver1 %.2f ratio\n", InterleavedRatio(15, frame, frame2));
        }
    }
    std::fflush(stdout);
    panel.reset();
    return 0;
}
