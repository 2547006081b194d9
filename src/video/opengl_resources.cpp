// The OpenGL panel's GL resources: the context and its entry points, the shader sources, the
// video, overlay and effect programs and the quad buffers. Part of TOpenGLVideoControl (its other file
// draws); user-interface thread only, with the panel's context current.
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "video/opengl_panel.h"

namespace zindo::video {

namespace {

// The vertex position passes through as clip space with no transform. The quads span the whole
// surface, so rotation is done by the texture coordinates alone.
const char* const kQuadVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aTexCoord;
out vec2 vTexCoord;
void main() {
    gl_Position = vec4(aPos, 1.0);
    vTexCoord = aTexCoord;
}
)";

// Limited-range BT.601 and the four-neighbour sharpen. The program is built twice: with the
// sharpen compiled out (vqLow, vqMedium) and in (vqHigh, vqUltra). Software rasterisers run the
// body of a uniform branch whether taken or not, which would make every unsharpened frame pay
// for five conversions per pixel.
const char* const kVideoFragmentHeader = "#version 330 core\n";
// Luma is expanded from its limited range and both chroma values are centred on 0.5 before the
// matrix. The sharpen is an unsharp mask over the four neighbours one texel away, so uTexSize must
// be the plane size in texels. uSharpen of 0 or less leaves the colour as converted.
const char* const kVideoFragmentBody = R"(
in vec2 vTexCoord;
out vec4 FragColor;
uniform sampler2D texY;
uniform sampler2D texUV;
uniform float uAlpha;
uniform float uSharpen;
uniform vec2 uTexSize;
vec3 yuvToRgb(vec2 uv) {
    float y = (texture(texY, uv).r - 0.0625) * 1.164;
    vec2 chroma = texture(texUV, uv).rg - 0.5;
    float u = chroma.x;
    float v = chroma.y;
    return vec3(y + 1.596 * v, y - 0.391 * u - 0.813 * v, y + 2.018 * u);
}
void main() {
    vec3 color = yuvToRgb(vTexCoord);
#if ZND_SHARPEN
    if (uSharpen > 0.0) {
        vec2 stepUv = 1.0 / uTexSize;
        vec3 blur = (yuvToRgb(vTexCoord + vec2(0.0, -stepUv.y)) + yuvToRgb(vTexCoord + vec2(0.0, stepUv.y)) +
                     yuvToRgb(vTexCoord + vec2(-stepUv.x, 0.0)) + yuvToRgb(vTexCoord + vec2(stepUv.x, 0.0))) * 0.25;
        color = color + (color - blur) * uSharpen;
    }
#endif
    FragColor = vec4(clamp(color, 0.0, 1.0), uAlpha);
}
)";

std::string VideoFragmentSource(bool sharpen) {
    // The define goes after the version line, because GLSL requires #version to come before
    // everything else.
    return std::string(kVideoFragmentHeader) + (sharpen ? "#define ZND_SHARPEN 1\n" : "#define ZND_SHARPEN 0\n") +
           kVideoFragmentBody;
}

// The texture's colour is kept and only its alpha is scaled, so the layer fades as a whole with
// uAlpha.
const char* const kOverlayFragmentShader = R"(#version 330 core
in vec2 vTexCoord;
out vec4 FragColor;
uniform sampler2D texOverlay;
uniform float uAlpha;
void main() {
    vec4 texel = texture(texOverlay, vTexCoord);
    FragColor = vec4(texel.rgb, texel.a * uAlpha);
}
)";

// Texture coordinates of the video quad's vertices (1,1), (1,-1), (-1,-1), (-1,1) per rotation.
void VideoQuadVertices(int rotation, float out[20]) {
    // Positions run top-right, bottom-right, bottom-left, top-left. In the unrotated table, v = 0
    // sits at the top of the screen, so the texture's first row is drawn at the top.
    static const float kPos[4][3] = {{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}};
    static const float kUv0[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    static const float kUv90[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const float kUv180[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    static const float kUv270[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    // Any rotation other than 90, 180 or 270 draws unrotated.
    const float(*uv)[2] = rotation == 90 ? kUv90 : rotation == 180 ? kUv180 : rotation == 270 ? kUv270 : kUv0;
    for (int i = 0; i < 4; ++i) {
        out[i * 5 + 0] = kPos[i][0];
        out[i * 5 + 1] = kPos[i][1];
        out[i * 5 + 2] = kPos[i][2];
        out[i * 5 + 3] = uv[i][0];
        out[i * 5 + 4] = uv[i][1];
    }
}

// The snapshot is copied from the bottom-up frame buffer, so its quad is upside down.
// Every quad is four (x, y, z, u, v) vertices, 80 bytes, drawn as two triangles.
const float kSnapshotQuad[20] = {-1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0, -1, -1, 0, 0, 0};
// The two triangles share the diagonal from vertex 1 to vertex 3, so the four corners suffice.
const unsigned kQuadIndices[6] = {0, 1, 3, 1, 2, 3};

}  // namespace

void TOpenGLVideoControl::CreateContext() {
    HRC = std::make_unique<QOpenGLContext>();
    // The context takes the surface's own format first, so that it can be made current on that
    // window.
    QSurfaceFormat format = FDC->format();
    HRC->setFormat(format);
    bool created = HRC->create();
    if (!created) {
        format.setProfile(QSurfaceFormat::NoProfile);
        HRC->setFormat(format);
        // The second attempt asks for no particular profile. The version check in LoadFunctions
        // decides whether that context is usable.
        created = HRC->create();
    }
    if (!created) {
        // After both attempts fail, HRC is null again, so nothing is left half made.
        HRC.reset();
        throw std::runtime_error("Failed to create OpenGL 3.3 context. Update your graphics drivers.");
    }
}

void TOpenGLVideoControl::LoadFunctions() {
    // The context has to be current before glGetString, because the version string belongs to the
    // current context.
    if (!HRC->makeCurrent(FDC)) throw std::runtime_error("FF:  wglMakeCurrent failed");
    const auto* raw = HRC->functions()->glGetString(GL_VERSION);
    const QString versionString = raw ? QString::fromLatin1(reinterpret_cast<const char*>(raw)) : QString();
    // The version is logged before it is checked, so a rejection leaves the reported version in
    // the log.
    LogMessage(QStringLiteral("FF:  OpenGL Version: ") + versionString);
    // The pairs compare in order: (3, 2) is below (3, 3), but (4, 0) is not.
    if (ContextVersion() < qMakePair(3, 3))
        throw std::runtime_error(
            QStringLiteral("FF:  OpenGL 3.3 required for shaders. Current: %1").arg(versionString).toStdString());
    gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(HRC.get());
    if (!gl_ || !gl_->initializeOpenGLFunctions()) throw std::runtime_error("dglOpenGL.InitOpenGL failed!");
}

unsigned TOpenGLVideoControl::CompileShader(unsigned type, const char* source) {
    const GLuint shader = gl_->glCreateShader(type);
    // A failure to create the shader returns 0 without throwing. Only a compile failure raises.
    if (shader == 0) return 0;
    gl_->glShaderSource(shader, 1, &source, nullptr);
    gl_->glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl_->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        GLsizei length = 0;
        gl_->glGetShaderInfoLog(shader, sizeof(log), &length, log);
        // The length is clamped to the buffer, so an oversized or negative length cannot read past
        // the 1024 bytes. Longer logs arrive cut short.
        const QString text = QString::fromLatin1(log, std::clamp<GLsizei>(length, 0, sizeof(log)));
        LogMessage(text);
        // The shader is deleted before the throw, so a failed compile keeps no shader object.
        gl_->glDeleteShader(shader);
        throw std::runtime_error("Shader compile failed: " + text.toStdString());
    }
    return shader;
}

unsigned TOpenGLVideoControl::LinkProgram(const char* vertexSource, const char* fragmentSource, unsigned& vs,
                                          unsigned& fs) {
    vs = CompileShader(GL_VERTEX_SHADER, vertexSource);
    fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    const GLuint program = gl_->glCreateProgram();
    gl_->glAttachShader(program, vs);
    gl_->glAttachShader(program, fs);
    gl_->glLinkProgram(program);
    // Attached shaders are only marked for deletion and live on inside the program until it is
    // deleted. The handles written to vs and fs then name shaders that are no longer to be reused.
    gl_->glDeleteShader(vs);
    gl_->glDeleteShader(fs);
    return program;
}

void TOpenGLVideoControl::CreatePrograms() {
    // Video programs: plain and sharpening.
    unsigned sharpenVs = 0, sharpenFs = 0;
    const std::string plainSource = VideoFragmentSource(false), sharpenSource = VideoFragmentSource(true);
    FProgram = LinkProgram(kQuadVertexShader, plainSource.c_str(), FVertexShader, FFragmentShader);
    FSharpenProgram = LinkProgram(kQuadVertexShader, sharpenSource.c_str(), sharpenVs, sharpenFs);
    // Both programs get the same setup. Luma reads texture unit 0 and chroma unit 1, alpha starts
    // from FAlpha, and sharpening starts off. Each program must be in use while its uniforms are
    // set.
    for (const unsigned program : {FProgram, FSharpenProgram}) {
        gl_->glUseProgram(program);
        gl_->glUniform1i(gl_->glGetUniformLocation(program, "texY"), 0);
        gl_->glUniform1i(gl_->glGetUniformLocation(program, "texUV"), 1);
        gl_->glUniform1f(gl_->glGetUniformLocation(program, "uAlpha"), FAlpha / 255.0f);
        gl_->glUniform1f(gl_->glGetUniformLocation(program, "uSharpen"), 0.0f);
        gl_->glUniform2f(gl_->glGetUniformLocation(program, "uTexSize"), 1920.0f, 1080.0f);
    }
    // The locations are cached for the per-frame updates. In the plain program, the sharpen
    // uniforms are unused and can be -1, and GL ignores a set on location -1.
    FAlphaLoc = gl_->glGetUniformLocation(FProgram, "uAlpha");
    FSharpenLoc = gl_->glGetUniformLocation(FProgram, "uSharpen");
    FTexSizeLoc = gl_->glGetUniformLocation(FProgram, "uTexSize");
    FSharpenAlphaLoc = gl_->glGetUniformLocation(FSharpenProgram, "uAlpha");
    FSharpenSharpenLoc = gl_->glGetUniformLocation(FSharpenProgram, "uSharpen");
    FSharpenTexSizeLoc = gl_->glGetUniformLocation(FSharpenProgram, "uTexSize");

    // Overlay program.
    FOverlayProgram =
        LinkProgram(kQuadVertexShader, kOverlayFragmentShader, FOverlayVertexShader, FOverlayFragmentShader);
    // The overlay sampler reads unit 0. DrawLayer can therefore bind each layer's texture there.
    gl_->glUseProgram(FOverlayProgram);
    gl_->glUniform1i(gl_->glGetUniformLocation(FOverlayProgram, "texOverlay"), 0);
    FOverlayAlphaLoc = gl_->glGetUniformLocation(FOverlayProgram, "uAlpha");
    // The setup ends with no program in use, so nothing later draws with a program by accident.
    gl_->glUseProgram(0);
}

unsigned TOpenGLVideoControl::EffectProgramFor(int type) {
    // Numbers outside 1..11 share slot 0. Each slot is built from source at its first request and
    // reused after that.
    unsigned& program = FEffectPrograms[type >= 1 && type <= 11 ? type : 0];
    if (!program) {
        const std::string source = EffectFragmentSource(Look(), type);
        unsigned vs = 0, fs = 0;
        program = LinkProgram(kQuadVertexShader, source.c_str(), vs, fs);
        gl_->glUseProgram(program);
        // Only the scene sampler is fixed here, on unit 0. All other effect uniforms are set per
        // draw.
        gl_->glUniform1i(gl_->glGetUniformLocation(program, "sceneTex"), 0);
    }
    return program;
}

void TOpenGLVideoControl::CreateQuad(unsigned& vao, unsigned& vbo, unsigned& ebo, const float* vertices,
                                     unsigned usage) {
    // The vertex array is bound before the buffers, so the element buffer binding and both
    // attribute layouts are recorded in it.
    gl_->glGenVertexArrays(1, &vao);
    gl_->glGenBuffers(1, &vbo);
    gl_->glGenBuffers(1, &ebo);
    gl_->glBindVertexArray(vao);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex storage is always 80 bytes. A null vertices pointer allocates it without
    // contents.
    gl_->glBufferData(GL_ARRAY_BUFFER, sizeof(kSnapshotQuad), vertices, usage);
    gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);
    // The stride is 20 bytes. Position is three floats at offset 0 and the texture coordinate two
    // floats at offset 12, matching locations 0 and 1 of the quad vertex shader.
    gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl_->glEnableVertexAttribArray(0);
    gl_->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    gl_->glEnableVertexAttribArray(1);
}

void TOpenGLVideoControl::CreateQuads() {
    // The video quad's 80-byte vertex buffer is rewritten on rotation.
    CreateQuad(FVAO, FVBO, FEBO, nullptr, GL_DYNAMIC_DRAW);
    WriteVideoQuad();
    CreateQuad(FSnapshotVAO, FSnapshotVBO, FSnapshotEBO, kSnapshotQuad, GL_STATIC_DRAW);
    // The vertex array is unbound first, so later element-buffer binds cannot change the snapshot
    // quad's recorded state.
    gl_->glBindVertexArray(0);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TOpenGLVideoControl::WriteVideoQuad() {
    float vertices[20];
    // The coordinates are rebuilt from the current FRotationI, so this must run after the rotation
    // changes for the picture to turn.
    VideoQuadVertices(FRotationI, vertices);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, FVBO);
    // The sub-data call overwrites the existing 80 bytes in place. It requires the storage that
    // CreateQuad allocated.
    gl_->glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace zindo::video
